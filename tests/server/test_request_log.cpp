// The request log and internal errors, against the real server process: every request leaves one
// line (time, address, command, user id, returncode, duration); a damaged database (a damaged SQLite
// page, a PostgreSQL table gone) reaches the client only as "服务器内部错误" with an error number, and
// the log holds that number beside the cause.
#include "ServerTestKit.h"
#include "server/ServerDb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kit;

namespace {

QStringList logLines(const ServerProcess& server) {
    QFile file(server.logPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Overwrites the root page of `table` with bytes that are no b-tree page.
bool damageTable(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT (SELECT rootpage FROM sqlite_master WHERE name = ?), (SELECT page_size FROM pragma_page_size)", -1,
        &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    qint64 root = 0, pageSize = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        root = sqlite3_column_int64(stmt, 0);
        pageSize = sqlite3_column_int64(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (root < 2 || pageSize < 512) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek((root - 1) * pageSize)) return false;
    return file.write(QByteArray(int(pageSize), '\x5a')) == pageSize;
}

// Sends `bytes` on a new connection and reads until the server closes it (at most 5 s).
QByteArray exchange(int port, const QByteArray& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size()) {
        char buffer[4096];
        for (int waited = 0; waited < 5000; waited += 100) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, n);
        }
    }
    if (fd >= 0) ::close(fd);
    return reply;
}

QByteArray getWithRealIp(const QByteArray& realIp) {
    return "GET /rest HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Real-IP: " + realIp + "\r\nConnection: close\r\n\r\n";
}

} // namespace

