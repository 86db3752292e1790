#pragma once
// The HTTP side of the platform server: POST /rest with the form fields head and data; other paths
// are answered 404, other methods on /rest 405 (Allow: POST), a body over 8 KiB 413.
//
// One event thread owns every connection (epoll): a connection that trickles its request or sits idle
// costs a socket and a little memory, never a thread. A complete request goes to a pool of workers,
// which run the command; the connection waits suspended meanwhile and its reply is sent by the event
// thread. Requests that must check a password the server has not verified yet (or hash a new one) go
// to a smaller pool of their own, so that the key stretching of sign-ins and sign-ups never queues
// the cheap requests of signed-in users.
//
// Every phase of a connection has its deadline, counted from the phase's start and never reset by a
// byte that arrives: the whole request header within the header time-out of the connection's opening,
// the whole body within the body time-out of the header's end, the whole reply taken by the client
// within the send time-out, and the next request's header within the idle time-out after a reply. A
// connection past its deadline is cut. Each client address may hold only so many connections at once;
// a server holding its maximum answers a new connection 503 at once and closes it.
//
// stop() (SIGTERM) stops accepting, closes connections that have no request under way, answers every
// request whose header has arrived (within the stop time-out) and only then returns from listen().
#include "server/PlatformService.h"

#include <QString>

#include <memory>

class RequestLog;

struct HttpServerOptions {
    int headerTimeoutSeconds = 5;
    int bodyTimeoutSeconds = 10;
    int sendTimeoutSeconds = 10;
    int idleTimeoutSeconds = 15;
    int stopTimeoutSeconds = 10;
    int maxConnectionsPerAddress = 32; // 0: no cap (a proxy in front counts for its clients)
    int maxConnections = 4000;
    int workerThreads = 8;
    // Threads for requests that hash a password; their queue holds at most 32 requests per thread,
    // further ones are refused at once ("服务器繁忙，请稍后再试").
    int hashThreads = 2;
    // Behind a proxy on this machine: the client's address is the X-Real-IP header of a request that
    // came from a loopback address, when that header holds one IPv4 or IPv6 address.
    bool trustProxyHeader = false;
};

class PlatformHttpServer {
public:
    PlatformHttpServer(PlatformService& service, const HttpServerOptions& options = {}, RequestLog* log = nullptr);
    ~PlatformHttpServer();
    PlatformHttpServer(const PlatformHttpServer&) = delete;
    PlatformHttpServer& operator=(const PlatformHttpServer&) = delete;

    // Binds and listens (port 0: a free port); returns the bound port or -1. Connections wait in the
    // backlog until listen() runs.
    int bind(const QString& address, int port);
    // Serves until stop() is called from another thread (or a signal's thread), then answers the
    // requests under way as said above.
    bool listen();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
