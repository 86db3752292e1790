// quorvane-server: the local platform server.
//   quorvane-server [--address A] [--port P] [--db PATH|URI] [--log FILE] [--seed-demo] ...
//   quorvane-server migrate --db PATH|URI
//   quorvane-server admin --db PATH|URI review-recharge|review-withdraw|advance-clock|list-requests ...
#include "server/DemoSeed.h"
#include "server/PlatformHttpServer.h"
#include "server/PlatformService.h"
#include "server/RequestLog.h"
#include "server/SchemaMigrations.h"
#include "server/ServerAdmin.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

namespace {

const char* const Usage =
    "usage: quorvane-server [--address ADDRESS] [--port PORT] [--db PATH|URI] [--log FILE] [--seed-demo]\n"
    "                       [--no-migrate] [--db-connections N] [--header-timeout S] [--body-timeout S]\n"
    "                       [--send-timeout S] [--idle-timeout S] [--stop-timeout S] [--max-connections N]\n"
    "                       [--max-connections-per-address N] [--workers N] [--hash-workers N]\n"
    "                       [--trust-proxy-header]\n"
    "       quorvane-server migrate --db PATH|URI           apply the schema migrations, then exit\n"
    "       quorvane-server admin --db PATH|URI ACTION ...   (quorvane-server admin for the actions)\n"
    "  --address   address to listen on (default 127.0.0.1)\n"
    "  --port      port to listen on (default 10086; 0 picks a free port)\n"
    "  --db        SQLite database file, created on first start (default quorvane-server.sqlite), or a\n"
    "              PostgreSQL database as postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME (for a Unix\n"
    "              socket: postgresql:///DBNAME?host=/run/postgresql); the schema is brought up to date\n"
    "  --no-migrate  use the database as it is: never create it or change its schema (a role without\n"
    "              CREATE rights); a schema that is not this program's own is refused\n"
    "  --db-connections  database connections this process opens at most (default: workers + hash workers)\n"
    "  --log       append one line per request to FILE (default: standard error); SIGHUP reopens it\n"
    "  --seed-demo add the demo accounts and data unless they are already there\n"
    "  --header-timeout  seconds a connection has to send a whole request header (default 5)\n"
    "  --body-timeout    seconds from the end of a header to the end of its body (default 10)\n"
    "  --send-timeout    seconds the client has to take a whole reply (default 10)\n"
    "  --idle-timeout    seconds a kept-alive connection may wait for its next request (default 15)\n"
    "  --stop-timeout    seconds SIGTERM waits for the requests under way to be answered (default 10)\n"
    "  --max-connections open connections at most; further ones are answered 503 at once (default 4000)\n"
    "  --max-connections-per-address  open connections one client address may hold (default 32; 0: no cap)\n"
    "  --workers   threads that run commands (default 8)\n"
    "  --hash-workers  threads that check and hash passwords not verified yet (default 2)\n"
    "  --trust-proxy-header  behind a proxy on this machine: the client's address is the X-Real-IP\n"
    "                        header (one IPv4 or IPv6 address) of requests from a loopback address\n"
    "  --test-password-iterations N  tests only: PBKDF2 iterations of new password hashes\n";

// The server holds a descriptor per open connection: as many as the system lets it.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// `quorvane-server migrate --db PATH|URI`
int runMigrate(const QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--db"));
    if (args.size() != 2 || at != 0) {
        std::cerr << "usage: quorvane-server migrate --db PATH|URI\n";
        return 2;
    }
    try {
        ServerDb db(args.at(1), ServerDb::Open::Migrate, 1);
        ConnectionLease lease = db.acquire();
        std::cout << "schema at version " << SchemaVersion(*lease) << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "quorvane-server: " << error.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (!args.isEmpty() && args.first() == QLatin1String("admin")) return RunAdmin(args.mid(1), std::cout, std::cerr);
    if (!args.isEmpty() && args.first() == QLatin1String("migrate")) return runMigrate(args.mid(1));

    QString address = QStringLiteral("127.0.0.1");
    int port = 10086;
    QString dbPath = QStringLiteral("quorvane-server.sqlite");
    QString logPath;
    bool seed = false;
    bool migrate = true;
    int dbConnections = 0;
    HttpServerOptions http;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // A whole number within [low, high] from the next argument, or the usage and exit code 2.
        auto number = [&](int low, int high, int& target) {
            bool ok = false;
            const int value = args.at(++i).toInt(&ok);
            if (!ok || value < low || value > high) {
                std::cerr << "invalid value for " << arg.toStdString() << '\n' << Usage;
                return false;
            }
            target = value;
            return true;
        };
        if (arg == QLatin1String("--address") && hasValue) {
            address = args.at(++i);
        } else if (arg == QLatin1String("--port") && hasValue) {
            if (!number(0, 65535, port)) return 2;
        } else if (arg == QLatin1String("--db") && hasValue) {
            dbPath = args.at(++i);
        } else if (arg == QLatin1String("--no-migrate")) {
            migrate = false;
        } else if (arg == QLatin1String("--db-connections") && hasValue) {
            if (!number(1, 1000, dbConnections)) return 2;
        } else if (arg == QLatin1String("--log") && hasValue) {
            logPath = args.at(++i);
        } else if (arg == QLatin1String("--header-timeout") && hasValue) {
            if (!number(1, 3600, http.headerTimeoutSeconds)) return 2;
        } else if (arg == QLatin1String("--body-timeout") && hasValue) {
            if (!number(1, 3600, http.bodyTimeoutSeconds)) return 2;
        } else if (arg == QLatin1String("--send-timeout") && hasValue) {
            if (!number(1, 3600, http.sendTimeoutSeconds)) return 2;
        } else if (arg == QLatin1String("--idle-timeout") && hasValue) {
            if (!number(1, 3600, http.idleTimeoutSeconds)) return 2;
        } else if (arg == QLatin1String("--stop-timeout") && hasValue) {
            if (!number(0, 3600, http.stopTimeoutSeconds)) return 2;
        } else if (arg == QLatin1String("--max-connections") && hasValue) {
            if (!number(1, 1000000, http.maxConnections)) return 2;
        } else if (arg == QLatin1String("--max-connections-per-address") && hasValue) {
            if (!number(0, 100000, http.maxConnectionsPerAddress)) return 2;
        } else if (arg == QLatin1String("--workers") && hasValue) {
            if (!number(1, 256, http.workerThreads)) return 2;
        } else if (arg == QLatin1String("--hash-workers") && hasValue) {
            if (!number(1, 256, http.hashThreads)) return 2;
        } else if (arg == QLatin1String("--trust-proxy-header")) {
            http.trustProxyHeader = true;
        } else if (arg == QLatin1String("--test-password-iterations") && hasValue) {
            int iterations = 0;
            if (!number(1, PasswordIterations, iterations)) return 2;
            SetPasswordIterationsForTesting(iterations);
        } else if (arg == QLatin1String("--seed-demo")) {
            seed = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::cout << Usage;
            return 0;
        } else {
            std::cerr << "unknown option " << arg.toStdString() << '\n' << Usage;
            return 2;
        }
    }
    if (dbConnections == 0) dbConnections = http.workerThreads + http.hashThreads;

    // Signals are taken by a thread of their own: SIGINT and SIGTERM stop the server (the requests
    // under way are answered first), SIGHUP reopens the log file.
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGINT);
    sigaddset(&taken, SIGTERM);
    sigaddset(&taken, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    try {
        std::unique_ptr<RequestLog> log =
            logPath.isEmpty() ? std::make_unique<RequestLog>() : std::make_unique<RequestLog>(logPath);
        ServerDb db(dbPath, migrate ? ServerDb::Open::Migrate : ServerDb::Open::Existing, dbConnections);
        if (seed) std::cout << SeedDemo(db).toStdString() << std::endl;
        PlatformService service(db);
        PlatformHttpServer server(service, http, log.get());
        const int bound = server.bind(address, port);
        if (bound <= 0) {
            std::cerr << "cannot listen on " << address.toStdString() << ':' << port << '\n';
            return 1;
        }
        std::thread([&server, &log, taken] {
            for (;;) {
                int signal = 0;
                if (sigwait(&taken, &signal) != 0) continue;
                if (signal == SIGHUP) {
                    log->reopen();
                    continue;
                }
                server.stop();
                return;
            }
        }).detach();
        std::cout << "listening on " << address.toStdString() << ':' << bound << std::endl;
        server.listen();
        std::cout << "stopped" << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "quorvane-server: " << error.what() << '\n';
        return 1;
    }
}
