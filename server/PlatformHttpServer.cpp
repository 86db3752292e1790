#include "server/PlatformHttpServer.h"

#include "server/RequestLog.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Runs jobs on a fixed number of threads; shutdown() runs what is queued, then joins.
class WorkerPool {
public:
    explicit WorkerPool(int threads) {
        for (int i = 0; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { work(); });
    }
    ~WorkerPool() { shutdown(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False (the job not taken) when `maxQueued` jobs already wait.
    bool post(std::function<void()> job, std::size_t maxQueued = SIZE_MAX) {
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.size() >= maxQueued) return false;
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
        return true;
    }

    void shutdown() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            if (thread.joinable()) thread.join();
    }

    std::size_t threads() const { return m_threads.size(); }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty()) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// What the event thread knows of one open connection (touched by the event thread only).
struct Connection {
    enum class Phase {
        Header,  // waiting for a whole request header (deadline: header time-out from the opening)
        Body,    // header in, body arriving (body time-out from the header's end)
        Busy,    // the request is with a worker (no deadline: the server's own work)
        Sending, // the reply is queued (send time-out from then)
        Idle,    // kept alive after a reply (idle time-out)
        Closing, // cut or refused; the library closes it on its next pass
    };
    int fd;
    Phase phase;
    SteadyClock::time_point deadline;
    // For the log: the deadline it was cut at (null: not cut), and the request lines read on it.
    const char* cut = nullptr;
    int requestLines = 0;
};

const char* cutNote(Connection::Phase phase) {
    switch (phase) {
    case Connection::Phase::Header: return "cut at the header deadline";
    case Connection::Phase::Body: return "cut at the body deadline";
    case Connection::Phase::Sending: return "cut at the send deadline";
    default: return nullptr;
    }
}

// One request from its request line to the end of its reply. The worker writes `reply` and `record`
// before it resumes the connection; the event thread reads them after.
struct Request {
    SteadyClock::time_point started = SteadyClock::now();
    std::string method = "-", path = "-";
    std::string address;
    // False while only the request line has been read: a request that the HTTP library refuses
    // itself (a malformed line, a header too large, an unknown version) never gets further.
    bool reachedHandler = false;
    std::string body;
    bool submitted = false;
    int status = 0;
    bool reachedService = false;
    RequestRecord record;
    std::string reply;
};

std::string addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {0};
    if (!address) return {};
    if (address->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

bool isLoopback(const sockaddr* address) {
    if (!address) return false;
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return false;
}

// The address a proxy header names, in the canonical text form; empty unless it is exactly one IPv4
// or IPv6 address (no port, no list, no name).
std::string validAddress(const char* text) {
    if (!text || std::strlen(text) >= INET6_ADDRSTRLEN) return {};
    unsigned char bytes[sizeof(in6_addr)];
    char canonical[INET6_ADDRSTRLEN] = {0};
    if (::inet_pton(AF_INET, text, bytes) == 1) return ::inet_ntop(AF_INET, bytes, canonical, sizeof canonical);
    if (::inet_pton(AF_INET6, text, bytes) == 1) return ::inet_ntop(AF_INET6, bytes, canonical, sizeof canonical);
    return {};
}

// What a full server says before it closes a new connection.
constexpr char FullReply[] = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 1\r\n"
                             "Content-Type: text/plain\r\nContent-Length: 12\r\n\r\nserver full\n";

} // namespace

struct PlatformHttpServer::Impl {
    PlatformService& service;
    HttpServerOptions options;
    RequestLog* log;
    MHD_Daemon* daemon = nullptr;
    std::atomic<bool> stopping{false};
    bool draining = false; // event thread: stop() seen, listening socket closed
    SteadyClock::time_point drainDeadline;
    std::unordered_set<Connection*> connections;
    std::unique_ptr<WorkerPool> workers;
    std::unique_ptr<WorkerPool> hashWorkers;
    // Wakes the event thread when a worker has resumed a connection, or stop() was called.
    std::atomic<int> wakeFd{-1};

    Impl(PlatformService& s, const HttpServerOptions& o, RequestLog* l) : service(s), options(o), log(l) {}

