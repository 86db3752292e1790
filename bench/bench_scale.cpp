// The server on a large database, run by hand (seeding a million tasks is no test):
//   bench_scale [--engine sqlite|postgresql|both] [--tasks N] [--users N] [--requests N] [--threads N]
// Seeds a fresh database of each engine (SQLite in a temporary folder, PostgreSQL in a private cluster
// with fsync on) with N users (default 100,000) and N tasks (default 1,000,000: 2 % open, 4 % running in
// the four running states, the rest complete), each task with its operation-log entries (published,
// taken) and trade-log entries (the publisher's freeze, the handler's payout when complete). Then prints
// the query plan of each statement below and serves, in this process (PlatformService behind the HTTP
// server on a loopback port, the hall's page cache off so that every page is read from the database),
// `requests` requests of each kind from `threads` client threads on kept-alive connections:
//   - a hall page: a page from 1 to 50 of a category from 0 to 4 (cmGetTaskCenterList);
//   - a task search by task number (cmSearchTaskCenter);
//   - the first page of a user's published tasks (cmGetPublishedTaskList);
//   - the first page of a user's trade log (cmGetTradeLogList);
// users and task numbers drawn at random (a fixed seed), and prints p50, p90, p99 and the largest
// latency of each. Passwords are stored with 1,000 iterations and every user is signed in once before
// the measuring (the cache of verified passwords is what a running server has).
#include "remote/uCipher.h"
#include "remote/uCommaText.h"
#include "remote/uCommandCatalogue.h"
#include "remote/uReply.h"
#include "server/PasswordHash.h"
#include "server/PlatformHttpServer.h"
#include "server/PlatformService.h"
#include "server/ServerDb.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WireClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sizes {
    int users = 100000;
    int tasks = 1000000;
    int requests = 4000;
    int threads = 4;
};

// "SELECT ... FROM a sequence 1..n" for each engine: the numbers n of the generated rows.
std::string numbers(DbEngine engine, int count) {
    if (engine == DbEngine::Postgres)
        return "SELECT n FROM generate_series(1::bigint, " + std::to_string(count) + ") AS g(n)";
    return "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " + std::to_string(count) +
           ") SELECT n FROM s";
}

std::string padded(DbEngine engine, const char* expression) {
    return engine == DbEngine::Postgres ? "lpad((" + std::string(expression) + ")::text, 7, '0')"
                                        : "printf('%07d', " + std::string(expression) + ")";
}

