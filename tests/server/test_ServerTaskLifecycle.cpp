// The local platform server through the wire format: a task's whole life between two users with the
// money and both logs checked at each step, the refusals of the lifecycle rules (roles, states,
// deadlines moved with advance-clock, short balance), and concurrent takes and publishes.
#include "ServerTestKit.h"

#include <QDateTime>
#include <atomic>
#include <thread>

using namespace kit;

// One server and one client are shared by the first five slots, which run in declaration order, so
// balances and the advanced server clock carry from one slot to the next. Alice ends
// wholeLifecycle at 87.5, which is why later slots read her balance before acting instead of
// assuming 100.
class TestServerTaskLifecycle : public QObject {
    Q_OBJECT

    ServerProcess server;
    std::unique_ptr<WireClient> client;

    // Reads a named date-time field of a task reply.
    QDateTime time(const ReplyObject& task, const char* name) { return ReplyDateTime(task, name); }

    std::optional<ReplyObject> handled(const ReplyObject& reply, const QString& taskid) {
        return findTask(reply, taskid);
    }

    // Takes the first row of trade-log page 1 as the newest entry. It needs the user to have at
    // least one trade entry.
    ReplyObject newestTrade(const QString& user) {
        return rows(client->call(cmGetTradeLogList, user, Pass, {1})).front();
    }
    ReplyObject newestOpt(const QString& user) { return rows(client->call(cmGetOptLogList, user, Pass, {1})).front(); }
    // The totalnum of page 1, that is, the user's total number of entries, not the number of rows
    // on the page.
    int optCount(const QString& user) { return ReplyInt(client->call(cmGetOptLogList, user, Pass, {1}), "totalnum"); }
    int tradeCount(const QString& user) {
        return ReplyInt(client->call(cmGetTradeLogList, user, Pass, {1}), "totalnum");
    }
    // Runs the server's advance-clock admin command, which must exit with 0. Deadlines measured by
    // the server then pass without the test waiting in real time.
    void advance(int minutes) {
        QString output;
        QCOMPARE(server.admin({QStringLiteral("advance-clock"), QString::number(minutes)}, &output), 0);
    }

private slots:
    // Alice 100, bob 0, carol 50. Bob's 0 makes his later balance equal exactly what completion
    // paid him.
    void initTestCase() {
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        client = std::make_unique<WireClient>(server.port());
        fundedUser(server, *client, QStringLiteral("alice"), 100);
        fundedUser(server, *client, QStringLiteral("bob"), 0);
        fundedUser(server, *client, QStringLiteral("carol"), 50);
    }