    static Connection* connectionOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Connection*>(info->socket_context) : nullptr;
    }

    void wake() const {
        const int fd = wakeFd.load();
        if (fd < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }

    static void enter(Connection* state, Connection::Phase phase, int seconds) {
        if (!state || state->phase == Connection::Phase::Closing) return;
        state->phase = phase;
        state->deadline = SteadyClock::now() + std::chrono::seconds(seconds);
    }

    static const sockaddr* peerOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        return info ? info->client_addr : nullptr;
    }

    std::string clientAddress(MHD_Connection* connection) const {
        const sockaddr* peer = peerOf(connection);
        if (options.trustProxyHeader && isLoopback(peer)) {
            const std::string forwarded =
                validAddress(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Real-IP"));
            if (!forwarded.empty()) return forwarded;
        }
        return addressText(peer);
    }

    MHD_Result respond(MHD_Connection* connection, Request& request, unsigned status, const std::string& body,
                       const char* contentType) {
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
        if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "POST");
        // A stopping server ends each connection after its reply.
        if (draining) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result queued = MHD_queue_response(connection, status, response);
        MHD_destroy_response(response);
        if (queued == MHD_YES) {
            request.status = int(status);
            enter(connectionOf(connection), Connection::Phase::Sending, options.sendTimeoutSeconds);
        }
        return queued;
    }

    MHD_Result onRequest(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
                         size_t* uploadSize, void** context) {
        auto* request = static_cast<Request*>(*context);
        Connection* state = connectionOf(connection);
        if (state && state->phase == Connection::Phase::Closing) return MHD_NO;
        if (!request) {
            request = new Request;
            *context = request;
        }
        if (!request->reachedHandler) {
            // The header is complete: the body has its own deadline from here on.
            request->reachedHandler = true;
            request->method = method;
            request->path = url;
            request->address = clientAddress(connection);
            request->record.address = request->address;
            enter(state, Connection::Phase::Body, options.bodyTimeoutSeconds);
            if (request->path != "/rest")
                return respond(connection, *request, MHD_HTTP_NOT_FOUND, "not found", "text/plain");
            if (request->method != MHD_HTTP_METHOD_POST)
                return respond(connection, *request, MHD_HTTP_METHOD_NOT_ALLOWED, "method not allowed", "text/plain");
            const char* length =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            if (length && std::strtoull(length, nullptr, 10) > MaxRequestBodyBytes)
                return respond(connection, *request, MHD_HTTP_CONTENT_TOO_LARGE, "request body too large",
                               "text/plain");
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            // A body without a length that grows past the limit: the connection is closed.
            if (request->body.size() + *uploadSize > MaxRequestBodyBytes) return MHD_NO;
            request->body.append(uploadData, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (!request->submitted) {
            request->submitted = true;
            request->reachedService = true;
            WorkerPool& pool = service.needsPasswordWork(request->body) ? *hashWorkers : *workers;
            const std::size_t maxQueued = &pool == hashWorkers.get() ? 32 * pool.threads() : SIZE_MAX;
            auto job = [this, connection, request] {
                try {
                    request->reply = service.handleFormBody(request->body, &request->record);
                } catch (const std::exception& error) {
                    // The handler answers every failure itself; this is for what it cannot (no memory).
                    request->record.errorNumber = "-";
                    request->record.errorCause = error.what();
                    request->reply.clear();
                }
                MHD_resume_connection(connection);
                wake();
            };
            if (!pool.post(job, maxQueued)) {
                // Password work is queued up to its share: the request is turned away, not held.
                request->reply = service.busyReply(&request->record);
                return respond(connection, *request, MHD_HTTP_OK, request->reply, "text/html; charset=utf-8");
            }
            if (state) state->phase = Connection::Phase::Busy;
            MHD_suspend_connection(connection);
            return MHD_YES;
        }
        if (request->reply.empty())
            return respond(connection, *request, MHD_HTTP_INTERNAL_SERVER_ERROR, "internal error", "text/plain");
        return respond(connection, *request, MHD_HTTP_OK, request->reply, "text/html; charset=utf-8");
    }

    void writeLog(const Request& request, int status, const std::string& note) {
        if (!log) return;
        RequestLog::Entry entry;
        entry.address = request.address;
        entry.method = request.method;
        entry.path = request.path;
        entry.httpStatus = status;
        entry.record = request.reachedService ? &request.record : nullptr;
        entry.milliseconds = std::chrono::duration<double, std::milli>(SteadyClock::now() - request.started).count();
        entry.note = note;
        log->write(entry);
    }

    void onCompleted(MHD_Connection* connection, void** context) {
        auto* request = static_cast<Request*>(*context);
        *context = nullptr;
        Connection* state = connectionOf(connection);
        const char* cut = state ? state->cut : nullptr;
        enter(state, Connection::Phase::Idle, options.idleTimeoutSeconds);
        if (!request) return;
        if (!request->reachedHandler) {
            // Refused by the HTTP library before our handler saw it: its status is the library's.
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
            request->address = addressText(peerOf(connection));
            writeLog(*request, info ? int(info->http_status) : 0, cut ? cut : "refused by the HTTP layer");
        } else {
            writeLog(*request, request->status, cut ? cut : "");
        }
        delete request;
    }

    // Called once the request line is read: the request exists from here on, so that one the library
    // refuses before the handler is called is still logged.
    void* onRequestLine(const char* uri, MHD_Connection* connection) {
        auto* request = new Request;
        if (uri) request->path = uri;
        if (Connection* state = connectionOf(connection)) ++state->requestLines;
        return request;
    }

    void onConnection(MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code) {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            auto* state = new Connection{info ? info->connect_fd : -1, Connection::Phase::Header,
                                         SteadyClock::now() + std::chrono::seconds(options.headerTimeoutSeconds)};
            const bool full = int(connections.size()) >= options.maxConnections;
            connections.insert(state);
            *socketContext = state;
            if (full && state->fd >= 0) {
                // Refused at once: the client learns now, not after a time-out.
                [[maybe_unused]] const ssize_t sent =
                    ::send(state->fd, FullReply, sizeof FullReply - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
                ::shutdown(state->fd, SHUT_WR);
                state->phase = Connection::Phase::Closing;
                state->deadline = SteadyClock::now() + std::chrono::seconds(1);
                if (log) {
                    Request refused;
                    refused.address = addressText(peerOf(connection));
                    writeLog(refused, 503, "server full");
                }
            }
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto* state = static_cast<Connection*>(*socketContext);
            // A connection that ended before any request line was read: cut at its header deadline, or
            // refused by the library (a malformed request line, an HTTP version it does not speak), or
            // the client sent nothing. No request tells of it, so this line does.
            if (state && state->requestLines == 0 && state->phase != Connection::Phase::Closing && log) {
                Request none;
                none.address = addressText(peerOf(connection));
                writeLog(none, 0, "closed without a request (refused by the HTTP layer, or nothing sent)");
            } else if (state && state->requestLines == 0 && state->cut && log) {
                Request none;
                none.address = addressText(peerOf(connection));
                writeLog(none, 0, state->cut);
            }
            connections.erase(state);
            delete state;
            *socketContext = nullptr;
        }
    }

    static MHD_Result accessHandler(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                    const char*, const char* uploadData, size_t* uploadSize, void** context) {
        return static_cast<Impl*>(cls)->onRequest(connection, url, method, uploadData, uploadSize, context);
    }
    static void completedHandler(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
        static_cast<Impl*>(cls)->onCompleted(connection, context);
    }
    static void connectionHandler(void* cls, MHD_Connection* connection, void** socketContext,
                                  MHD_ConnectionNotificationCode code) {
        static_cast<Impl*>(cls)->onConnection(connection, socketContext, code);
    }
    static void* uriHandler(void* cls, const char* uri, MHD_Connection* connection) {
        return static_cast<Impl*>(cls)->onRequestLine(uri, connection);
    }

    // Cuts the connections whose time is up (while stopping, every one without a request under way).
    // Runs on the event thread, as every callback above does, so no connection can be closed (and its
    // descriptor reused) meanwhile. True while some connection still has a request under way.
    bool closeExpired() {
        const SteadyClock::time_point now = SteadyClock::now();
        bool underWay = false;
        for (Connection* state : connections) {
            using Phase = Connection::Phase;
            const bool waiting = state->phase == Phase::Header || state->phase == Phase::Idle;
            const bool timed = waiting || state->phase == Phase::Body || state->phase == Phase::Sending;
            if (state->fd >= 0 && ((timed && state->deadline <= now) || (draining && waiting))) {
                if (timed && state->deadline <= now) state->cut = cutNote(state->phase);
                ::shutdown(state->fd, SHUT_RDWR);
                state->phase = Phase::Closing;
            }
            if (state->phase == Phase::Body || state->phase == Phase::Busy || state->phase == Phase::Sending)
                underWay = true;
        }
        return underWay;
    }

    // Stops accepting: the listening socket is closed, so a new connection is refused by the system.
    void beginDraining() {
        draining = true;
        drainDeadline = SteadyClock::now() + std::chrono::seconds(options.stopTimeoutSeconds);
        const MHD_socket listening = MHD_quiesce_daemon(daemon);
        if (listening != MHD_INVALID_SOCKET) ::close(listening);
    }
};

PlatformHttpServer::PlatformHttpServer(PlatformService& service, const HttpServerOptions& options, RequestLog* log)
    : d(std::make_unique<Impl>(service, options, log)) {}

PlatformHttpServer::~PlatformHttpServer() {
    stop();
    if (d->workers) d->workers->shutdown();
    if (d->hashWorkers) d->hashWorkers->shutdown();
    if (d->daemon) MHD_stop_daemon(d->daemon);
    if (d->wakeFd >= 0) ::close(d->wakeFd);
}

int PlatformHttpServer::bind(const QString& address, int port) {
    if (d->daemon) return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string host = address.toStdString();
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    sockaddr_storage bound{};
    std::memcpy(&bound, found->ai_addr, std::min<std::size_t>(found->ai_addrlen, sizeof bound));
    const bool v6 = found->ai_family == AF_INET6;
    ::freeaddrinfo(found);

    const HttpServerOptions& o = d->options;
    const unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | (v6 ? MHD_USE_IPv6 : 0);
    // The library's own inactivity time-out only backs up the deadlines above.
    const unsigned inactivity = unsigned(
        std::max({o.headerTimeoutSeconds, o.bodyTimeoutSeconds, o.sendTimeoutSeconds, o.idleTimeoutSeconds, 10}));
    // The library's own limit lies above ours, which answers 503: at its limit the library would stop
    // accepting, and new connections would wait unanswered in the backlog.
    const unsigned libraryLimit = unsigned(std::max(1, o.maxConnections)) + 256u;
    d->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Impl::accessHandler, d.get(), MHD_OPTION_SOCK_ADDR,
                                 reinterpret_cast<sockaddr*>(&bound), MHD_OPTION_LISTEN_BACKLOG_SIZE, 511u,
                                 MHD_OPTION_CONNECTION_LIMIT, libraryLimit, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
                                 unsigned(std::max(0, o.maxConnectionsPerAddress)), MHD_OPTION_CONNECTION_TIMEOUT,
                                 inactivity, MHD_OPTION_NOTIFY_COMPLETED, &Impl::completedHandler, d.get(),
                                 MHD_OPTION_NOTIFY_CONNECTION, &Impl::connectionHandler, d.get(),
                                 MHD_OPTION_URI_LOG_CALLBACK, &Impl::uriHandler, d.get(), MHD_OPTION_END);
    if (!d->daemon) return -1;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(d->daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? int(info->port) : -1;
}

bool PlatformHttpServer::listen() {
    if (!d->daemon) return false;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(d->daemon, MHD_DAEMON_INFO_EPOLL_FD);
    const int events = ::epoll_create1(EPOLL_CLOEXEC);
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d->wakeFd = wakeFd;
    epoll_event watch{};
    watch.events = EPOLLIN;
    if (!info || events < 0 || wakeFd < 0 || ::epoll_ctl(events, EPOLL_CTL_ADD, info->epoll_fd, &watch) != 0 ||
        ::epoll_ctl(events, EPOLL_CTL_ADD, wakeFd, &watch) != 0) {
        if (events >= 0) ::close(events);
        return false;
    }
    d->workers = std::make_unique<WorkerPool>(d->options.workerThreads);
    d->hashWorkers = std::make_unique<WorkerPool>(d->options.hashThreads);
    // Woken by network events (the library's own epoll set), by a worker that resumed a connection,
    // by stop(), and at least every 100 ms, to cut connections whose time is up.
    for (;;) {
        if (d->stopping && !d->draining) d->beginDraining();
        int waitMs = 100;
        MHD_UNSIGNED_LONG_LONG libraryMs = 0;
        if (MHD_get_timeout(d->daemon, &libraryMs) == MHD_YES)
            waitMs = int(std::min<MHD_UNSIGNED_LONG_LONG>(libraryMs, 100));
        epoll_event ready[2];
        ::epoll_wait(events, ready, 2, waitMs);
        std::uint64_t woken = 0;
        [[maybe_unused]] const ssize_t read = ::read(wakeFd, &woken, sizeof woken);
        // A pass may leave work ready for the next one (a resumed connection, a reply not yet
        // written): run until the library has nothing more to do at once.
        bool failed = false;
        for (int pass = 0; pass < 16; ++pass) {
            if (MHD_run(d->daemon) != MHD_YES) {
                failed = true;
                break;
            }
            MHD_UNSIGNED_LONG_LONG next = 0;
            if (MHD_get_timeout(d->daemon, &next) != MHD_YES || next > 0) break;
        }
        if (failed) break;
        const bool underWay = d->closeExpired();
        if (d->draining && (!underWay || SteadyClock::now() >= d->drainDeadline)) break;
    }
    d->workers->shutdown();
    d->hashWorkers->shutdown();
    ::close(events);
    return true;
}

void PlatformHttpServer::stop() {
    d->stopping = true;
    d->wake();
}
