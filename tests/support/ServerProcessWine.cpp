// ServerProcess and TestDatabase for the Windows build's tests under Wine: the server is the Linux
// build's quorvane-server, on loopback, with its database (SQLite) in a folder both sides see.
//
// Wine starts a Linux program when a Windows program asks it to start one, but hands back no handle
// to it: nothing to wait on, read from or end. So every start runs /bin/sh with a script of this
// file's making, which starts the server in the background and writes its process id, its output and
// at its end its exit status into a folder of its own; this side reads those files. Stopping, killing
// and freezing the server are `kill` run the same way. All of it lives under QUORVANE_WINE_SERVER_ROOT
// (the build's folder), Z: being the Linux root under Wine; a server whose test process died without
// stopping it ends after its time limit, and ctest's clean-up (tests/CMakeLists.txt) ends what is left.
#include "tests/support/ServerProcess.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <stdexcept>

#ifndef QUORVANE_SERVER_BIN
#error "QUORVANE_SERVER_BIN must name the Linux quorvane-server binary"
#endif
#ifndef QUORVANE_WINE_SERVER_ROOT
#error "QUORVANE_WINE_SERVER_ROOT must name the folder (a Linux path) the servers' files go to"
#endif

namespace {

// A server that outlives its test by this much is ended by its own script.
constexpr int ServerTimeLimitSeconds = 600;

QString windowsPath(const QString& linuxPath) { return QStringLiteral("Z:") + linuxPath; }
QString linuxPath(const QString& windowsPath) {
    const QString path = QDir::fromNativeSeparators(windowsPath);
    if (!path.startsWith(QStringLiteral("Z:/"), Qt::CaseInsensitive))
        throw std::runtime_error("not on the Linux side: " + path.toStdString());
    return path.mid(2);
}

// A folder of its own under the root, on the Linux side; its Windows path.
QString newFolder(const QString& kind) {
    static std::atomic<int> counter{0};
    const QString root = windowsPath(QStringLiteral(QUORVANE_WINE_SERVER_ROOT));
    for (;;) {
        const QString name =
            QStringLiteral("%1-%2-%3").arg(kind).arg(QCoreApplication::applicationPid()).arg(++counter);
        QDir folder(root);
        if (!folder.exists(name) && folder.mkpath(name)) return folder.filePath(name);
        if (!folder.exists(name)) throw std::runtime_error("cannot create a folder in " + root.toStdString());
    }
}

QString shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `script` with /bin/sh, detached; false when Wine refuses.
bool runShell(const QString& folder, const QString& name, const QString& script) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script.toUtf8()) < 0) return false;
    file.close();
    return QProcess::startDetached(QStringLiteral("Z:/bin/sh"), {linuxPath(path)});
}

// Waits until `done` holds, up to `ms`.
template <class TDone> bool waitFor(int ms, TDone done) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

// Runs `commands` with /bin/sh in `folder` and waits up to `ms` for them to end: their exit status, or
// -1 when they do not end in time.
int runShellAndWait(const QString& folder, const QString& commands, int ms) {
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("run-%1").arg(++counter);
    const QString status = QDir(folder).filePath(name + QStringLiteral(".status"));
    const QString script = QStringLiteral("cd %1 || exit 1\n%2\necho $? >%3.new && mv %3.new %3\n")
                               .arg(shellQuoted(linuxPath(folder)), commands, name + QStringLiteral(".status"));
    if (!runShell(folder, name + QStringLiteral(".sh"), script) || !waitFor(ms, [&] { return QFile::exists(status); }))
        return -1;
    return readFile(status).trimmed().toInt();
}

} // namespace

// --- TestDatabase: a SQLite file in a folder both sides see -------------------------------------------

TestDatabase::TestDatabase() : TestDatabase(engineUnderTest()) {}

TestDatabase::TestDatabase(DbEngine engine) : m_engine(engine) {
    if (engine != DbEngine::Sqlite) throw std::runtime_error("under Wine the tests' server runs on SQLite only");
    const QString folder = newFolder(QStringLiteral("db"));
    m_location = linuxPath(QDir(folder).filePath(QStringLiteral("server.sqlite")));
}

TestDatabase::TestDatabase(const TestDatabase& original, CopyOf) : m_engine(original.m_engine) {
    const QString folder = newFolder(QStringLiteral("db"));
    m_location = linuxPath(QDir(folder).filePath(QStringLiteral("server.sqlite")));
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        const QString from = windowsPath(original.m_location + suffix);
        if (QFile::exists(from) && !QFile::copy(from, windowsPath(m_location + suffix)))
            throw std::runtime_error("cannot copy the database file");
    }
}

std::unique_ptr<TestDatabase> TestDatabase::copy() const {
    return std::unique_ptr<TestDatabase>(new TestDatabase(*this, CopyOf{}));
}

DbEngine TestDatabase::engineUnderTest() {
    const QByteArray name = qgetenv("QUORVANE_TEST_ENGINE");
    if (name.isEmpty() || name == "sqlite") return DbEngine::Sqlite;
    throw std::runtime_error("under Wine QUORVANE_TEST_ENGINE can only be sqlite, not " + name.toStdString());
}