    // Each state-changing call passes the status the caller expects the task to be in: 1 after
    // taking, 2 after paying, 3 after shipping, 4 after receipt. refusalsOfRolesAndStates shows a
    // stale status being refused.
    void wholeLifecycle() {
        const WireClient& c = *client;
        const QString alice = QStringLiteral("alice"), bob = QStringLiteral("bob");
        QCOMPARE(balance(c, alice), 100.0);

        // Publishing freezes the money: trade log out, operation log "publish".
        const int aliceOpts = optCount(alice);
        // A price of 12.5 with interval argument 0, which lands in category 1 (2 hours). Alice
        // goes from 100 to 100 − 12.5 = 87.5.
        const QString taskid = publish(c, alice, QStringLiteral("12.5"), 0);
        QVERIFY(!taskid.isEmpty());
        QCOMPARE(balance(c, alice), 87.5);
        ReplyObject trade = newestTrade(alice);
        // moneytype 1 is money going out; 0, as checked for bob below, is money coming in.
        QCOMPARE(ReplyInt(trade, "moneytype"), 1);
        QCOMPARE(ReplyFloat(trade, "outmoney"), 12.5);
        QCOMPARE(ReplyFloat(trade, "currentmoney"), 87.5);
        QCOMPARE(ReplyText(trade, "taskid"), taskid);
        QCOMPARE(ReplyIntFromText(trade, "userid"), userId(c, alice));
        QCOMPARE(optCount(alice), aliceOpts + 1);
        QCOMPARE(ReplyInt(newestOpt(alice), "opttype"), 0);

        // The hall lists it as open, without contact numbers; the hall search finds it.
        const ReplyObject hall = c.call(cmGetTaskCenterList, bob, Pass, {1, 0});
        const std::optional<ReplyObject> open = findTask(hall, taskid);
        QVERIFY(open);
        QCOMPARE(ReplyInt(*open, "status"), 0);
        QCOMPARE(ReplyText(*open, "publisherusername"), alice);
        // The publisher's QQ stays empty in the hall; only the taker's list shows it after taking.
        QCOMPARE(ReplyText(*open, "publisherqq"), QString());
        QCOMPARE(ReplyInt(c.call(cmSearchTaskCenter, bob, Pass, {taskid}), "totalnum"), 1);
        // Category 1 (2-hour tasks) holds it, category 2 (2-day tasks) does not.
        QVERIFY(findTask(c.call(cmGetTaskCenterList, bob, Pass, {1, 1}), taskid));
        QVERIFY(!findTask(c.call(cmGetTaskCenterList, bob, Pass, {1, 2}), taskid));

        // Taking: state 1, payment deadline 15 minutes after taking; both sides get a log entry.
        const int bobOpts = optCount(bob);
        // Bob takes the task under his own user id.
        QCOMPARE(code(c.call(cmHandleTask, bob, Pass, {taskid, userId(c, bob)})), 1);
        const ReplyObject mine = c.call(cmGetHandledTaskList, bob, Pass, {1});
        const std::optional<ReplyObject> taken = handled(mine, taskid);
        QVERIFY(taken);
        QCOMPARE(ReplyInt(*taken, "status"), 1);
        // 15 × 60 = 900 seconds between taking and the payment deadline.
        QCOMPARE(time(*taken, "handletime").secsTo(time(*taken, "shouldpaytime")), 15 * 60);
        QCOMPARE(ReplyText(*taken, "publisherqq"), QStringLiteral("12345"));
        QCOMPARE(optCount(bob), bobOpts + 1);
        // Taking also adds an operation-log entry on the publisher's side, with opttype 2.
        QCOMPARE(ReplyInt(newestOpt(alice), "opttype"), 2);

        // Pay, step back, pay again.
        QCOMPARE(code(c.call(cmConfirmHasPay, bob, Pass, {taskid, 1})), 1);
        QCOMPARE(taskStatus(c, alice, taskid), 2);
        // Stepping back from 2 returns the task to 1 while the payment deadline has not passed.
        // Paying again moves it back to 2.
        QCOMPARE(code(c.call(cmBackTask, bob, Pass, {taskid, 2})), 1);
        QCOMPARE(taskStatus(c, alice, taskid), 1);
        QCOMPARE(code(c.call(cmConfirmHasPay, bob, Pass, {taskid, 1})), 1);

        // Shipping sets the review time from the 2-hour interval.
        QCOMPARE(code(c.call(cmSetDelivered, alice, Pass, {taskid, 2})), 1);
        const std::optional<ReplyObject> shipped = findTask(c.call(cmGetPublishedTaskList, alice, Pass, {1}), taskid);
        QVERIFY(shipped);
        QCOMPARE(ReplyInt(*shipped, "status"), 3);
        // 2 × 3600 = 7200 seconds between shipping and the review time, for the interval chosen at
        // publish.
        QCOMPARE(time(*shipped, "fahuotime").secsTo(time(*shipped, "shouldshouhuoandreplytime")), 2 * 3600);

        // Receipt is confirmed only from the review time on.
        const ReplyObject early = c.call(cmConfirmShouhuoAndReply, bob, Pass, {taskid, 3});
        QCOMPARE(code(early), 0);
        QVERIFY(!msg(early).isEmpty());
        // 121 minutes is one minute past the 120-minute review time.
        advance(121);
        QCOMPARE(code(c.call(cmConfirmShouhuoAndReply, bob, Pass, {taskid, 3})), 1);
        QCOMPARE(taskStatus(c, alice, taskid), 4);
        // The review time has passed: no step back any more.
        QCOMPARE(code(c.call(cmBackTask, bob, Pass, {taskid, 4})), 0);

        // Completion pays the handler; the publisher's money was already out.
        QCOMPARE(code(c.call(cmConfirmReplyAndComplete, alice, Pass, {taskid, 4})), 1);
        QCOMPARE(taskStatus(c, alice, taskid), 5);
        QCOMPARE(balance(c, bob), 12.5);
        QCOMPARE(balance(c, alice), 87.5);
        trade = newestTrade(bob);
        QCOMPARE(ReplyInt(trade, "moneytype"), 0);
        QCOMPARE(ReplyFloat(trade, "inmoney"), 12.5);
        QCOMPARE(ReplyFloat(trade, "currentmoney"), 12.5);
        QCOMPARE(ReplyInt(newestOpt(bob), "opttype"), 5);
        QCOMPARE(ReplyInt(newestOpt(alice), "opttype"), 5);
        // Nothing more can happen to a complete task.
        QCOMPARE(code(c.call(cmConfirmReplyAndComplete, alice, Pass, {taskid, 4})), 0);
        QCOMPARE(code(c.call(cmDeleteTask, alice, Pass, {taskid})), 0);
        QCOMPARE(balance(c, bob), 12.5);
    }

