// Slow and idle clients against the real server process: connections that trickle a header or sit
// idle after a reply hold no worker, so a login goes through while hundreds of them are open; the
// header and idle time-outs close them; one address holds only so many connections; and the HTTP
// behaviour the client relies on (HTTP/1.0, kept-alive connections, 405 with Allow) stays.
#include "ServerTestKit.h"

#include "remote/uCipher.h"
#include "remote/uCommaText.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kit;

namespace {

// One raw TCP connection to the server from a chosen loopback address (any of 127.0.0.0/8 works
// on Linux), so that a test can act as many client addresses.
class RawConnection {
public:
    // `receiveBuffer` > 0: the socket's receive buffer is that small (a client that reads slowly).
    RawConnection(const char* from, int port, int receiveBuffer = 0) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        m_connected = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                      ::connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }
    ~RawConnection() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }
    bool send(const QByteArray& bytes) const {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // True while the server has neither closed nor reset the connection (nothing unread is pending).
    bool isOpen() const {
        char byte = 0;
        const ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    // Waits up to `ms` for the server to close the connection, reading (and dropping) what it sends.
    bool closedWithin(int ms) const {
        QDeadlineTimer deadline(ms);
        char buffer[4096];
        while (!deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::min<qint64>(100, deadline.remainingTime()))) <= 0) continue;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
        }
        return false;
    }
    // Reads what arrives within `ms`, at most `bytes`; sets `closed` when the server ended the connection.
    QByteArray readFor(int ms, qsizetype bytes, bool* closed) const {
        QByteArray seen;
        QDeadlineTimer deadline(ms);
        char buffer[65536];
        *closed = false;
        while (!deadline.hasExpired() && seen.size() < bytes) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::min<qint64>(50, deadline.remainingTime()))) <= 0) continue;
            const ssize_t n = ::recv(
                m_fd, buffer, size_t(std::min<qsizetype>(qsizetype(sizeof buffer), bytes - seen.size())), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                *closed = true;
                break;
            }
            if (n > 0) seen.append(buffer, n);
        }
        return seen;
    }
    // Reads one HTTP reply with a Content-Length body, waiting up to `ms`.
    QByteArray readReply(int ms) const {
        QByteArray seen;
        QDeadlineTimer deadline(ms);
        char buffer[4096];
        while (!deadline.hasExpired()) {
            const qsizetype end = seen.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray headers = seen.left(end).toLower();
                const qsizetype at = headers.indexOf("content-length:");
                const qsizetype length =
                    at < 0 ? 0 : headers.mid(at + 15, headers.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                if (seen.size() >= end + 4 + length) return seen;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::min<qint64>(100, deadline.remainingTime()))) <= 0) continue;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            seen.append(buffer, n);
        }
        return seen;
    }

    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_connected = false;
};

QByteArray loginBody(const QString& name) {
    return "head=" + EncipherToHex(CommaText(WireClient::headLines(cmLogin, name, Pass)), ChannelKey).toLatin1() +
           "&data=" + EncipherToHex(QStringLiteral("clientversion=1.0.0.0"), ChannelKey).toLatin1();
}

QByteArray post(const QByteArray& body, const QByteArray& version, const QByteArray& extraHeaders = {}) {
    return "POST /rest " + version + "\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The loopback address number `i` of a set of client addresses (127.0.0.2, 127.0.0.3, ...).
QByteArray clientAddress(int i) { return "127.0.0." + QByteArray::number(2 + i); }

} // namespace

