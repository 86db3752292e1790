// The request queue of a screen against a scripted loopback server, with handlers that record what
// they saw: one request out at a time, a newer fetch giving up the one out, what is asked for
// meanwhile starting from the event loop once the handler before it has returned (never inside it),
// a hidden screen giving up its request, the exit's cancel of every queue, and the load after
// showing anew, which the window coming back from minimised or from the tray does not repeat and a
// hidden screen does not start.
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestServices.h"
#include "widgets/RequestQueue.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {
struct Fixture {
    ScriptedServer server;
    TestServices t{server.settings()};
    QWidget window;
    QWidget* screen = new QWidget(&window);
    RequestQueue queue{t.services, screen};
    QStringList ran;     // requests started, by name
    QStringList handled; // replies handled, by name
    int depth = 0;       // handlers running now
    int deepest = 0;

    Fixture() { server.setDefault(ScriptedReply::json({{"returncode", 1}, {"returnmsg", ""}})); }

    // A request that records its start and sends nothing.
    RequestQueue::Request record(const QString& name) {
        return [this, name]() -> std::optional<RemoteCommand> {
            ran.append(name);
            return std::nullopt;
        };
    }
    // A request that sends a command and records its start and its reply.
    RequestQueue::Request command(const QString& name) {
        return [this, name]() -> std::optional<RemoteCommand> {
            ran.append(name);
            return RemoteCommand{cmGetBasicInfo, {}, QStringLiteral("失败："), [this, name](const RemoteReply&) {
                                     deepest = qMax(deepest, ++depth);
                                     handled.append(name);
                                     // A box of the handler lets the event loop run meanwhile.
                                     QTest::qWait(20);
                                     --depth;
                                 }};
        };
    }
    // The next reply waits `delayMs` at the server.
    void slowNext(int delayMs) {
        ScriptedReply slow = ScriptedReply::json({{"returncode", 1}, {"returnmsg", ""}});
        slow.delayMs = delayMs;
        server.enqueue(slow);
    }
    // Lets posted events and zero timers run.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};
} // namespace

class TestRequestQueue : public QObject {
    Q_OBJECT
private slots:
    void idleQueueStartsAtOnce() {
        Fixture f;
        f.queue.fetch(f.record("page"));
        f.queue.send(f.record("take"));
        QCOMPARE(f.ran, QStringList({"page", "take"}));
        QVERIFY(!f.queue.timer()->isActive());
        QVERIFY(!f.queue.isRunning());

        // A command is out until its handler has run; the handler runs from the event loop.
        f.queue.send(f.command("save"));
        QVERIFY(f.queue.isRunning());
        QVERIFY(f.handled.isEmpty());
        QVERIFY(SettleRequests());
        QCOMPARE(f.handled, QStringList{"save"});
        QVERIFY(!f.queue.isRunning());
    }

    // Asked for while an action is out (a timer, a posted reload, the user): kept, and started from
    // the event loop after the action's handler, never inside it. The newest fetch wins; actions all
    // run, in order.
    void whatComesWhileAnActionIsOutFollowsIt() {
        Fixture f;
        f.slowNext(300);
        f.queue.send(f.command("action 1"));
        f.queue.fetch(f.command("page 2"));
        f.queue.send(f.command("action 2"));
        f.queue.fetchLater(f.command("reload"));
        f.queue.fetch(f.command("search"));
        QCOMPARE(f.ran, QStringList{"action 1"});
        QVERIFY(SettleRequests());
        QCOMPARE(f.ran, QStringList({"action 1", "action 2", "search"}));
        QCOMPARE(f.handled, QStringList({"action 1", "action 2", "search"}));
        QCOMPARE(f.deepest, 1);
        QCOMPARE(f.server.requestCount(), std::size_t(3));
    }

    // A newer fetch gives up the fetch that is out: its transfer is aborted at once, its handler never
    // runs, and the newer one is sent without waiting for it. An action is never given up by a fetch.
    void newerFetchGivesUpTheOneOut() {
        Fixture f;
        f.slowNext(5000);
        f.queue.fetch(f.command("page"));
        QTRY_COMPARE(f.server.requestCount(), std::size_t(1));
        f.queue.fetch(f.command("search"));
        QCOMPARE(f.ran, QStringList({"page", "search"}));
        QTRY_VERIFY(f.server.requests().front().hungUp);
        QVERIFY(SettleRequests());
        QCOMPARE(f.handled, QStringList{"search"});

        f.slowNext(300);
        f.queue.send(f.command("take"));
        f.queue.fetch(f.command("reload"));
        QVERIFY(SettleRequests());
        QCOMPARE(f.handled, QStringList({"search", "take", "reload"}));
        QVERIFY(f.server.requests()[2].answered);
        QVERIFY2(f.t.prompter.entries.empty(), qPrintable(f.t.prompter.lastText()));
    }