    void refusalsOfRolesAndStates() {
        const WireClient& c = *client;
        const QString alice = QStringLiteral("alice"), bob = QStringLiteral("bob"), carol = QStringLiteral("carol");
        // Read here, not assumed, because wholeLifecycle left alice at 87.5.
        const double aliceBefore = balance(c, alice);
        const int aliceTrades = tradeCount(alice);

        QCOMPARE(code(login(c, alice, QStringLiteral("wrong"))), 0);
        QCOMPARE(code(c.call(cmGetBasicInfo, QStringLiteral("nobody"), Pass)), 0);

        // Short balance: nothing moves, nothing is logged.
        QCOMPARE(publish(c, alice, QStringLiteral("1000")), QString());
        QCOMPARE(balance(c, alice), aliceBefore);
        QCOMPARE(tradeCount(alice), aliceTrades);
        // Bad prices and another user's id as publisher.
        for (const QString& price : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc"), QString()})
            QCOMPARE(publish(c, alice, price), QString());
        // Bob sends alice's id as publisher. The eight values are positional, in the same order as
        // the publish calls in the concurrency slot.
        QCOMPARE(code(c.call(cmPublishTask, bob, Pass,
                             {userId(c, alice), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("5"),
                              QStringLiteral("k"), QString(), QString(), 0})),
                 0);

        // A price of 10 with interval argument 1.
        const QString taskid = publish(c, alice, QStringLiteral("10"), 1);
        QVERIFY(!taskid.isEmpty());
        QCOMPARE(code(c.call(cmHandleTask, alice, Pass, {taskid, userId(c, alice)})), 0); // own task
        QCOMPARE(code(c.call(cmHandleTask, carol, Pass, {taskid, userId(c, bob)})), 0);   // as someone else
        QCOMPARE(code(c.call(cmDeleteTask, bob, Pass, {taskid})), 0);                     // not bob's
        QCOMPARE(code(c.call(cmSetDelivered, alice, Pass, {taskid, 2})), 0);              // wrong state
        QCOMPARE(code(c.call(cmHandleTask, bob, Pass, {QStringLiteral("nosuchtask"), userId(c, bob)})), 0);

        // From here the task is bob's, in status 1, with the 15-minute payment deadline running.
        QCOMPARE(code(c.call(cmHandleTask, bob, Pass, {taskid, userId(c, bob)})), 1);
        QCOMPARE(code(c.call(cmHandleTask, carol, Pass, {taskid, userId(c, carol)})), 0);        // already taken
        QCOMPARE(code(c.call(cmConfirmHasPay, carol, Pass, {taskid, 1})), 0);                    // not carol's
        QCOMPARE(code(c.call(cmDeleteTask, alice, Pass, {taskid})), 0);                          // taken: no delete
        QCOMPARE(code(c.call(cmCancelHandledTask, bob, Pass, {taskid})), 0);                     // before the deadline
        QCOMPARE(code(c.call(cmCancelTaskNoPayOnTime, alice, Pass, {taskid})), 0);               // before the deadline
        QCOMPARE(code(c.call(cmExtendPayTime, alice, Pass, {taskid, QStringLiteral("10")})), 0); // not expired yet
        QCOMPARE(code(c.call(cmConfirmHasPay, bob, Pass, {taskid, 2})), 0);                      // stale status

        // The payment deadline passes: paying is refused, the publisher extends by whole minutes only.
        advance(16);
        QCOMPARE(code(c.call(cmConfirmHasPay, bob, Pass, {taskid, 1})), 0);
        // Zero, negative, non-numeric, fractional and empty minute counts are each refused.
        for (const QString& minutes :
             {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("abc"), QStringLiteral("2.5"), QString()})
            QCOMPARE(code(c.call(cmExtendPayTime, alice, Pass, {taskid, minutes})), 0);
        QCOMPARE(code(c.call(cmExtendPayTime, bob, Pass, {taskid, QStringLiteral("10")})), 0); // handler may not
        QCOMPARE(code(c.call(cmExtendPayTime, alice, Pass, {taskid, QStringLiteral("10")})), 1);
        const std::optional<ReplyObject> extended = findTask(c.call(cmGetHandledTaskList, bob, Pass, {1}), taskid);
        QVERIFY(extended);
        // The new deadline is compared with the test machine's present time plus the 16 minutes
        // just skipped.
        QVERIFY(time(*extended, "shouldpaytime") > QDateTime::currentDateTime().addSecs(16 * 60));
        QCOMPARE(code(c.call(cmConfirmHasPay, bob, Pass, {taskid, 1})), 1);
        // Step back is allowed only before the payment deadline.
        advance(11);
        QCOMPARE(code(c.call(cmBackTask, bob, Pass, {taskid, 2})), 0);
        QCOMPARE(taskStatus(c, alice, taskid), 2);
        QCOMPARE(balance(c, alice), aliceBefore - 10);
    }

    void cancelsAfterMissedPaymentReturnTheTaskToTheHall() {
        const WireClient& c = *client;
        const QString alice = QStringLiteral("alice"), bob = QStringLiteral("bob");
        const double before = balance(c, alice);
        // Two tasks at 3 and 4 with the default interval. Alice's balance drops by 7 until both
        // are deleted.
        const QString first = publish(c, alice, QStringLiteral("3"));
        const QString second = publish(c, alice, QStringLiteral("4"));
        QCOMPARE(code(c.call(cmHandleTask, bob, Pass, {first, userId(c, bob)})), 1);
        QCOMPARE(code(c.call(cmHandleTask, bob, Pass, {second, userId(c, bob)})), 1);
        // Exactly 15 minutes, so both cancels below succeed at the deadline itself: the publisher
        // cancels one and the taker the other.
        advance(15); // exactly at the deadline counts as passed
        QCOMPARE(code(c.call(cmCancelTaskNoPayOnTime, alice, Pass, {first})), 1);
        QCOMPARE(code(c.call(cmCancelHandledTask, bob, Pass, {second})), 1);
        for (const QString& taskid : {first, second}) {
            // The hall search finds each task exactly once, open again (status 0), with no handler
            // (handleuserid 0), and it is gone from bob's taken list.
            const auto found = rows(c.call(cmSearchTaskCenter, bob, Pass, {taskid}));
            QCOMPARE(found.size(), size_t(1));
            QCOMPARE(ReplyInt(found.front(), "status"), 0);
            QCOMPARE(ReplyInt(found.front(), "handleuserid"), 0);
            QVERIFY(!findTask(c.call(cmGetHandledTaskList, bob, Pass, {1}), taskid));
        }
        // Back in the hall it can be taken again, or deleted, which returns the money.
        QCOMPARE(code(c.call(cmDeleteTask, alice, Pass, {first})), 1);
        QCOMPARE(code(c.call(cmDeleteTask, alice, Pass, {second})), 1);
        QCOMPARE(code(c.call(cmDeleteTask, alice, Pass, {second})), 0);
        QCOMPARE(balance(c, alice), before);
        const ReplyObject trade = newestTrade(alice);
        QCOMPARE(ReplyInt(trade, "moneytype"), 0);
        // The newest entry is the second delete's refund: 4.0 in, with opttype 4 on the operation
        // log.
        QCOMPARE(ReplyFloat(trade, "inmoney"), 4.0);
        QCOMPARE(ReplyInt(newestOpt(alice), "opttype"), 4);
    }

    // Eight new users with no money race to take one task over the shared client.
    void concurrentTakesHaveOneWinner() {
        const WireClient& c = *client;
        const QString alice = QStringLiteral("alice");
        std::vector<QString> takers;
        for (int i = 0; i < 8; ++i) {
            takers.push_back(QStringLiteral("taker%1").arg(i));
            fundedUser(server, c, takers.back(), 0);
        }
        std::vector<int> ids;
        for (const QString& name : takers) ids.push_back(userId(c, name));
        const double aliceBefore = balance(c, alice);
        const QString taskid = publish(c, alice, QStringLiteral("6"));

        // Atomic counters, because the eight threads update them concurrently. An exception thrown
        // by a call is counted in errors and reported on the main thread after the join.
        std::atomic<int> winners{0}, refused{0}, errors{0};
        std::vector<std::thread> threads;
        for (size_t i = 0; i < takers.size(); ++i)
            threads.emplace_back([&, i] {
                try {
                    const int rc = ReplyReturnCode(c.call(cmHandleTask, takers[i], Pass, {taskid, ids[i]}));
                    (rc == 1 ? winners : refused)++;
                } catch (...) {
                    errors++;
                }
            });
        for (auto& t : threads) t.join();
        QCOMPARE(errors.load(), 0);
        // One take succeeds and 7 are refused. The task is in status 1, and alice paid for it only
        // once (6).
        QCOMPARE(winners.load(), 1);
        QCOMPARE(refused.load(), 7);
        QCOMPARE(taskStatus(c, alice, taskid), 1);
        QCOMPARE(balance(c, alice), aliceBefore - 6);
    }

    // Eight parallel publishes of 30 each against dave's 100. Only 3 fit (90), leaving 10; a
    // fourth would need 120.
    void concurrentPublishesNeverOverdraw() {
        const WireClient& c = *client;
        const QString dave = QStringLiteral("dave");
        fundedUser(server, c, dave, 100);
        const int id = userId(c, dave);
        std::atomic<int> published{0}, errors{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                try {
                    const ReplyObject reply =
                        c.call(cmPublishTask, dave, Pass,
                               {id, QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("30"), QStringLiteral("k"),
                                QString(), QString(), 0});
                    if (ReplyReturnCode(reply) == 1) published++;
                } catch (...) {
                    errors++;
                }
            });
        for (auto& t : threads) t.join();
        QCOMPARE(errors.load(), 0);
        QCOMPARE(published.load(), 3);
        QCOMPARE(balance(c, dave), 10.0);
        // One recharge plus three freezes in the trade log; the published list holds the three.
        QCOMPARE(ReplyInt(c.call(cmGetTradeLogList, dave, Pass, {1}), "totalnum"), 4);
        QCOMPARE(ReplyInt(c.call(cmGetPublishedTaskList, dave, Pass, {1}), "totalnum"), 3);
    }

