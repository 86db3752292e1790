// Sign-in: wrong passwords slow down per user name and per address (counted in the database, so
// every server process on it sees them), an unknown name costs what a known one costs, stored
// hashes are upgraded to today's strength at the next successful check, and the cache of verified
// passwords never accepts a password that any process has changed. In-process, on the engine under
// test (a real SQLite file or PostgreSQL database), with the throttle's clock in the test's hand.
#include "remote/uCipher.h"
#include "remote/uCommaText.h"
#include "server/PasswordHash.h"
#include "server/PlatformService.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WireClient.h"

#include <QTest>

#include <algorithm>
#include <latch>
#include <memory>
#include <thread>

namespace {

const QString Pass = QStringLiteral("secret123");

// One server process as far as sign-in is concerned: its own connections and its own caches.
struct Process {
    std::unique_ptr<ServerDb> db;
    std::unique_ptr<PlatformService> service;
    Process(const QString& path, const std::int64_t* clock)
        : db(std::make_unique<ServerDb>(path)),
          service(std::make_unique<PlatformService>(*db, [clock] { return *clock; })) {}

    nlohmann::json call(TCommand command, const QString& user, const QString& password,
                        const std::vector<CommandValue>& values = {}, const std::string& address = "10.0.0.1") {
        RequestRecord record;
        record.address = address;
        return service->handleLists(WireClient::headLines(command, user, password), BuildDataList(command, values),
                                    &record);
    }
    QString login(const QString& user, const QString& password, const std::string& address = "10.0.0.1") {
        const nlohmann::json reply = call(cmLogin, user, password, {}, address);
        return reply.value("returncode", 0) == 1 ? QStringLiteral("ok")
                                                 : QString::fromStdString(reply.value("returnmsg", ""));
    }
    // As the HTTP side calls it: the form body, with the hall's cache in the way.
    QString hallPage(const QString& user, const QString& password) {
        const std::string body =
            "head=" +
            EncipherToHex(CommaText(WireClient::headLines(cmGetTaskCenterList, user, password)), ChannelKey)
                .toStdString() +
            "&data=" + EncipherToHex(CommaText(BuildDataList(cmGetTaskCenterList, {1, 0})), ChannelKey).toStdString();
        RequestRecord record;
        record.address = "10.0.0.1";
        const ReplyObject reply = ParseReply(QByteArray::fromStdString(service->handleFormBody(body, &record)));
        return ReplyReturnCode(reply) == 1 ? QStringLiteral("ok") : ReplyReturnMsg(reply).value_or(QString());
    }
    // The sign-up's returnmsg ("注册成功" when it went through).
    QString trySignUp(const QString& name, const std::string& address = "10.0.0.1") {
        return QString::fromStdString(
            call(cmRegister, QString(), QString(),
                 {name, Pass, QStringLiteral("1"), QStringLiteral("s"), QStringLiteral("x"), QString()}, address)
                .value("returnmsg", ""));
    }
    void signUp(const QString& name) { QCOMPARE(trySignUp(name), QStringLiteral("注册成功")); }
    QString storedHash(const QString& name) {
        ConnectionLease lease = db->acquire();
        Statement stmt = lease->prepare("SELECT passhash FROM users WHERE username = ?");
        stmt.bind(1, name);
        return stmt.step() ? stmt.text(0) : QString();
    }
};

const QString Wrong = QStringLiteral("用户名或密码错误");
QString waitText(int seconds) { return QStringLiteral("密码错误次数过多，请%1秒后再试").arg(seconds); }

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

    std::vector<std::unique_ptr<TestDatabase>> databases;
    std::int64_t clock = 1'900'000'000;

    QString freshDatabase() {
        databases.push_back(std::make_unique<TestDatabase>());
        return databases.back()->location();
    }

private slots:
    void init() { SetPasswordIterationsForTesting(1000); }