QString TestDatabase::engineName(DbEngine engine) {
    return engine == DbEngine::Postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

// --- ServerProcess: the Linux server, started and ended through /bin/sh --------------------------------

// The state of one start of the server: its folder holds "pid" once it runs, "stdout" and "stderr",
// and "status" once it has ended.
struct ServerRun {
    QString folder; // Windows path
    QString file(const char* name) const { return QDir(folder).filePath(QString::fromLatin1(name)); }
    qint64 pid() const { return readFile(file("pid")).trimmed().toLongLong(); }
    bool ended() const { return QFile::exists(file("status")); }
    // Sends the signal and waits until it is sent.
    bool signal(const char* name) const {
        const qint64 process = pid();
        return process > 0 &&
               runShellAndWait(folder, QStringLiteral("kill -%1 %2").arg(QString::fromLatin1(name)).arg(process),
                               10000) == 0;
    }
};

ServerProcess::ServerProcess(bool seedDemo) : ServerProcess(std::make_shared<TestDatabase>(), seedDemo) {}

ServerProcess::ServerProcess(std::shared_ptr<TestDatabase> database, bool seedDemo)
    : m_database(std::move(database)), m_seedDemo(seedDemo) {}

ServerProcess::~ServerProcess() { stop(); }

QString ServerProcess::binaryPath() {
    const QString other = qEnvironmentVariable("QUORVANE_TEST_SERVER_BIN");
    return other.isEmpty() ? QStringLiteral(QUORVANE_SERVER_BIN) : other;
}

// The log of the server is in the folder of the database, as a Windows path.
QString ServerProcess::logPath() const {
    const QString location = database();
    return windowsPath(location.left(location.lastIndexOf(u'/')) + QStringLiteral("/server.log"));
}

bool ServerProcess::isRunning() const { return m_run && m_run->pid() > 0 && !m_run->ended(); }

bool ServerProcess::start() {
    if (isRunning()) return true;
    m_run = std::make_shared<ServerRun>();
    m_run->folder = newFolder(QStringLiteral("server"));
    const QString folder = linuxPath(m_run->folder);
    QStringList args = {QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                        QString::number(m_port),     QStringLiteral("--db"),      database(),
                        QStringLiteral("--log"),     linuxPath(logPath())};
    if (m_seedDemo) args << QStringLiteral("--seed-demo");
    if (!m_realIterations) args << QStringLiteral("--test-password-iterations") << QStringLiteral("1000");
    args << m_extraArgs;
    QString command = shellQuoted(binaryPath());
    for (const QString& arg : args) command += u' ' + shellQuoted(arg);
    const QString script = QStringLiteral("cd %1 || exit 1\n"
                                          "%2 >stdout 2>stderr &\n"
                                          "server=$!\n"
                                          "echo $server >pid.new && mv pid.new pid\n"
                                          "( sleep %3; kill -9 $server ) >/dev/null 2>&1 &\n"
                                          "limit=$!\n"
                                          "wait $server\n"
                                          "status=$?\n"
                                          "kill $limit 2>/dev/null\n"
                                          "echo $status >status.new && mv status.new status\n")
                               .arg(shellQuoted(folder), command)
                               .arg(ServerTimeLimitSeconds);
    if (!runShell(m_run->folder, QStringLiteral("start.sh"), script)) {
        m_error = QStringLiteral("cannot start %1 through Wine").arg(binaryPath());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral(R"(listening on [^\s:]+:(\d+))"));
    QRegularExpressionMatch match;
    waitFor(20000, [&] {
        match = listening.match(QString::fromUtf8(readFile(m_run->file("stdout"))));
        return match.hasMatch() || m_run->ended();
    });
    if (match.hasMatch() && !m_run->ended()) {
        m_port = match.captured(1).toInt();
        return true;
    }
    m_error = QStringLiteral("server did not report its port; stdout: %1 stderr: %2")
                  .arg(QString::fromUtf8(readFile(m_run->file("stdout"))),
                       QString::fromUtf8(readFile(m_run->file("stderr"))));
    stop();
    return false;
}

void ServerProcess::stop() {
    if (!m_run) return;
    if (!m_run->ended()) {
        // SIGTERM, then SIGKILL, as QProcess does on Linux.
        if (!m_run->signal("TERM") || !waitFor(5000, [this] { return m_run->ended(); })) {
            m_run->signal("KILL");
            waitFor(5000, [this] { return m_run->ended(); });
        }
    }
    m_run.reset();
}

void ServerProcess::kill9() {
    if (!m_run) return;
    if (!m_run->ended() && m_run->signal("KILL")) waitFor(5000, [this] { return m_run->ended(); });
    m_run.reset();
}

void ServerProcess::suspend() {
    if (m_run && !m_run->ended()) m_run->signal("STOP");
}

qint64 ServerProcess::processId() const { return isRunning() ? m_run->pid() : 0; }

int ServerProcess::admin(const QStringList& args, QString* output) const {
    const QString folder = newFolder(QStringLiteral("admin"));
    QString command = shellQuoted(binaryPath()) + QStringLiteral(" admin --db ") + shellQuoted(database());
    for (const QString& arg : args) command += u' ' + shellQuoted(arg);
    const int status = runShellAndWait(folder, command + QStringLiteral(" >output 2>&1"), 30000);
    if (output)
        *output = status < 0 ? QStringLiteral("admin action did not finish")
                             : QString::fromUtf8(readFile(QDir(folder).filePath(QStringLiteral("output"))));
    return status;
}

ChannelSettings ServerProcess::channel(int totalTimeoutMs) const {
    ChannelSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = m_port;
    settings.totalTimeoutMs = totalTimeoutMs;
    return settings;
}