// The rows described above, in one transaction per table.
void seed(ServerDb& pool, const Sizes& sizes) {
    ConnectionLease lease = pool.acquire();
    DbConnection& db = *lease;
    const DbEngine engine = db.engine();
    const PasswordRecord password = HashNewPassword(QStringLiteral("bench123"));
    const std::string users = std::to_string(sizes.users);
    // The publisher of task n, and its handler (another user) once taken.
    const std::string publisher = "(1 + (n * 7919) % " + users + ")";
    const std::string handler = "(1 + (n * 7919 + 1 + (n * 104729) % (" + users + " - 1)) % " + users + ")";
    // 0..1 open, 2..5 the running states 1..4, the rest complete.
    const std::string status = "(CASE WHEN n % 100 < 2 THEN 0 WHEN n % 100 < 6 THEN n % 100 - 1 ELSE 5 END)";
    auto run = [&](const std::string& sql) {
        QElapsedTimer timer;
        timer.start();
        db.begin(true);
        db.exec(sql.c_str());
        db.commit();
        std::printf("  %.1f s: %.70s...\n", double(timer.elapsed()) / 1000, sql.c_str());
        std::fflush(stdout);
    };
    run("INSERT INTO users(id, username, passsalt, passhash, qq, shopkeeperusername, taobaoxiaohao, balance, "
        "registertime) SELECT n, 'u' || " +
        padded(engine, "n") + ", '" + password.salt.toStdString() + "', '" + password.hash.toStdString() +
        "', '10000', 'shop', 'buyer', 100000, '2026-01-01 00:00:00' FROM (" + numbers(engine, sizes.users) + ") s");
    run("INSERT INTO tasks(id, taskid, publishtime, publishuserid, publishtaobaoxiaohao, taskmoney, shopkeeperusername,"
        " goodskeyword, replymsg, detailrequirement, \"interval\", handleuserid, handletime, status) SELECT n, '2026' || " +
        padded(engine, "n") + ", '2026-01-01 00:00:00', " + publisher +
        ", 'buyer', 100 + n % 10000, 'shop', 'keyword', 'reply', 'requirement', n % 4, CASE WHEN " + status +
        " = 0 THEN 0 ELSE " + handler + " END, CASE WHEN " + status +
        " = 0 THEN NULL ELSE '2026-01-01 00:01:00' END, " + status + " FROM (" + numbers(engine, sizes.tasks) + ") s");
    run("INSERT INTO optlog(userid, taskid, opttype, action, marks, addtime) SELECT " + publisher + ", '2026' || " +
        padded(engine, "n") + ", 0, 'publish', '', '2026-01-01 00:00:00' FROM (" + numbers(engine, sizes.tasks) +
        ") s UNION ALL SELECT " + handler + ", '2026' || " + padded(engine, "n") +
        ", 1, 'take', '', "
        "'2026-01-01 00:01:00' FROM (" +
        numbers(engine, sizes.tasks) + ") s WHERE n % 100 >= 2");
    run("INSERT INTO tradelog(userid, taskid, msg, moneytype, inmoney, outmoney, currentmoney, addtime, account) "
        "SELECT " +
        publisher + ", '2026' || " + padded(engine, "n") +
        ", 'freeze', 1, 0, 100 + n % 10000, 0, "
        "'2026-01-01 00:00:00', 0 FROM (" +
        numbers(engine, sizes.tasks) + ") s UNION ALL SELECT " + handler + ", '2026' || " + padded(engine, "n") +
        ", 'payout', 0, 100 + n % 10000, 0, 0, '2026-01-02 00:00:00', 0 "
        "FROM (" +
        numbers(engine, sizes.tasks) + ") s WHERE n % 100 >= 6");
    if (engine == DbEngine::Postgres) {
        for (const char* table : {"users", "tasks"})
            db.exec((std::string("SELECT setval(pg_get_serial_sequence('") + table + "', 'id'), MAX(id)) FROM " + table)
                        .c_str());
        db.exec("VACUUM ANALYZE");
    }
}

// The statements the four requests run (TaskCommands.cpp, AccountCommands.cpp), with values.
struct Query {
    const char* name;
    std::string sql;
    std::vector<std::int64_t> values;
};

