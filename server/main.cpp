// quorvane-server: the local platform server.
//   quorvane-server [--address A] [--port P] [--db PATH|URI] [--seed-demo]
//   quorvane-server admin --db PATH|URI review-recharge|review-withdraw|advance-clock|list-requests ...
#include "server/uDemoSeed.h"
#include "server/uPlatformService.h"
#include "server/uServerAdmin.h"
#include "server/uServerHttp.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace {

const char* const Usage =
    "usage: quorvane-server [--address ADDRESS] [--port PORT] [--db PATH|URI] [--seed-demo]\n"
    "       quorvane-server admin --db PATH|URI ACTION ...   (quorvane-server admin for the actions)\n"
    "  --address   address to listen on (default 127.0.0.1)\n"
    "  --port      port to listen on (default 10086; 0 picks a free port)\n"
    "  --db        SQLite database file, created on first start (default quorvane-server.sqlite), or a\n"
    "              PostgreSQL database as postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME (for a Unix\n"
    "              socket: postgresql:///DBNAME?host=/run/postgresql); the schema is brought up to date\n"
    "  --seed-demo add the demo accounts and data unless they are already there\n";

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (!args.isEmpty() && args.first() == QLatin1String("admin")) return RunAdmin(args.mid(1), std::cout, std::cerr);

    QString address = QStringLiteral("127.0.0.1");
    int port = 10086;
    QString dbPath = QStringLiteral("quorvane-server.sqlite");
    bool seed = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--address") && hasValue) {
            address = args.at(++i);
        } else if (arg == QLatin1String("--port") && hasValue) {
            bool ok = false;
            port = args.at(++i).toInt(&ok);
            if (!ok || port < 0 || port > 65535) {
                std::cerr << "invalid port\n" << Usage;
                return 2;
            }
        } else if (arg == QLatin1String("--db") && hasValue) {
            dbPath = args.at(++i);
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

    // SIGINT and SIGTERM end the server cleanly: they are taken by a thread of their own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        TServerDb db(dbPath);
        if (seed) std::cout << SeedDemo(db).toStdString() << std::endl;
        TPlatformService service(db);
        TPlatformHttpServer server(service);
        const int bound = server.bind(address, port);
        if (bound <= 0) {
            std::cerr << "cannot listen on " << address.toStdString() << ':' << port << '\n';
            return 1;
        }
        std::thread([&server, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.stop();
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
