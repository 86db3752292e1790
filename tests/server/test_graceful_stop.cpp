// Stopping the server (SIGTERM, as systemctl stop and restart send it) while clients publish tasks:
// the server stops accepting, answers every request it has begun and only then exits. A client that
// got no answer tries again on the restarted server, as a user would; in the end every publisher's
// money is frozen exactly once per task the server confirmed, and no task exists that nobody was told of.
#include "ServerTestKit.h"

#include <QElapsedTimer>

#include <atomic>
#include <csignal>
#include <thread>

using namespace kit;

namespace {

constexpr int Publishers = 6;

QString publisher(int i) { return QStringLiteral("pub%1").arg(i); }

// One publishing attempt: 1 confirmed, 0 refused, -1 no answer (the exchange failed).
int publishOnce(const WireClient& client, const QString& name, int id) {
    try {
        const ReplyObject reply =
            client.call(cmPublishTask, name, Pass,
                        {id, name + QStringLiteral("_xh"), name + QStringLiteral("的店"), QStringLiteral("1.00"),
                         QStringLiteral("保温杯"), QStringLiteral("好评"), QStringLiteral("无"), 0});
        return code(reply) == 1 ? 1 : 0;
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

class TestGracefulStop : public QObject {
    Q_OBJECT

private slots:
    void everyBegunRequestIsAnsweredBeforeTheServerExits() {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        std::vector<int> ids;
        {
            const WireClient client(server.port());
            for (int i = 0; i < Publishers; ++i) {
                fundedUser(server, client, publisher(i), 1000);
                ids.push_back(userId(client, publisher(i)));
            }
        }
        std::vector<int> confirmed(Publishers, 0), unanswered(Publishers, 0);
        std::atomic<bool> stopping{false};
        std::vector<std::thread> threads;
        const WireClient client(server.port());
        for (int i = 0; i < Publishers; ++i)
            threads.emplace_back([&, i] {
                // Until the first exchange that fails once the stop has begun (nothing answers any more).
                for (int n = 0; n < 2000; ++n) {
                    const int outcome = publishOnce(client, publisher(i), ids.at(std::size_t(i)));
                    if (outcome == 1) ++confirmed[std::size_t(i)];
                    if (outcome == -1) {
                        ++unanswered[std::size_t(i)];
                        if (stopping) return;
                    }
                }
            });
        QTest::qWait(400);
        stopping = true;
        QVERIFY(server.sendSignal(SIGTERM));
        const int exitCode = server.waitForExit(15000);
        for (std::thread& thread : threads) thread.join();
        QCOMPARE(exitCode, 0);

        // Whoever got no answer tries once more on the restarted server.
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient again(server.port());
        int published = 0;
        for (int i = 0; i < Publishers; ++i) {
            for (int n = 0; n < unanswered[std::size_t(i)]; ++n)
                if (publishOnce(again, publisher(i), ids.at(std::size_t(i))) == 1) ++confirmed[std::size_t(i)];
            const ReplyObject list = again.call(cmGetPublishedTaskList, publisher(i), Pass, {1});
            QCOMPARE(ReplyInt(list, "totalnum"), confirmed[std::size_t(i)]);
            QCOMPARE(balance(again, publisher(i)), 1000.0 - confirmed[std::size_t(i)]);
            published += confirmed[std::size_t(i)];
        }
        qInfo("%d tasks published; %d publishers got no answer at the stop and tried again", published,
              int(std::count_if(unanswered.begin(), unanswered.end(), [](int n) { return n > 0; })));
        QVERIFY(published > 0);
    }
};

QTEST_GUILESS_MAIN(TestGracefulStop)
#include "test_graceful_stop.moc"