void printPlans(ServerDb& pool, DbEngine engine) {
    const std::string task =
        "SELECT t.id, t.taskid, p.username, h.username FROM tasks t JOIN users p ON p.id = t.publishuserid "
        "LEFT JOIN users h ON h.id = t.handleuserid ";
    const std::vector<Query> queries = {
        {"hall: open tasks, count", "SELECT COUNT(*) FROM tasks WHERE status = ?1", {0}},
        {"hall: running tasks, count", "SELECT COUNT(*) FROM tasks WHERE status BETWEEN ?1 AND ?2", {1, 4}},
        {"hall: open tasks of a category, page 3",
         task + "WHERE t.status = ?1 AND t.\"interval\" = ?2 ORDER BY t.id DESC LIMIT ?3 OFFSET ?4",
         {0, 2, 20, 40}},
        {"hall: running tasks, a page past the open ones",
         task +
             "WHERE t.id IN (SELECT id FROM (SELECT id FROM (SELECT id FROM tasks WHERE status = ?1 ORDER BY id DESC "
             "LIMIT ?5) AS s1 UNION ALL SELECT id FROM (SELECT id FROM tasks WHERE status = ?2 ORDER BY id DESC "
             "LIMIT ?5) AS s2 UNION ALL SELECT id FROM (SELECT id FROM tasks WHERE status = ?3 ORDER BY id DESC "
             "LIMIT ?5) AS s3 UNION ALL SELECT id FROM (SELECT id FROM tasks WHERE status = ?4 ORDER BY id DESC "
             "LIMIT ?5) AS s4) AS running ORDER BY id DESC LIMIT ?6 OFFSET ?7) ORDER BY t.id DESC",
         {1, 2, 3, 4, 120, 20, 100}},
        {"task search", task + "WHERE t.taskid = ?1", {}},
        {"published tasks, count", "SELECT COUNT(*) FROM tasks WHERE publishuserid = ?1", {4242}},
        {"published tasks, page 1",
         task + "WHERE t.publishuserid = ?1 ORDER BY t.id DESC LIMIT ?2 OFFSET ?3",
         {4242, 20, 0}},
        {"trade log, page 1",
         "SELECT id, msg FROM tradelog WHERE userid = ?1 ORDER BY id DESC LIMIT ?2 OFFSET ?3",
         {4242, 20, 0}},
    };
    ConnectionLease db = pool.acquire();
    for (const Query& query : queries) {
        std::printf("\n%s:\n", query.name);
        Statement plan = db->prepare((engine == DbEngine::Postgres ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + query.sql);
        int index = 1;
        if (query.values.empty()) plan.bind(index++, QStringLiteral("20260424242"));
        for (const std::int64_t value : query.values) plan.bind(index++, value);
        while (plan.step()) std::printf("  %s\n", qPrintable(plan.text(engine == DbEngine::Postgres ? 0 : 3)));
    }
    std::printf("\n");
}

QByteArray body(TCommand command, const QString& user, const std::vector<CommandValue>& values) {
    return "head=" +
           EncipherToHex(CommaText(WireClient::headLines(command, user, QStringLiteral("bench123"))), ChannelKey)
               .toLatin1() +
           "&data=" + EncipherToHex(CommaText(BuildDataList(command, values)), ChannelKey).toLatin1();
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct Result {
    std::vector<double> ms;
    int failures = 0;
    double percentile(double q) const { return ms.empty() ? 0 : ms[std::size_t(q * double(ms.size() - 1))]; }
};

// `requests` requests made by `make` (given a random source), from `threads` threads.
Result measure(const std::string& url, const Sizes& sizes, const std::function<QByteArray(std::mt19937&)>& make) {
    std::vector<std::vector<double>> latencies(std::size_t(sizes.threads));
    std::vector<int> failures(std::size_t(sizes.threads), 0);
    std::vector<std::thread> clients;
    clients.reserve(std::size_t(sizes.threads));
    for (int t = 0; t < sizes.threads; ++t)
        clients.emplace_back([&, t] {
            std::mt19937 random(unsigned(1000 + t));
            CURL* curl = curl_easy_init();
            std::string reply;
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
            for (int i = 0; i < sizes.requests / sizes.threads; ++i) {
                const QByteArray request = make(random);
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.constData());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request.size()));
                reply.clear();
                const auto begin = Clock::now();
                const CURLcode rc = curl_easy_perform(curl);
                latencies[std::size_t(t)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                if (rc != CURLE_OK || ReplyReturnCode(ParseReply(QByteArray::fromStdString(reply))) != 1)
                    ++failures[std::size_t(t)];
            }
            curl_easy_cleanup(curl);
        });
    for (std::thread& client : clients) client.join();
    Result result;
    for (std::size_t t = 0; t < latencies.size(); ++t) {
        result.ms.insert(result.ms.end(), latencies[t].begin(), latencies[t].end());
        result.failures += failures[t];
    }
    std::sort(result.ms.begin(), result.ms.end());
    return result;
}

