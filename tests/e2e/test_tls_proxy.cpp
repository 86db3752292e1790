// The platform as it runs for many users: nginx (with the packaged configuration) terminates TLS
// with a certificate this test makes and spreads the requests over two server processes on one
// database; the client's real channel logs in, publishes and takes a task over https.
#include "model/uCommonVarConst.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestServices.h"
#include "widgets/RemoteCall.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef QUORVANE_SOURCE_DIR
#error "QUORVANE_SOURCE_DIR must name the source tree"
#endif

namespace {

// Login password shared by every demo account that both test functions sign in with.
const QString Password = QStringLiteral("demo123");

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Probes a port by opening a TCP connection: true only when connect succeeds, false when the
// socket cannot be made or nothing listens. The socket is closed in both cases, and SOCK_CLOEXEC
// keeps it out of the processes QProcess starts.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

// Runs a program to completion, waiting at most 60 seconds. Stdout and stderr are merged so that
// the captured text can serve as the failure message. The result is true only for a normal exit
// with code 0, so a timeout, a crash or a non-zero code all yield false, and the output is still
// handed back in each case.
bool run(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool finished = process.waitForFinished(60000);
    if (output) *output = QString::fromUtf8(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Counts the successful command lines in a server's log as a substring count. An unreadable or
// missing log counts as 0. The test compares these counts to learn which process served the
// requests.
int requestLines(const ServerProcess& server) {
    QFile log(server.logPath());
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return int(log.readAll().count(" POST /rest 200 command="));
}

} // namespace

// Fixture shared by the test functions, which Qt runs in declaration order. initTestCase starts
// both servers, creates the certificate and nginx's configuration, and starts nginx. The test
// functions rely on the port and files set there, and cleanupTestCase stops nginx.
class TestTlsProxy : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Two server processes on one PostgreSQL database, as behind the packaged nginx configuration.
    std::shared_ptr<TestDatabase> database = std::make_shared<TestDatabase>(DbEngine::Postgres);
    // Both processes hold the same database object. A task published through one process is
    // therefore visible to a take that nginx routes to the other.
    ServerProcess first{database, true};
    ServerProcess second{database};
    // Started in the foreground (daemon off in the generated configuration), so QProcess owns it
    // and can terminate it.
    QProcess nginx;
    // Loopback port where nginx accepts TLS; it stays 0 until initTestCase picks it.
    int port = 0;

    // Path of a file inside the temporary folder, which holds the key, certificate,
    // configurations, pid file, logs and nginx's temporary folders.
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // With withCa false the CA file is left empty, so the client does not trust the self-signed
    // certificate; theCertificateIsChecked relies on that.
    ChannelSettings channel(bool withCa = true) const {
        ChannelSettings settings;
        settings.scheme = QStringLiteral("https");
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = port;
        settings.caFile = withCa ? file("cert.pem") : QString();
        settings.totalTimeoutMs = 30000;
        return settings;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // nginx's workers run as another user when the test runs as root: they must reach their
        // temporary folders below this one.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeGroup | QFile::ExeOther |
                                              QFile::ReadGroup | QFile::ReadOther);
        // Creates a self-signed EC certificate and key. The IP subjectAltName matters because the
        // client connects by address, and TLS name checks match the IP against the certificate's
        // subjectAltName. -nodes leaves the key unencrypted so nginx can load it without a
        // passphrase.
        QString output;
        QVERIFY2(
            run(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), file("key.pem"), QStringLiteral("-out"), file("cert.pem"),
                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")},
                &output),
            qPrintable(output));

        // The same arguments go to both processes so that either one can serve any request nginx
        // forwards.
        const QStringList behindProxy = {QStringLiteral("--trust-proxy-header"),
                                         QStringLiteral("--max-connections-per-address"), QStringLiteral("0")};
        // Both servers must be running before the replacements below, which read their ports.
        first.setExtraArguments(behindProxy);
        QVERIFY2(first.start(), qPrintable(first.errorText()));
        second.setExtraArguments(behindProxy);
        QVERIFY2(second.start(), qPrintable(second.errorText()));