    // The hall's pages, of every category: open tasks first, then the running ones, each newest first,
    // every task once, as many as totalnum says; a page may hold the last open and the first running ones.
    void hallPagesListOpenThenRunningNewestFirst() {
        // A separate server, so the hall holds only this slot's 46 tasks and none left over from
        // the earlier slots.
        ServerProcess own;
        QVERIFY2(own.start(), qPrintable(own.errorText()));
        const WireClient c(own.port());
        fundedUser(own, c, QStringLiteral("pat"), 500);
        fundedUser(own, c, QStringLiteral("hal"), 0);
        const int hal = userId(c, QStringLiteral("hal"));
        QStringList published;
        // Interval i % 4 spreads the tasks over the four categories 1 to 4: 12, 12, 11 and 11. At
        // a price of 1 each, the 46 tasks fit within pat's 500.
        for (int i = 0; i < 46; ++i) published << publish(c, QStringLiteral("pat"), QStringLiteral("1"), i % 4);
        // Every third one taken (running), one of them paid for, one completed (not in the hall).
        for (int i = 0; i < published.size(); i += 3)
            QCOMPARE(code(c.call(cmHandleTask, QStringLiteral("hal"), Pass, {published.at(i), hal})), 1);
        QCOMPARE(code(c.call(cmConfirmHasPay, QStringLiteral("hal"), Pass, {published.at(3), 1})), 1);
        auto hallOf = [&](int category) {
            std::vector<std::pair<int, int>> seen; // (status, id)
            int total = -1;
            // Pages are read until one comes back short. A total that is a multiple of 20 ends on
            // an empty page.
            for (int page = 1;; ++page) {
                const ReplyObject reply = c.call(cmGetTaskCenterList, QStringLiteral("pat"), Pass, {page, category});
                total = ReplyInt(reply, "totalnum");
                const auto list = rows(reply);
                for (const ReplyObject& task : list) seen.emplace_back(ReplyInt(task, "status"), ReplyInt(task, "id"));
                if (list.size() < 20) break; // a page holds 20 rows
            }
            return std::make_pair(total, seen);
        };
        int everyCategory = 0;
        for (int category = 0; category <= 4; ++category) {
            const auto [total, seen] = hallOf(category);
            // The rows read across all pages must equal totalnum.
            QCOMPARE(int(seen.size()), total);
            for (std::size_t i = 1; i < seen.size(); ++i) {
                // Two open rows or two running rows must have descending ids. Otherwise the pair
                // must be the one boundary from open to running; running before open fails.
                const bool bothOpen = seen[i - 1].first == 0 && seen[i].first == 0;
                const bool bothRunning = seen[i - 1].first != 0 && seen[i].first != 0;
                QVERIFY2(bothOpen || bothRunning ? seen[i - 1].second > seen[i].second
                                                 : seen[i - 1].first == 0 && seen[i].first != 0,
                         qPrintable(QStringLiteral("category %1, row %2").arg(category).arg(i)));
            }
            // Category 0 lists all 46, taken ones included. Categories 1 to 4 must also add up to
            // 46, so each task sits in exactly one of them.
            if (category == 0)
                QCOMPARE(total, 46);
            else
                everyCategory += total;
        }
        QCOMPARE(everyCategory, 46);
    }
};

QTEST_GUILESS_MAIN(TestServerTaskLifecycle)
#include "test_ServerTaskLifecycle.moc"