    // A transport failure is shown with the command's prefix; a command whose outcome is not looked
    // at shows nothing and runs its end whatever came of it.
    void failuresAndUnlookedAtOutcomes() {
        Fixture f;
        f.server.enqueue(ScriptedReply::status_(500, "Internal Server Error"));
        f.queue.send(f.command("page"));
        QVERIFY(SettleRequests());
        QVERIFY(f.handled.isEmpty());
        QCOMPARE(f.t.prompter.entries.size(), std::size_t(1));
        QCOMPARE(f.t.prompter.lastText(), QStringLiteral("失败：HTTP/1.1 500 Internal Server Error"));

        f.t.prompter.clear();
        f.server.enqueue(ScriptedReply::status_(500, "Internal Server Error"));
        ScriptedReply garbage;
        garbage.body = "not a reply";
        f.server.enqueue(garbage);
        int ended = 0;
        f.queue.send(RemoteCommand{cmLogout, {}, {}, {}, [&ended] { ++ended; }});
        f.queue.send(RemoteCommand{cmLogout, {}, {}, {}, [&ended] { ++ended; }});
        QVERIFY(SettleRequests());
        QCOMPARE(ended, 2);
        QVERIFY2(f.t.prompter.entries.empty(), qPrintable(f.t.prompter.lastText()));
    }

    // Hiding the screen itself gives up its request that is out (its window minimised does not);
    // destroying the queue does too; the exit's cancel gives up those of every queue.
    void hiddenOrCancelledQueuesGiveUpTheirRequest() {
        Fixture f;
        f.window.show();
        f.slowNext(1000);
        f.queue.send(f.command("take"));
        f.window.showMinimized();
        f.window.showNormal();
        QVERIFY(SettleRequests());
        QCOMPARE(f.handled, QStringList{"take"});

        f.slowNext(5000);
        f.queue.send(f.command("save"));
        QTRY_COMPARE(f.server.requestCount(), std::size_t(2));
        f.screen->hide();
        QVERIFY(!f.queue.isRunning());
        QTRY_VERIFY(f.server.requests()[1].hungUp);

        QWidget other;
        auto* otherQueue = new RequestQueue(f.t.services, &other);
        f.slowNext(5000);
        f.slowNext(5000);
        f.screen->show();
        f.queue.send(f.command("first"));
        otherQueue->send(f.command("second"));
        QTRY_COMPARE(f.server.requestCount(), std::size_t(4));
        RequestQueue::cancelAll();
        QVERIFY(!RequestQueue::anyBusy());
        QTRY_VERIFY(f.server.requests()[2].hungUp && f.server.requests()[3].hungUp);

        f.slowNext(5000);
        otherQueue->send(f.command("third"));
        QTRY_COMPARE(f.server.requestCount(), std::size_t(5));
        delete otherQueue;
        QTRY_VERIFY(f.server.requests()[4].hungUp);
        QTest::qWait(50);
        QCOMPARE(f.handled, QStringList{"take"});
        QVERIFY2(f.t.prompter.entries.empty(), qPrintable(f.t.prompter.lastText()));
    }

    // A fetch asked for now while a later one waits for the timer replaces it.
    void fetchReplacesAWaitingFetch() {
        Fixture f;
        f.queue.fetchLater(f.record("reload"), 100);
        QVERIFY(f.queue.timer()->isActive());
        f.queue.fetch(f.record("search"));
        QCOMPARE(f.ran, QStringList{"search"});
        QVERIFY(!f.queue.timer()->isActive());
        QTest::qWait(150);
        QCOMPARE(f.ran, QStringList{"search"});
    }

    // The load comes 100 ms after the screen is shown anew, once; a search before it replaces it.
    void loadAfterShowingAnew() {
        Fixture f;
        f.queue.loadWhenShown(f.record("load"));
        f.window.show();
        QVERIFY(f.queue.timer()->isActive());
        QCOMPARE(f.queue.timer()->interval(), 100);
        QTRY_COMPARE(f.ran, QStringList{"load"});

        // The window minimised and restored, hidden into the tray and shown again: no load.
        f.window.showMinimized();
        f.window.showNormal();
        f.window.hide();
        f.window.show();
        QVERIFY(!f.queue.timer()->isActive());
        QTest::qWait(150);
        QCOMPARE(f.ran, QStringList{"load"});

        // The screen itself hidden and shown again: a load; a search typed before it fires wins.
        f.screen->hide();
        f.screen->show();
        QVERIFY(f.queue.timer()->isActive());
        f.queue.fetch(f.record("search"));
        QVERIFY(!f.queue.timer()->isActive());
        QTest::qWait(150);
        QCOMPARE(f.ran, QStringList({"load", "search"}));
    }

    // Hiding a screen stops its timer; what waited starts when it is shown again, the load anew.
    void hiddenScreenStartsNothing() {
        Fixture f;
        f.queue.loadWhenShown(f.record("load"));
        f.window.show();
        f.screen->hide(); // left before its load
        QVERIFY(!f.queue.timer()->isActive());
        QTest::qWait(150);
        QVERIFY(f.ran.isEmpty());
        f.screen->show();
        QTRY_COMPARE(f.ran, QStringList{"load"});

        // A reload waiting while the window is minimised starts once it is restored.
        f.queue.fetchLater(f.record("reload"));
        f.window.showMinimized();
        QVERIFY(!f.queue.timer()->isActive());
        f.settle();
        QCOMPARE(f.ran, QStringList{"load"});
        f.window.showNormal();
        QTRY_COMPARE(f.ran, QStringList({"load", "reload"}));
    }
};

QTEST_MAIN(TestRequestQueue)
#include "test_requestqueue.moc"
