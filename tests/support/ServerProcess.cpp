/*
 * Runs the server binary as a child QProcess for a test and drives it through signals. start()
 * passes the address, the port, the database and the log, waits for the process to start, then
 * reads stdout until a "listening on" line gives the port. That port is kept, so later starts
 * reuse it. stop(), kill9() and a completed waitForExit() drop the QProcess, which makes
 * isRunning() false. admin() runs a separate, short-lived process of the same binary on the same
 * database.
 */
#include "tests/support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <csignal>

#include <csignal>

#ifndef QUORVANE_SERVER_BIN
#error "QUORVANE_SERVER_BIN must name the quorvane-server binary"
#endif

ServerProcess::ServerProcess(bool seedDemo) : ServerProcess(std::make_shared<TestDatabase>(), seedDemo) {}

ServerProcess::ServerProcess(std::shared_ptr<TestDatabase> database, bool seedDemo)
    : m_database(std::move(database)), m_seedDemo(seedDemo) {}

// Only the process ends here; a database shared with other objects stays.
ServerProcess::~ServerProcess() { stop(); }

// QUORVANE_TEST_SERVER_BIN runs the tests against another build of the server (an older one, to see
// a test fail on the code it guards against).
QString ServerProcess::binaryPath() {
    const QString other = qEnvironmentVariable("QUORVANE_TEST_SERVER_BIN");
    return other.isEmpty() ? QStringLiteral(QUORVANE_SERVER_BIN) : other;
}

// The log lives in m_dir, a temporary folder removed together with this object.
QString ServerProcess::logPath() const { return m_dir.filePath(QStringLiteral("server.log")); }

bool ServerProcess::sendSignal(int signal) const {
    // False both when no server runs and when kill fails.
    return isRunning() && ::kill(pid_t(m_process->processId()), signal) == 0;
}

int ServerProcess::waitForExit(int ms) {
    if (!m_process) return -1;
    // waitForFinished also returns false for a process that already ended, hence the state check;
    // a server still running keeps m_process.
    if (!m_process->waitForFinished(ms) && m_process->state() != QProcess::NotRunning) return -1;
    // A crash gives -1; the reset lets the next start() create a fresh process.
    const int code = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    m_process.reset();
    return code;
}

bool ServerProcess::isRunning() const { return m_process && m_process->state() == QProcess::Running; }

bool ServerProcess::start() {
    if (isRunning()) return true;
    m_process = std::make_unique<QProcess>();
    // Only stdout is scanned for the port line; stderr appears only in the error text.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // A free port the first time; a restart comes back on the same port, as a real server would.
    QStringList args = {QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--port"),    QString::number(m_port),
                        QStringLiteral("--db"),      database(),
                        QStringLiteral("--log"),     logPath()};
    if (m_seedDemo) args << QStringLiteral("--seed-demo");
    if (!m_realIterations) args << QStringLiteral("--test-password-iterations") << QStringLiteral("1000");
    args << m_extraArgs;
    m_process->start(binaryPath(), args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(binaryPath(), m_process->errorString());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral(R"(listening on [^\s:]+:(\d+))"));
    QByteArray seen;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // At least 1 ms is asked for; the loop ends when no output comes before the deadline or
        // the process ends.
        if (!m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) break;
        // Output is accumulated because the line may arrive in several reads.
        seen += m_process->readAllStandardOutput();
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(seen));
        if (m.hasMatch()) {
            m_port = m.captured(1).toInt();
            return true;
        }
    }
    m_error = QStringLiteral("server did not report its port; stdout: %1 stderr: %2")
                  .arg(QString::fromUtf8(seen), QString::fromUtf8(m_process->readAllStandardError()));
    // A server that never reported its port is ended so that none is left running.
    stop();
    return false;
}

void ServerProcess::stop() {
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

void ServerProcess::kill9() {
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill(); // SIGKILL on this platform
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

void ServerProcess::suspend() {
    // A stopped process still counts as Running, so isRunning() stays true.
    if (isRunning()) ::kill(pid_t(m_process->processId()), SIGSTOP);
}

qint64 ServerProcess::processId() const { return m_process ? m_process->processId() : 0; }

int ServerProcess::admin(const QStringList& args, QString* output) const {
    QProcess process;
    // Merged channels give output stdout and stderr interleaved.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(binaryPath(), QStringList{QStringLiteral("admin"), QStringLiteral("--db"), database()} + args);
    // After 30 s the admin process is killed and -1 returned.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        if (output) *output = QStringLiteral("admin action did not finish");
        return -1;
    }
    if (output) *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// connectTimeoutMs keeps the ChannelSettings default here.
ChannelSettings ServerProcess::channel(int totalTimeoutMs) const {
    ChannelSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = m_port;
    settings.totalTimeoutMs = totalTimeoutMs;
    return settings;
}