    void waitGrowsAfterAFewFailures_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("nameWait");
        QTest::addColumn<int>("addressWait");
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("two go free") << 2 << 0 << 0;
        QTest::newRow("after three") << 3 << 1 << 0;
        QTest::newRow("fourth doubles") << 4 << 2 << 0;
        QTest::newRow("seventh") << 7 << 16 << 0;
        QTest::newRow("after ten") << 10 << 128 << 1;
        QTest::newRow("capped") << 40 << 900 << 900;
        QTest::newRow("far beyond") << 100000 << 900 << 900;
    }
    void waitGrowsAfterAFewFailures() {
        QFETCH(int, failures);
        QFETCH(int, nameWait);
        QFETCH(int, addressWait);
        QCOMPARE(SignInThrottle::waitAfter(SignInThrottle::NamePolicy, failures), nameWait);
        QCOMPARE(SignInThrottle::waitAfter(SignInThrottle::AddressPolicy, failures), addressWait);
    }

    void wrongPasswordsSlowDownANameUntilASuccess() {
        Process server(freshDatabase(), &clock);
        server.signUp(QStringLiteral("alice"));
        for (int i = 0; i < 3; ++i) QCOMPARE(server.login(QStringLiteral("alice"), QStringLiteral("guess")), Wrong);
        // The wait after the third failure: even the right password is not checked before it is over.
        const std::uint64_t before = PasswordIterationsRun();
        QCOMPARE(server.login(QStringLiteral("alice"), Pass), waitText(1));
        QCOMPARE(PasswordIterationsRun(), before);
        // From another address too: the name is what is guessed at.
        QCOMPARE(server.login(QStringLiteral("alice"), Pass, "10.9.9.9"), waitText(1));
        clock += 1;
        QCOMPARE(server.login(QStringLiteral("alice"), QStringLiteral("guess")), Wrong);
        QCOMPARE(server.login(QStringLiteral("alice"), Pass), waitText(2));
        clock += 2;
        // A success clears the count: three failures go free again. A password verified before is
        // taken at once; every command carries the password, and any other is held back the same way.
        QCOMPARE(server.login(QStringLiteral("alice"), Pass), QStringLiteral("ok"));
        for (int i = 0; i < 3; ++i) QCOMPARE(server.login(QStringLiteral("alice"), QStringLiteral("guess")), Wrong);
        QCOMPARE(server.login(QStringLiteral("alice"), Pass), QStringLiteral("ok"));
        QCOMPARE(server.call(cmGetBasicInfo, QStringLiteral("alice"), QStringLiteral("guess")).value("returnmsg", ""),
                 waitText(1).toStdString());
        QCOMPARE(server.call(cmGetBasicInfo, QStringLiteral("alice"), Pass).value("returncode", 0), 1);
        // Counts an hour old are forgotten.
        clock += 3601;
        QCOMPARE(server.login(QStringLiteral("alice"), QStringLiteral("guess")), Wrong);
        QCOMPARE(server.login(QStringLiteral("alice"), Pass), QStringLiteral("ok"));
    }

    void aWrongPasswordCountsOnceOnTheHallsCachedPath() {
        Process server(freshDatabase(), &clock);
        server.signUp(QStringLiteral("henry"));
        QCOMPARE(server.hallPage(QStringLiteral("henry"), Pass), QStringLiteral("ok")); // the page is cached now
        for (int i = 0; i < 3; ++i) QCOMPARE(server.hallPage(QStringLiteral("henry"), QStringLiteral("guess")), Wrong);
        QCOMPARE(server.hallPage(QStringLiteral("henry"), Pass), QStringLiteral("ok"));
    }

    void oneAddressGuessingManyNamesSlowsDown() {
        Process server(freshDatabase(), &clock);
        server.signUp(QStringLiteral("bob"));
        // Ten names, one guess each: each name is below its own limit, the address reaches its own.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(server.login(QStringLiteral("user%1").arg(i), QStringLiteral("guess"), "10.6.6.6"), Wrong);
        QCOMPARE(server.login(QStringLiteral("user10"), QStringLiteral("guess"), "10.6.6.6"), waitText(1));
        QCOMPARE(server.login(QStringLiteral("bob"), Pass, "10.6.6.6"), waitText(1));
        // Bob from his own address is not held back.
        QCOMPARE(server.login(QStringLiteral("bob"), Pass, "10.7.7.7"), QStringLiteral("ok"));
    }

    // Someone guesses at a name from many addresses until its wait is long. The session that already
    // holds the verified password goes on working, and the owner signs in from an address the name has
    // signed in from before, even on a process that has not seen the password yet; from an address new
    // to the name, the owner waits as a guesser does.
    void guessesAtANameDoNotShutOutItsOwner() {
        const QString path = freshDatabase();
        Process server(path, &clock);
        Process other(path, &clock);
        server.signUp(QStringLiteral("alice"));
        QCOMPARE(server.login(QStringLiteral("alice"), Pass, "10.0.0.1"), QStringLiteral("ok"));
        int refused = 0;
        for (int i = 0; i < 64; ++i) {
            const std::string from = "10.6.6." + std::to_string(i % 16);
            if (other.login(QStringLiteral("alice"), QStringLiteral("guess%1").arg(i), from) != Wrong) ++refused;
            clock += 2;
        }
        QVERIFY2(refused > 32, qPrintable(QString::number(refused))); // most guesses waited
        const QString stillWaiting = other.login(QStringLiteral("alice"), Pass, "10.9.9.9");
        QVERIFY2(stillWaiting.startsWith(QStringLiteral("密码错误次数过多")), qPrintable(stillWaiting));

        QCOMPARE(server.call(cmGetBasicInfo, QStringLiteral("alice"), Pass, {}, "10.0.0.1").value("returncode", 0), 1);
        QCOMPARE(server.call(cmGetBasicInfo, QStringLiteral("alice"), Pass, {}, "10.9.9.9").value("returncode", 0), 1);
        QCOMPARE(other.login(QStringLiteral("alice"), Pass, "10.0.0.1"), QStringLiteral("ok"));
        // A wrong password from the known address still counts (there, for that name and address).
        for (int i = 0; i < 3; ++i)
            QCOMPARE(other.login(QStringLiteral("alice"), QStringLiteral("typo"), "10.0.0.1"), Wrong);
        QCOMPARE(other.login(QStringLiteral("alice"), QStringLiteral("typo"), "10.0.0.1"), waitText(1));
    }

    // One address guesses at many names and signs into its own account now and then: the address's
    // count is not reset by that success, so guessing stays slowed down.
    void aSuccessDoesNotResetTheAddressCount() {
        Process server(freshDatabase(), &clock);
        server.signUp(QStringLiteral("mallory"));
        QCOMPARE(server.login(QStringLiteral("mallory"), Pass, "10.6.6.6"), QStringLiteral("ok"));
        const std::uint64_t before = PasswordIterationsRun();
        int checked = 0;
        for (int i = 0; i < 60; ++i) {
            if (server.login(QStringLiteral("victim%1").arg(i), QStringLiteral("guess"), "10.6.6.6") == Wrong)
                ++checked;
            if (i % 9 == 8) QCOMPARE(server.login(QStringLiteral("mallory"), Pass, "10.6.6.6"), QStringLiteral("ok"));
        }
        QCOMPARE(checked, SignInThrottle::AddressPolicy.freeFailures);
        QCOMPARE(PasswordIterationsRun() - before, std::uint64_t(checked) * std::uint64_t(CurrentPasswordIterations()));
    }

    // Guesses that arrive together are counted before any of them is checked: no more run than the
    // name lets go free, however many come at once.
    void simultaneousGuessesAreCountedBeforeTheyRun() {
        Process server(freshDatabase(), &clock);
        server.signUp(QStringLiteral("alice"));
        constexpr int Guesses = 32;
        std::latch start(Guesses);
        std::vector<QString> answers(Guesses);
        std::vector<std::thread> threads;
        const std::uint64_t before = PasswordIterationsRun();
        for (int i = 0; i < Guesses; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                answers[std::size_t(i)] = server.login(QStringLiteral("alice"), QStringLiteral("guess%1").arg(i),
                                                       "10.1.0." + std::to_string(i));
            });
        for (std::thread& thread : threads) thread.join();
        const auto checked = std::count(answers.begin(), answers.end(), Wrong);
        QCOMPARE(int(checked), SignInThrottle::NamePolicy.freeFailures);
        QCOMPARE(PasswordIterationsRun() - before, std::uint64_t(checked) * std::uint64_t(CurrentPasswordIterations()));
        for (const QString& answer : answers)
            QVERIFY2(answer == Wrong || answer.startsWith(QStringLiteral("密码错误次数过多")), qPrintable(answer));
    }

    // Sign-up hashes the password whether or not the name is taken, so the answer's time does not tell
    // which names exist; one address signs up only so many accounts before it must wait.
    void signUpsCostAlikeAndAreThrottledPerAddress() {
        Process server(freshDatabase(), &clock);
        std::uint64_t before = PasswordIterationsRun();
        QCOMPARE(server.trySignUp(QStringLiteral("taken"), "10.3.0.1"), QStringLiteral("注册成功"));
        const std::uint64_t fresh = PasswordIterationsRun() - before;
        before = PasswordIterationsRun();
        QCOMPARE(server.trySignUp(QStringLiteral("taken"), "10.3.0.2"), QStringLiteral("用户名已存在"));
        QCOMPARE(PasswordIterationsRun() - before, fresh);
        QCOMPARE(fresh, std::uint64_t(CurrentPasswordIterations()));

        const int free = SignInThrottle::SignUpPolicy.freeFailures;
        for (int i = 0; i < free; ++i)
            QCOMPARE(server.trySignUp(QStringLiteral("flood%1").arg(i), "10.4.4.4"), QStringLiteral("注册成功"));
        before = PasswordIterationsRun();
        QCOMPARE(server.trySignUp(QStringLiteral("flood-more"), "10.4.4.4"),
                 QStringLiteral("注册过于频繁，请1秒后再试"));
        QCOMPARE(PasswordIterationsRun(), before); // refused before any hashing
        QCOMPARE(server.trySignUp(QStringLiteral("elsewhere"), "10.4.4.5"), QStringLiteral("注册成功"));
        clock += 1;
        QCOMPARE(server.trySignUp(QStringLiteral("flood-more"), "10.4.4.4"), QStringLiteral("注册成功"));
    }

    // The cache of verified passwords is bounded: when it is full, the entry used least recently goes,
    // and a password in use stays verified however many others come and go.
    void verifiedPasswordsAreEvictedLeastRecentlyUsedFirst() {
        CredentialCache cache;
        const QString hash = QStringLiteral("h");
        auto name = [](int user) { return QStringLiteral("user%1").arg(user); };
        cache.remember(name(1), Pass, 1, hash);
        cache.remember(name(2), Pass, 2, hash);
        for (int user = 3; user < 3 + 20000; ++user) {
            cache.remember(name(user), Pass, user, hash);
            if (user % 500 == 0) QVERIFY(cache.isKnown(name(1), Pass, 1, hash)); // user 1 keeps signing in
        }
        QCOMPARE(cache.size(), CredentialCache::DefaultCapacity);
        QVERIFY(cache.isKnown(name(1), Pass, 1, hash));
        QVERIFY(!cache.isKnown(name(2), Pass, 2, hash));
        QVERIFY(cache.isKnown(name(3 + 19999), Pass, 3 + 19999, hash));
    }

    void countsAreSharedBetweenProcesses() {
        const QString path = freshDatabase();
        Process first(path, &clock);
        Process second(path, &clock);
        first.signUp(QStringLiteral("carol"));
        for (int i = 0; i < 2; ++i) QCOMPARE(first.login(QStringLiteral("carol"), QStringLiteral("guess")), Wrong);
        QCOMPARE(second.login(QStringLiteral("carol"), QStringLiteral("guess")), Wrong);
        QCOMPARE(first.login(QStringLiteral("carol"), Pass), waitText(1));
        QCOMPARE(second.login(QStringLiteral("carol"), Pass), waitText(1));
        clock += 1;
        // A success in one process clears what the other counted.
        QCOMPARE(second.login(QStringLiteral("carol"), Pass), QStringLiteral("ok"));
        for (int i = 0; i < 2; ++i) QCOMPARE(first.login(QStringLiteral("carol"), QStringLiteral("guess")), Wrong);
        QCOMPARE(first.login(QStringLiteral("carol"), Pass), QStringLiteral("ok"));
    }

    void unknownNameCostsWhatAKnownOneCosts() {
        Process server(freshDatabase(), &clock);
        server.signUp(QStringLiteral("dave"));
        std::uint64_t before = PasswordIterationsRun();
        QCOMPARE(server.login(QStringLiteral("dave"), QStringLiteral("guess")), Wrong);
        const std::uint64_t known = PasswordIterationsRun() - before;
        before = PasswordIterationsRun();
        QCOMPARE(server.login(QStringLiteral("nobody-here"), QStringLiteral("guess")), Wrong);
        const std::uint64_t unknown = PasswordIterationsRun() - before;
        QCOMPARE(known, std::uint64_t(CurrentPasswordIterations()));
        QCOMPARE(unknown, known);
        // A verified password is checked again only from the cache.
        QCOMPARE(server.login(QStringLiteral("dave"), Pass), QStringLiteral("ok"));
        before = PasswordIterationsRun();
        QCOMPARE(server.login(QStringLiteral("dave"), Pass), QStringLiteral("ok"));
        QCOMPARE(PasswordIterationsRun(), before);
    }

    void olderHashesAreUpgradedAtTheNextSuccess() {
        Process server(freshDatabase(), &clock);
        server.signUp(QStringLiteral("erin"));
        // A hash as older servers stored it: bare hex, made with 20,000 iterations.
        SetPasswordIterationsForTesting(LegacyPasswordIterations);
        const PasswordRecord legacy = HashNewPassword(Pass);
        const QString bare = legacy.hash.section(u':', 2);
        QCOMPARE(bare.size(), 64);
        {
            ConnectionLease lease = server.db->acquire();
            Statement stmt = lease->prepare("UPDATE users SET passsalt = ?, passhash = ? WHERE username = 'erin'");
            stmt.bind(1, legacy.salt).bind(2, bare).exec();
        }
        SetPasswordIterationsForTesting(30000);
        QCOMPARE(server.login(QStringLiteral("erin"), QStringLiteral("guess")), Wrong);
        QCOMPARE(server.storedHash(QStringLiteral("erin")), bare);
        const std::uint64_t before = PasswordIterationsRun();
        QCOMPARE(server.login(QStringLiteral("erin"), Pass), QStringLiteral("ok"));
        // Checked at the old strength, stored anew at today's.
        QCOMPARE(PasswordIterationsRun() - before, std::uint64_t(LegacyPasswordIterations + 30000));
        QVERIFY2(server.storedHash(QStringLiteral("erin")).startsWith(QLatin1String("pbkdf2-sha256:30000:")),
                 qPrintable(server.storedHash(QStringLiteral("erin"))));
        // The new hash holds the same password, and a fresh process (no cache) checks it.
        Process restarted(server.db->location(), &clock);
        QCOMPARE(restarted.login(QStringLiteral("erin"), Pass), QStringLiteral("ok"));
        QCOMPARE(restarted.login(QStringLiteral("erin"), QStringLiteral("guess")), Wrong);
    }

    void aPasswordChangedByAnotherProcessIsNeverAcceptedAgain() {
        const QString path = freshDatabase();
        Process first(path, &clock);
        Process second(path, &clock);
        first.signUp(QStringLiteral("frank"));
        QCOMPARE(first.login(QStringLiteral("frank"), Pass), QStringLiteral("ok")); // now in first's cache
        QCOMPARE(second.call(cmModifyPassword, QStringLiteral("frank"), Pass, {QStringLiteral("newpass1")})
                     .value("returncode", 0),
                 1);
        QCOMPARE(first.login(QStringLiteral("frank"), Pass), Wrong);
        QCOMPARE(first.login(QStringLiteral("frank"), QStringLiteral("newpass1")), QStringLiteral("ok"));
    }

    // The real strength, once: 600,000 iterations for a new hash, for a check, and for an unknown name.
    void todaysIterationCount() {
        SetPasswordIterationsForTesting(PasswordIterations);
        Process server(freshDatabase(), &clock);
        server.signUp(QStringLiteral("grace"));
        QVERIFY(server.storedHash(QStringLiteral("grace")).startsWith(QLatin1String("pbkdf2-sha256:600000:")));
        std::uint64_t before = PasswordIterationsRun();
        QCOMPARE(server.login(QStringLiteral("grace"), QStringLiteral("guess")), Wrong);
        QCOMPARE(PasswordIterationsRun() - before, std::uint64_t(600000));
        before = PasswordIterationsRun();
        QCOMPARE(server.login(QStringLiteral("nobody"), QStringLiteral("guess")), Wrong);
        QCOMPARE(PasswordIterationsRun() - before, std::uint64_t(600000));
        QCOMPARE(server.login(QStringLiteral("grace"), Pass), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(TestSignIn)
#include "test_signin.moc"
