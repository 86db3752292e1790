// The server as an operator runs it: a database of a newer schema is refused at start-up, `migrate`
// applies the schema on its own and `--no-migrate` runs on it with a role that may not create
// anything, several processes seeding the demo data at once all come up with the data seeded once,
// `admin` never creates a database, and each process opens no more database connections than it may.
#include "ServerTestKit.h"
#include "server/PostgresConnection.h"
#include "server/SchemaMigrations.h"
#include "server/SqliteConnection.h"
#include "tests/support/PostgresCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <thread>

using namespace kit;

namespace {

std::unique_ptr<DbConnection> openDatabase(const QString& location) {
    if (ServerDb::isPostgresLocation(location)) return std::make_unique<PostgresConnection>(location);
    return std::make_unique<SqliteConnection>(location, true);
}

// `quorvane-server args...`: exit code and what it printed.
int runServerCommand(const QStringList& args, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ServerProcess::binaryPath(), args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        *output = QStringLiteral("did not finish");
        return -1;
    }
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestOperations : public QObject {
    Q_OBJECT

private slots:
    void aNewerSchemaIsRefusedAtStartUp() {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        server.stop();
        openDatabase(server.database())
            ->exec("INSERT INTO schemamigrations(version, name, appliedat) VALUES (99, 'from a later release', "
                   "'2030-01-01 00:00:00')");
        QVERIFY(!server.start());
        QVERIFY2(server.errorText().contains(QLatin1String("schema is version 99, newer than this program knows")),
                 qPrintable(server.errorText()));
        QCOMPARE(SchemaVersion(*openDatabase(server.database())), 99); // nothing was changed
    }

    // The schema is applied by `migrate` (as the database's owner); the server then runs as a role that
    // may read and write rows but not create anything, which a start that migrates cannot.
    void migrateOnItsOwnThenRunWithoutMigrating() {
        const auto database = std::make_shared<TestDatabase>();
        QString output;
        QCOMPARE(runServerCommand({QStringLiteral("migrate"), QStringLiteral("--db"), database->location()}, &output),
                 0);
        QCOMPARE(output.trimmed(), QStringLiteral("schema at version %1").arg(LatestSchemaVersion()));
        ServerProcess server(database);
        if (database->engine() == DbEngine::Postgres) {
            // A role of its own, with rights on the rows only (PostgreSQL 15 lets nobody else create in public).
            const QString role = QStringLiteral("rowsonly_") + QUrl(database->location()).path().mid(1);
            const std::unique_ptr<DbConnection> owner = openDatabase(database->location());
            for (const QString& sql :
                 {QStringLiteral("CREATE ROLE %1 LOGIN"), QStringLiteral("GRANT USAGE ON SCHEMA public TO %1"),
                  QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1"),
                  QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1")})
                owner->exec(sql.arg(role).toUtf8().constData());
            QString limited = database->location();
            limited.replace(QStringLiteral("user=quorvane"), QStringLiteral("user=") + role);
            server.setExtraArguments({QStringLiteral("--db"), limited});
            QVERIFY(!server.start()); // a start that migrates needs the right to create
            QVERIFY2(server.errorText().contains(QLatin1String("permission denied")), qPrintable(server.errorText()));
            server.setExtraArguments({QStringLiteral("--db"), limited, QStringLiteral("--no-migrate")});
        } else {
            server.setExtraArguments({QStringLiteral("--no-migrate")});
        }
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const WireClient client(server.port());
        fundedUser(server, client, QStringLiteral("olga"), 10);
        QCOMPARE(publish(client, QStringLiteral("olga"), QStringLiteral("2.50")).isEmpty(), false);
        QCOMPARE(balance(client, QStringLiteral("olga")), 7.5);
    }

    // --no-migrate and admin use a database as it is: a mistyped path is an error, never a new file.
    void noMigrateAndAdminNeverCreateADatabase() {
        if (TestDatabase::engineUnderTest() == DbEngine::Postgres) QSKIP("a SQLite file is what gets created");
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("mistyped.sqlite"));
        QString output;
        QVERIFY(runServerCommand(
                    {QStringLiteral("admin"), QStringLiteral("--db"), missing, QStringLiteral("list-requests")},
                    &output) != 0);
        QVERIFY2(!QFile::exists(missing), qPrintable(output));
        QVERIFY(runServerCommand({QStringLiteral("--db"), missing, QStringLiteral("--no-migrate"),
                                  QStringLiteral("--port"), QStringLiteral("0")},
                                 &output) != 0);
        QVERIFY2(!QFile::exists(missing), qPrintable(output));
        // A database the server has not migrated yet is refused too, with what to do about it.
        { SqliteConnection empty(missing, false); }
        QVERIFY(runServerCommand(
                    {QStringLiteral("admin"), QStringLiteral("--db"), missing, QStringLiteral("list-requests")},
                    &output) != 0);
        QVERIFY2(output.contains(QLatin1String("quorvane-server migrate")), qPrintable(output));
    }

    // Several processes started with --seed-demo at once on one new database: all of them serve, and
    // the demo data is there once.
    void seedingTheDemoDataFromSeveralProcessesAtOnce() {
        const TestDatabase database;
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < 3; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(ServerProcess::binaryPath(),
                                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                                     database.location(), QStringLiteral("--seed-demo"),
                                     QStringLiteral("--test-password-iterations"), QStringLiteral("1000"),
                                     QStringLiteral("--log"), dir.filePath(QStringLiteral("server%1.log").arg(i))});
        }
        static const QRegularExpression listening(QStringLiteral(R"(listening on [^\s:]+:(\d+))"));
        QStringList failures;
        std::vector<int> ports;
        for (auto& process : processes) {
            QByteArray seen;
            while (!listening.match(QString::fromUtf8(seen)).hasMatch() && process->waitForReadyRead(30000))
                seen += process->readAllStandardOutput();
            const QRegularExpressionMatch m = listening.match(QString::fromUtf8(seen));
            if (m.hasMatch())
                ports.push_back(m.captured(1).toInt());
            else
                failures << QString::fromUtf8(seen + process->readAllStandardError());
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        for (const int port : ports)
            QCOMPARE(code(WireClient(port).call(cmLogin, QStringLiteral("demo1"), QStringLiteral("demo123"))), 1);
        for (auto& process : processes) {
            process->terminate();
            QVERIFY(process->waitForFinished(15000));
        }
        const std::unique_ptr<DbConnection> db = openDatabase(database.location());
        Statement users = db->prepare("SELECT COUNT(*), COUNT(DISTINCT username) FROM users");
        QVERIFY(users.step());
        QCOMPARE(users.integer(0), 3);
        QCOMPARE(users.integer(1), 3);
    }

    // A process opens at most as many database connections as it is given; a request beyond them
    // waits for one to be given back.
    void databaseConnectionsAreBounded() {
        const TestDatabase database;
        ServerDb pool(database.location(), ServerDb::Open::Migrate, 2);
        std::unique_ptr<ConnectionLease> first(new ConnectionLease(pool.acquire()));
        const std::unique_ptr<ConnectionLease> second(new ConnectionLease(pool.acquire()));
        std::atomic<bool> third{false};
        std::thread waiting([&] {
            ConnectionLease lease = pool.acquire();
            third = true;
        });
        QTest::qWait(200);
        QVERIFY(!third);
        QCOMPARE(pool.openConnections(), 2);
        first.reset();
        waiting.join();
        QVERIFY(third);
        QCOMPARE(pool.openConnections(), 2);
    }
};

QTEST_GUILESS_MAIN(TestOperations)
#include "test_operations.moc"