void benchmark(const char* name, const std::shared_ptr<TestDatabase>& database, const Sizes& sizes) {
    std::printf("== %s: %d users, %d tasks\n", name, sizes.users, sizes.tasks);
    QElapsedTimer timer;
    timer.start();
    ServerDb pool(database->location(), ServerDb::Open::Migrate, 8);
    seed(pool, sizes);
    std::printf("seeded in %.1f s\n", double(timer.elapsed()) / 1000);
    printPlans(pool, database->engine());

    PlatformService service(pool);
    service.setHallCacheEnabled(false);
    HttpServerOptions options;
    options.maxConnectionsPerAddress = 0;
    PlatformHttpServer http(service, options);
    const int port = http.bind(QStringLiteral("127.0.0.1"), 0);
    std::thread serving([&] { http.listen(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/rest";

    // The users the requests come from (every 97th), each signed in once.
    std::vector<QString> users;
    for (int u = 1; u <= sizes.users; u += 97) users.push_back(QStringLiteral("u%1").arg(u, 7, 10, QLatin1Char('0')));
    Sizes warm = sizes;
    warm.requests = int(users.size());
    warm.threads = 1;
    std::size_t next = 0;
    measure(url, warm, [&](std::mt19937&) { return body(cmLogin, users.at(next++ % users.size()), {}); });

    auto someUser = [&](std::mt19937& random) { return users.at(random() % users.size()); };
    struct Kind {
        const char* name;
        std::function<QByteArray(std::mt19937&)> make;
    };
    const Kind kinds[] = {
        {"hall page (pages 1-50, categories 0-4)",
         [&](std::mt19937& random) {
             return body(cmGetTaskCenterList, someUser(random), {int(1 + random() % 50), int(random() % 5)});
         }},
        {"task search",
         [&](std::mt19937& random) {
             const QString taskid =
                 QStringLiteral("2026%1").arg(int(1 + random() % unsigned(sizes.tasks)), 7, 10, QLatin1Char('0'));
             return body(cmSearchTaskCenter, someUser(random), {taskid});
         }},
        {"published tasks, page 1",
         [&](std::mt19937& random) { return body(cmGetPublishedTaskList, someUser(random), {1}); }},
        {"trade log, page 1", [&](std::mt19937& random) { return body(cmGetTradeLogList, someUser(random), {1}); }},
    };
    std::printf("| request | requests | p50 | p90 | p99 | max | failed |\n|---|---|---|---|---|---|---|\n");
    for (const Kind& kind : kinds) {
        const Result result = measure(url, sizes, kind.make);
        std::printf("| %s | %zu | %.2f ms | %.2f ms | %.2f ms | %.2f ms | %d |\n", kind.name, result.ms.size(),
                    result.percentile(0.5), result.percentile(0.9), result.percentile(0.99),
                    result.ms.empty() ? 0 : result.ms.back(), result.failures);
        std::fflush(stdout);
    }
    http.stop();
    serving.join();
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Sizes sizes;
    QString engine = QStringLiteral("both");
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--engine") && more)
            engine = QString::fromLatin1(argv[++i]);
        else if (!std::strcmp(argv[i], "--tasks") && more)
            sizes.tasks = std::clamp(std::atoi(argv[++i]), 1000, 10000000);
        else if (!std::strcmp(argv[i], "--users") && more)
            sizes.users = std::clamp(std::atoi(argv[++i]), 100, 1000000);
        else if (!std::strcmp(argv[i], "--requests") && more)
            sizes.requests = std::clamp(std::atoi(argv[++i]), 10, 1000000);
        else if (!std::strcmp(argv[i], "--threads") && more)
            sizes.threads = std::clamp(std::atoi(argv[++i]), 1, 64);
        else {
            std::fprintf(stderr, "usage: bench_scale [--engine sqlite|postgresql|both] [--tasks N] [--users N] "
                                 "[--requests N] [--threads N]\n");
            return 2;
        }
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    SetPasswordIterationsForTesting(1000);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    if (engine == QLatin1String("sqlite") || engine == QLatin1String("both"))
        benchmark("SQLite", std::make_shared<TestDatabase>(DbEngine::Sqlite), sizes);
    if (engine == QLatin1String("postgresql") || engine == QLatin1String("both")) {
        PostgresCluster cluster(PostgresCluster::Options{true});
        if (!cluster.start()) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(cluster.errorText()));
            return 1;
        }
        benchmark("PostgreSQL", std::make_shared<TestDatabase>(cluster), sizes);
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