        // The packaged site configuration with this test's ports and files.
        QFile packaged(QStringLiteral(QUORVANE_SOURCE_DIR "/packaging/server/nginx-quorvane.conf"));
        QVERIFY(packaged.open(QIODevice::ReadOnly));
        QString site = QString::fromUtf8(packaged.readAll());
        // The port is picked before the site file is written, because the listen line needs it.
        port = UnusedLoopbackPort();
        QVERIFY(port > 0);
        // Each placeholder text must appear in the packaged file (checked in the loop). If a
        // change to that file drops one, the test fails instead of leaving nginx pointed at the
        // packaged ports or certificate paths. The IPv6 listen line is removed, so nginx binds
        // only the loopback port.
        const std::vector<std::pair<QString, QString>> replacements = {
            {QStringLiteral("127.0.0.1:10087"), QStringLiteral("127.0.0.1:%1").arg(first.port())},
            {QStringLiteral("127.0.0.1:10088"), QStringLiteral("127.0.0.1:%1").arg(second.port())},
            {QStringLiteral("listen 443 ssl;"), QStringLiteral("listen 127.0.0.1:%1 ssl;").arg(port)},
            {QStringLiteral("listen [::]:443 ssl;"), QString()},
            {QStringLiteral("/etc/ssl/certs/platform.example.com.pem"), file("cert.pem")},
            {QStringLiteral("/etc/ssl/private/platform.example.com.key"), file("key.pem")},
        };
        // The check comes before the replace so that a failure names the missing text.
        for (const auto& [from, to] : replacements) {
            QVERIFY2(site.contains(from), qPrintable(from));
            site.replace(from, to);
        }
        // A write returning 0 or -1 fails here, so nginx never starts with an empty site file.
        QFile siteFile(file("quorvane.conf"));
        QVERIFY(siteFile.open(QIODevice::WriteOnly) && siteFile.write(site.toUtf8()) > 0);
        siteFile.close();
        // Wraps the site file in a minimal main configuration. The pid file, error log and every
        // *_temp_path are set inside the temporary folder, so nginx needs none of its default
        // system paths.
        QString main = QStringLiteral("daemon off;\nworker_processes 1;\npid %1;\nerror_log %2 warn;\n"
                                      "events { worker_connections 256; }\nhttp {\n  access_log off;\n")
                           .arg(file("nginx.pid"), file("error.log"));
        for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            main += QStringLiteral("  %1_temp_path %2;\n").arg(QLatin1String(temp), file(temp));
        main += QStringLiteral("  include %1;\n}\n").arg(file("quorvane.conf"));
        QFile mainFile(file("nginx.conf"));
        QVERIFY(mainFile.open(QIODevice::WriteOnly) && mainFile.write(main.toUtf8()) > 0);
        mainFile.close();

        // nginx often lives in sbin, which may be missing from PATH, so both folders are searched
        // explicitly.
        const QString binary = QStandardPaths::findExecutable(
            QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        QVERIFY2(!binary.isEmpty(), "nginx is not installed (scripts/install-deps installs it)");
        // -t validates the configuration first, so a mistake in it fails with nginx's own message
        // instead of a silent exit. -p and -e keep even startup logging inside the temporary
        // folder.
        QVERIFY2(run(binary,
                     {QStringLiteral("-t"), QStringLiteral("-p"), dir.path(), QStringLiteral("-c"), file("nginx.conf"),
                      QStringLiteral("-e"), file("error.log")},
                     &output),
                 qPrintable(output));
        // Merged output lets the readAll in the failure message below include nginx's errors.
        nginx.setProcessChannelMode(QProcess::MergedChannels);
        nginx.start(binary, {QStringLiteral("-p"), dir.path(), QStringLiteral("-c"), file("nginx.conf"),
                             QStringLiteral("-e"), file("error.log")});
        QVERIFY(nginx.waitForStarted(10000));
        // Listening once a connection is accepted.
        bool listening = false;
        // Polls for up to 400 × 50 ms = 20 seconds and stops early once nginx exits, so a failed
        // start does not wait out the full time.
        for (int i = 0; i < 400 && !listening && nginx.state() == QProcess::Running; ++i) {
            listening = accepts(port);
            if (!listening) QTest::qWait(50);
        }
        // When nginx never listens, its output becomes the failure text.
        QVERIFY2(listening, nginx.readAll().constData());
    }