class TestRequestLog : public QObject {
    Q_OBJECT

private slots:
    void oneLinePerRequest() {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("alice"))), 1);
        const int id = userId(client, QStringLiteral("alice"));
        QCOMPARE(code(login(client, QStringLiteral("alice"), QStringLiteral("wrong"))), 0);
        QCOMPARE(client.postRaw("x", "text/plain", "GET").status, 405L);
        QCOMPARE(code(client.call(cmGetBasicInfo, QStringLiteral("alice"), Pass)), 1);

        // A line is written once its reply has gone out, so it may come a moment after the reply.
        QTRY_COMPARE_WITH_TIMEOUT(logLines(server).size(), 5, 10000);
        const QStringList lines = logLines(server);
        static const QRegularExpression shape(QStringLiteral(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 (\S+) (\S+) (\d+)(?: command=(\S+) user=(\d+) returncode=(\S+))? (\d+\.\d\d)ms$)"));
        const QStringList expected = {
            QStringLiteral("POST /rest 200 command=%1 user=0 returncode=1").arg(cmRegister),
            QStringLiteral("POST /rest 200 command=%1 user=%2 returncode=1").arg(cmLogin).arg(id),
            QStringLiteral("POST /rest 200 command=%1 user=0 returncode=0").arg(cmLogin),
            QStringLiteral("GET /rest 405"),
            QStringLiteral("POST /rest 200 command=%1 user=%2 returncode=1").arg(cmGetBasicInfo).arg(id),
        };
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = shape.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            QVERIFY2(lines.at(i).contains(expected.at(i)),
                     qPrintable(lines.at(i) + QStringLiteral(" / ") + expected.at(i)));
        }
    }

    void aDamagedDatabaseIsAnInternalErrorWithANumber() {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        fundedUser(server, client, QStringLiteral("bob"), 50); // trade-log entries
        server.stop();
        const bool postgres = server.sharedDatabase()->engine() == DbEngine::Postgres;
        if (postgres)
            ServerDb(server.database(), ServerDb::Open::Existing)
                .acquire()
                ->exec("ALTER TABLE tradelog RENAME TO gone");
        else
            QVERIFY(damageTable(server.database(), "tradelog"));
        QVERIFY2(server.start(), qPrintable(server.errorText()));

        const ReplyObject reply = client.call(cmGetTradeLogList, QStringLiteral("bob"), Pass, {1});
        QCOMPARE(code(reply), 0);
        static const QRegularExpression text(QStringLiteral("^服务器内部错误（错误编号：(\\d+)）$"));
        const QRegularExpressionMatch m = text.match(msg(reply));
        QVERIFY2(m.hasMatch(), qPrintable(msg(reply)));
        // The log holds the same number beside what the database said.
        const QString number = QStringLiteral("error=") + m.captured(1);
        QTRY_COMPARE_WITH_TIMEOUT(logLines(server).filter(number).size(), 1, 10000);
        const QStringList lines = logLines(server).filter(number);
        QVERIFY2(lines.first().contains(QLatin1String(postgres ? "tradelog\\x22 does not exist" : "malformed")),
                 qPrintable(lines.first()));
        QVERIFY(lines.first().contains(QStringLiteral("command=%1 user=").arg(cmGetTradeLogList)));
        // What the damage does not touch still works.
        QCOMPARE(code(login(client, QStringLiteral("bob"))), 1);
        QVERIFY(server.isRunning());
    }

    // Requests that the HTTP library answers itself, before the server's handler sees them, leave a
    // line too.
    void refusalsOfTheHttpLibraryAreLogged() {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        exchange(server.port(), "GARBAGE\r\n\r\n");
        QVERIFY(
            exchange(server.port(), "GET /rest HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(40000, 'a') + "\r\n\r\n")
                .startsWith("HTTP/1.1 431"));
        QVERIFY(exchange(server.port(), "GET /rest HTTP/3.0\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 505"));
        QTRY_COMPARE_WITH_TIMEOUT(logLines(server).size(), 3, 10000);
        const QStringList lines = logLines(server);
        for (const QString& line : lines)
            QVERIFY2(line.contains(QLatin1String(" 127.0.0.1 ")) &&
                         line.contains(QLatin1String("refused by the HTTP layer")),
                     qPrintable(line));
        QVERIFY2(lines.at(1).contains(QLatin1String(" /rest 431 ")), qPrintable(lines.at(1)));
    }

    // Behind the proxy the client's address is the X-Real-IP header, and only when it holds one address.
    void theProxyHeaderIsTakenOnlyAsAnAddress_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("logged");
        QTest::newRow("IPv4") << QByteArray("10.1.2.3") << QStringLiteral("10.1.2.3");
        QTest::newRow("IPv6, canonical form") << QByteArray("2001:DB8:0:0::1") << QStringLiteral("2001:db8::1");
        QTest::newRow("a list") << QByteArray("1.2.3.4, 5.6.7.8") << QStringLiteral("127.0.0.1");
        QTest::newRow("with a port") << QByteArray("1.2.3.4:80") << QStringLiteral("127.0.0.1");
        QTest::newRow("a name") << QByteArray("attacker.example") << QStringLiteral("127.0.0.1");
        QTest::newRow("log injection") << QByteArray("1.2.3.4 POST /rest 200") << QStringLiteral("127.0.0.1");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("127.0.0.1");
    }
    void theProxyHeaderIsTakenOnlyAsAnAddress() {
        QFETCH(QByteArray, header);
        QFETCH(QString, logged);
        ServerProcess server;
        server.setExtraArguments({QStringLiteral("--trust-proxy-header")});
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        QVERIFY(exchange(server.port(), getWithRealIp(header)).startsWith("HTTP/1.1 405"));
        QTRY_COMPARE_WITH_TIMEOUT(logLines(server).size(), 1, 10000);
        QVERIFY2(logLines(server).first().section(u' ', 1, 1) == logged, qPrintable(logLines(server).first()));
    }

    // The cause of an internal error is logged without the row the database quotes in its detail
    // (PostgreSQL's "Failing row contains (...)", with a user's password salt and hash).
    void databaseErrorsAreLoggedWithoutRowData() {
        if (TestDatabase::engineUnderTest() != DbEngine::Postgres) QSKIP("PostgreSQL quotes failing rows");
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("ivan"))), 1);
        QString salt;
        {
            ServerDb db(server.database(), ServerDb::Open::Existing);
            ConnectionLease lease = db.acquire();
            Statement stmt = lease->prepare("SELECT passsalt FROM users WHERE username = 'ivan'");
            QVERIFY(stmt.step());
            salt = stmt.text(0);
            // A login writes the login time: this check makes that write fail.
            lease->exec("ALTER TABLE users ADD CONSTRAINT never_logged_in CHECK (lastuptime IS NULL) NOT VALID");
        }
        const ReplyObject reply = login(client, QStringLiteral("ivan"));
        QVERIFY2(msg(reply).startsWith(QStringLiteral("服务器内部错误")), qPrintable(msg(reply)));
        QTRY_COMPARE_WITH_TIMEOUT(logLines(server).filter(QStringLiteral("error=")).size(), 1, 10000);
        const QString line = logLines(server).filter(QStringLiteral("error=")).first();
        QVERIFY2(line.contains(QLatin1String("never_logged_in")), qPrintable(line));
        QVERIFY2(!line.contains(salt) && !line.contains(QLatin1String("Failing row")) &&
                     !line.contains(QLatin1String("pbkdf2")),
                 qPrintable(line));
    }

    // A log that nobody reads (a pipe whose reader stopped) does not stop the server: lines beyond the
    // log's queue are dropped and counted, and the count is written once the reader reads again.
    void aLogNobodyReadsDoesNotStopTheServer() {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("log.fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // opened, never read yet
        QVERIFY(reader >= 0);
        ServerProcess server;
        server.setExtraArguments({QStringLiteral("--log"), QString::fromLocal8Bit(fifo)});
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("judy"))), 1);
        // 3,000 lines of some 150 bytes: more than the 64 KiB a pipe holds and the log's queue of 2,000
        // lines together.
        const QByteArray path = "/" + QByteArray(99, 'x');
        for (int i = 0; i < 3000; ++i) {
            const WireClient::RawReply reply = client.postRaw("x", "text/plain", "GET", path);
            QVERIFY2(reply.status == 404,
                     qPrintable(QStringLiteral("request %1: %2").arg(i).arg(reply.transportError)));
        }
        QCOMPARE(code(login(client, QStringLiteral("judy"))), 1);
        // Read now: the lines that waited, and how many were dropped.
        QByteArray text;
        char buffer[65536];
        for (int waited = 0; waited < 10000 && !text.contains("lines dropped"); waited += 50) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, n);
            else
                QThread::msleep(50);
        }
        ::close(reader);
        static const QRegularExpression dropped(QStringLiteral(" log: (\\d+) lines dropped"));
        const QRegularExpressionMatch m = dropped.match(QString::fromUtf8(text));
        QVERIFY2(m.hasMatch(), text.right(300).constData());
        QVERIFY(m.captured(1).toInt() > 0);
    }

    // SIGHUP makes the server open its log file again, so that a rotated file is let go; it does not
    // stop the server.
    void sighupReopensTheLogFile() {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(client.postRaw("x", "text/plain", "GET").status, 405L);
        QTRY_COMPARE_WITH_TIMEOUT(logLines(server).size(), 1, 10000);
        const QString rotated = server.logPath() + QStringLiteral(".1");
        QVERIFY(QFile::rename(server.logPath(), rotated));
        QCOMPARE(client.postRaw("x", "text/plain", "PUT").status, 405L); // still into the rotated file
        auto rotatedText = [&] {
            QFile old(rotated);
            return old.open(QIODevice::ReadOnly) ? QString::fromUtf8(old.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(rotatedText().contains(QLatin1String(" PUT /rest 405")), 10000);
        QVERIFY(server.sendSignal(SIGHUP));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(server.logPath()), 10000);
        QCOMPARE(client.postRaw("x", "text/plain", "DELETE").status, 405L);
        QTRY_COMPARE_WITH_TIMEOUT(logLines(server).size(), 1, 10000);
        QVERIFY2(logLines(server).first().contains(QLatin1String(" DELETE /rest 405")),
                 qPrintable(logLines(server).first()));
        QVERIFY(rotatedText().contains(QLatin1String(" GET /rest 405")));
        QVERIFY(server.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestRequestLog)
#include "test_request_log.moc"