class TestSlowClients : public QObject {
    Q_OBJECT

private slots:
    void loginGoesThroughWhileHundredsOfSlowConnectionsAreOpen() {
        // Time-outs far beyond the test, so that nothing the test measures is a time-out closing them.
        ServerProcess server;
        server.setExtraArguments({QStringLiteral("--header-timeout"), QStringLiteral("120"),
                                  QStringLiteral("--idle-timeout"), QStringLiteral("120")});
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("alice"))), 1);

        // 250 connections that send half a request header, and 50 kept-alive connections that sit
        // idle after a complete reply; 30 per client address (the default cap is 32).
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < 300; ++i) {
            slow.push_back(std::make_unique<RawConnection>(clientAddress(i / 30).constData(), server.port()));
            QVERIFY(slow.back()->connected());
            if (i < 250) {
                QVERIFY(slow.back()->send("POST /rest HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: applic"));
            } else {
                QVERIFY(slow.back()->send(post(loginBody(QStringLiteral("alice")), "HTTP/1.1")));
                QVERIFY(slow.back()->readReply(30000).startsWith("HTTP/1.1 200"));
            }
        }
        // The trickling ones send one more byte of their header each.
        for (int i = 0; i < 250; ++i) QVERIFY(slow[size_t(i)]->send("a"));

        // A well-behaved client, as the program sends: a new HTTP/1.0 connection per command.
        const ReplyObject reply = login(client, QStringLiteral("alice"));
        QCOMPARE(code(reply), 1);
        QCOMPARE(code(client.call(cmGetBasicInfo, QStringLiteral("alice"), Pass)), 1);

        // The login did not wait for the slow connections to be closed: they are all still open.
        int open = 0;
        for (const auto& connection : slow) open += connection->isOpen() ? 1 : 0;
        QCOMPARE(open, 300);
    }

    void headerAndIdleTimeOutsCloseConnections() {
        ServerProcess server;
        server.setExtraArguments({QStringLiteral("--header-timeout"), QStringLiteral("1"),
                                  QStringLiteral("--idle-timeout"), QStringLiteral("1")});
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("bob"))), 1);

        // A header trickled a byte every 100 ms never completes: cut after the header time-out,
        // however busy it keeps the connection.
        RawConnection trickler("127.0.0.1", server.port());
        QVERIFY(trickler.connected());
        const QByteArray header = "POST /rest HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + QByteArray(400, 'x');
        bool cut = false;
        for (qsizetype i = 0; i < header.size() && !cut; ++i) {
            if (!trickler.send(header.mid(i, 1)))
                cut = true;
            else
                cut = trickler.closedWithin(100);
        }
        QVERIFY2(cut, "a trickled header was still accepted after 40 s");

        // A kept-alive connection that asks nothing more after its reply is closed after the idle time-out.
        RawConnection idle("127.0.0.1", server.port());
        QVERIFY(idle.send(post(loginBody(QStringLiteral("bob")), "HTTP/1.1")));
        QVERIFY(idle.readReply(30000).startsWith("HTTP/1.1 200"));
        QVERIFY(idle.closedWithin(30000));

        // Well-behaved clients are not affected.
        QCOMPARE(code(login(client, QStringLiteral("bob"))), 1);
    }

    // Deadlines that a trickle does not reset: a body sent a byte at a time is cut at the body time-out
    // after its header, and a reader too slow to take its replies at the send time-out; meanwhile a
    // login from another address is answered.
    void slowBodiesAndSlowReadersAreCutAtTheirDeadlines() {
        ServerProcess server(true);
        server.setExtraArguments({QStringLiteral("--header-timeout"), QStringLiteral("2"),
                                  QStringLiteral("--body-timeout"), QStringLiteral("1"),
                                  QStringLiteral("--send-timeout"), QStringLiteral("1"),
                                  QStringLiteral("--idle-timeout"), QStringLiteral("30")});
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("erin"))), 1);

        // Twenty bodies of 1,000 bytes, a byte every 100 ms each: none may last 3 s.
        std::vector<std::unique_ptr<RawConnection>> trickling;
        for (int i = 0; i < 20; ++i) {
            trickling.push_back(std::make_unique<RawConnection>("127.0.0.2", server.port()));
            QVERIFY(trickling.back()->send("POST /rest HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                           "application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n\r\nhead="));
        }
        QElapsedTimer clock;
        clock.start();
        int open = int(trickling.size());
        while (open > 0 && clock.elapsed() < 3000) {
            open = 0;
            for (const auto& connection : trickling)
                if (connection->isOpen() && connection->send("A")) ++open;
            QThread::msleep(100);
        }
        QVERIFY2(open == 0, qPrintable(QStringLiteral("%1 trickled bodies still open after 3 s").arg(open)));
        QCOMPARE(code(login(client, QStringLiteral("erin"))), 1);

        // A reader that takes 512 bytes every 100 ms, with a small receive buffer, of pipelined hall
        // pages (the server answers them one after another as long as the reader takes them).
        const QByteArray hall =
            "head=" +
            EncipherToHex(CommaText(WireClient::headLines(cmGetTaskCenterList, QStringLiteral("demo1"),
                                                          QStringLiteral("demo123"))),
                          ChannelKey)
                .toLatin1() +
            "&data=" + EncipherToHex(CommaText(BuildDataList(cmGetTaskCenterList, {1, 0})), ChannelKey).toLatin1();
        RawConnection sizing("127.0.0.1", server.port());
        QVERIFY(sizing.send(post(hall, "HTTP/1.1")));
        const qsizetype replySize = sizing.readReply(10000).size();
        QVERIFY2(replySize > 10000, qPrintable(QString::number(replySize)));
        const int replies = int(16 * 1024 * 1024 / replySize) + 1; // more than any socket buffers hold
        QByteArray pipelined;
        for (int i = 0; i < replies; ++i) pipelined += post(hall, "HTTP/1.1");
        RawConnection reader("127.0.0.3", server.port(), 4096);
        QVERIFY(reader.connected());
        std::thread writer([&] { reader.send(pipelined); });
        bool closed = false;
        qsizetype taken = 0;
        for (int i = 0; i < 30 && !closed; ++i) {
            taken += reader.readFor(100, 512, &closed).size();
            QThread::msleep(100);
        }
        // Then as fast as it can: a reader that was cut gets no more than was under way.
        taken += reader.readFor(5000, qsizetype(replies) * replySize, &closed).size();
        ::shutdown(reader.fd(), SHUT_RDWR);
        writer.join();
        QVERIFY2(closed && taken < qsizetype(replies) * replySize,
                 qPrintable(QStringLiteral("read %1 of %2 bytes, closed: %3")
                                .arg(taken)
                                .arg(qsizetype(replies) * replySize)
                                .arg(closed)));
        QCOMPARE(code(login(client, QStringLiteral("erin"))), 1);
    }

    // A server holding its maximum of connections answers a new one 503 at once instead of leaving it
    // unanswered; once connections go, it serves again.
    void aFullServerRefusesNewConnectionsAtOnce() {
        ServerProcess server;
        server.setExtraArguments({QStringLiteral("--max-connections"), QStringLiteral("20"),
                                  QStringLiteral("--header-timeout"), QStringLiteral("60")});
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("frank"))), 1);
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 20; ++i) {
            held.push_back(std::make_unique<RawConnection>(clientAddress(i / 10).constData(), server.port()));
            QVERIFY(held.back()->send("POST /rest HTTP/1.1\r\n"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(client.postRaw(loginBody(QStringLiteral("frank"))).status, 503L, 5000);
        for (const auto& connection : held) QVERIFY(connection->isOpen());
        held.resize(10);
        QTRY_COMPARE_WITH_TIMEOUT(client.postRaw(loginBody(QStringLiteral("frank"))).status, 200L, 5000);
    }

    // Sign-ups (600,000 iterations of key stretching each) flood the server: a signed-in user's request
    // does not wait behind them, since password work has threads of its own.
    void passwordWorkDoesNotQueueSignedInUsers() {
        ServerProcess server;
        server.useRealPasswordIterations();
        server.setExtraArguments(
            {QStringLiteral("--workers"), QStringLiteral("4"), QStringLiteral("--hash-workers"), QStringLiteral("1")});
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("gina"))), 1);
        QCOMPARE(code(login(client, QStringLiteral("gina"))), 1); // verified: the next ones are cheap
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> firstSignUp{-1};
        std::vector<std::thread> flood;
        for (int i = 0; i < 8; ++i)
            flood.emplace_back([&, i] {
                const ReplyObject reply = registerUser(client, QStringLiteral("flood%1").arg(i));
                qint64 none = -1;
                if (code(reply) == 1) firstSignUp.compare_exchange_strong(none, clock.elapsed());
            });
        QThread::msleep(50); // the sign-ups are in the server now
        QCOMPARE(code(client.call(cmGetBasicInfo, QStringLiteral("gina"), Pass)), 1);
        const qint64 answered = clock.elapsed();
        for (std::thread& thread : flood) thread.join();
        QVERIFY(firstSignUp >= 0);
        QVERIFY2(answered < firstSignUp,
                 qPrintable(QStringLiteral("signed-in request answered at %1 ms, first sign-up at %2 ms")
                                .arg(answered)
                                .arg(firstSignUp.load())));
    }

    void oneAddressHoldsOnlySoManyConnections() {
        ServerProcess server;
        server.setExtraArguments({QStringLiteral("--max-connections-per-address"), QStringLiteral("4")});
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("carol"))), 1);

        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawConnection>("127.0.0.2", server.port()));
        // The fifth from the same address is closed at once; the four stay.
        RawConnection fifth("127.0.0.2", server.port());
        QVERIFY(fifth.closedWithin(10000));
        for (const auto& connection : held) QVERIFY(connection->isOpen());
        // Another address is served as before.
        QCOMPARE(code(login(client, QStringLiteral("carol"))), 1);
        // A held connection still gets its answer.
        QVERIFY(held.front()->send(post(loginBody(QStringLiteral("carol")), "HTTP/1.0")));
        QVERIFY(held.front()->readReply(30000).startsWith("HTTP/1.1 200"));
    }

    void httpVersionsKeepAliveAndRefusals() {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        QCOMPARE(code(registerUser(client, QStringLiteral("dave"))), 1);
        const QByteArray body = loginBody(QStringLiteral("dave"));

        // HTTP/1.0 without keep-alive: one reply, then the server closes.
        RawConnection old("127.0.0.1", server.port());
        QVERIFY(old.send(post(body, "HTTP/1.0")));
        const QByteArray reply = old.readReply(30000);
        QVERIFY2(reply.contains(" 200 "), reply.left(200).constData());
        QCOMPARE(code(ParseReply(reply.mid(reply.indexOf("\r\n\r\n") + 4))), 1);
        QVERIFY(old.closedWithin(10000));

        // HTTP/1.1 kept alive: three commands on one connection.
        RawConnection kept("127.0.0.1", server.port());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(kept.send(post(body, "HTTP/1.1")));
            const QByteArray answer = kept.readReply(30000);
            QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
            QCOMPARE(code(ParseReply(answer.mid(answer.indexOf("\r\n\r\n") + 4))), 1);
        }
        QVERIFY(kept.isOpen());

        // Other methods name the one allowed; a body over 8 KiB is refused before it is read.
        RawConnection get("127.0.0.1", server.port());
        QVERIFY(get.send("GET /rest HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        const QByteArray refused = get.readReply(30000);
        QVERIFY2(refused.startsWith("HTTP/1.1 405"), refused.constData());
        QVERIFY(refused.toLower().contains("\r\nallow: post\r\n"));
        RawConnection huge("127.0.0.1", server.port());
        QVERIFY(huge.send("POST /rest HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 8193\r\n\r\n"));
        QVERIFY(huge.readReply(30000).startsWith("HTTP/1.1 413"));
        const WireClient::RawReply exact = client.postRaw(body + "&pad=" + QByteArray(8192 - body.size() - 5, 'x'));
        QCOMPARE(exact.status, 200L);
    }
};

QTEST_GUILESS_MAIN(TestSlowClients)
#include "test_slow_clients.moc"