    // terminate asks nginx to stop; kill follows after 10 seconds, and the last wait reaps the
    // process.
    void cleanupTestCase() {
        if (nginx.state() != QProcess::NotRunning) {
            nginx.terminate();
            if (!nginx.waitForFinished(10000)) nginx.kill();
            nginx.waitForFinished(5000);
        }
    }

    // Every command here travels the real channel over https through nginx. demo1 publishes and
    // finds its task by the unique keyword; the same services then log in as demo2 and take it.
    void loginPublishAndTakeOverTls() {
        TestServices t(channel());
        QVERIFY(LogInAs(t.services, QStringLiteral("demo1"), Password));
        // The id is read after the login because the session's current user is filled by it.
        const int publisher = t.session.currentUser.Fid;
        const auto published = SendAndWait(t.services, cmPublishTask,
                                           {publisher, QStringLiteral("demo1_xiaohao"), QStringLiteral("demo1的小店"),
                                            QStringLiteral("12.50"), QStringLiteral("经过TLS的任务"),
                                            QStringLiteral("好评"), QStringLiteral("无"), 0},
                                           QStringLiteral("发布任务失败："));
        QVERIFY(published && published->done());
        const auto list = SendAndWait(t.services, cmGetPublishedTaskList, {1}, QStringLiteral("查询失败："));
        QVERIFY(list && list->done());
        QString taskid;
        for (const ReplyObject* task : ReplyRecords(list->object))
            if (ReplyText(*task, "goodskeyword") == QStringLiteral("经过TLS的任务"))
                taskid = ReplyText(*task, "taskid");
        QVERIFY(!taskid.isEmpty());

        QVERIFY(LogInAs(t.services, QStringLiteral("demo2"), Password));
        // Fid is demo2's now, because the second login replaced the session's user.
        const auto taken = SendAndWait(t.services, cmHandleTask, {taskid, t.session.currentUser.Fid},
                                       QStringLiteral("接手任务失败："));
        QVERIFY(taken && taken->done());
        const auto mine = SendAndWait(t.services, cmSearchHandledTask, {taskid}, QStringLiteral("查询失败："));
        QVERIFY(mine && mine->done());
        QCOMPARE(ReplyRecords(mine->object).size(), std::size_t(1));
        // After the take, the task found by demo2's search reports status 1.
        QCOMPARE(ReplyInt(*ReplyRecords(mine->object).front(), "status"), 1);
        // Each SendAndWait was given a failure prefix for the prompter. No entries means none of
        // the commands reported a failure.
        QVERIFY(t.prompter.entries.empty());

        // nginx spread the commands over both processes, and each logged them.
        QTRY_VERIFY_WITH_TIMEOUT(requestLines(first) + requestLines(second) >= 6, 10000);
        QVERIFY(requestLines(first) > 0);
        QVERIFY(requestLines(second) > 0);
    }

    // Sends a login directly through ExecRemoteProc without the test's CA. The call must fail with
    // an error mentioning the certificate or SSL. The unchanged log count shows that no command
    // reached either server.
    void theCertificateIsChecked() {
        // Without the test's CA the certificate is not trusted, and nothing is sent.
        QStringList head{QStringLiteral("head_command=%1").arg(cmLogin)};
        const QStringList data{QStringLiteral("clientversion=1.0.0.0")};
        QByteArray response;
        QString error;
        const int before = requestLines(first) + requestLines(second);
        QVERIFY(!ExecRemoteProc(&head, &data, &response, error, ClientType, QStringLiteral("demo1"), Password,
                                channel(false)));
        QVERIFY2(error.contains(QLatin1String("certificate")) || error.contains(QLatin1String("SSL")),
                 qPrintable(error));
        QCOMPARE(requestLines(first) + requestLines(second), before);
    }
};

QTEST_MAIN(TestTlsProxy)
#include "test_tls_proxy.moc"
