/*
 * Runs a loopback HTTP server for tests that records each request and answers it from a script.
 * The constructor binds port 0, listens, and starts an accept thread. That thread polls with a
 * short time-out so it notices m_stop, and gives each connection its own thread running serve().
 * serve() parses the request, deciphers its head and data fields, records it, and picks a reply:
 * the command's own queue first, then the general queue, then the default. m_mutex guards the
 * queues, the default, the records, the serial counter and the connection threads; the destructor
 * raises m_stop before joining any thread.
 */
#include "tests/support/ScriptedServer.h"

#include "remote/uCipher.h"
#include "remote/uCommaText.h"
#include "tests/support/Sockets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

ScriptedReply ScriptedReply::json(const nlohmann::json& object) {
    // The JSON is dumped without indentation and enciphered with ChannelKey, so replies read like
    // the real channel's.
    return enciphered(QString::fromStdString(object.dump()), ChannelKey);
}

ScriptedReply ScriptedReply::enciphered(const QString& text, const QString& key) {
    ScriptedReply reply;
    reply.body = EncipherToHex(text, key).toLatin1();
    return reply;
}

ScriptedReply ScriptedReply::status_(int status, const QByteArray& reason) {
    ScriptedReply reply;
    reply.status = status;
    reply.reason = reason;
    // For example, status_(500, "Internal Server Error") gives the body "<html>Internal Server
    // Error</html>".
    reply.body = "<html>" + reason + "</html>";
    return reply;
}

ScriptedReply ScriptedReply::redirect(const QByteArray& location) {
    ScriptedReply reply;
    reply.status = 302;
    reply.reason = "Found";
    // serve() writes this header before its own Content-Type and Content-Length lines.
    reply.headers.append({"Location", location});
    reply.body = "moved";
    return reply;
}

// Both look names up in the deciphered lists, which are empty when the field was absent or failed
// to decipher.
QString RecordedRequest::headValue(const QString& name) const { return ValueOfLine(head, name); }
QString RecordedRequest::dataValue(const QString& name) const { return ValueOfLine(data, name); }

ScriptedServer::ScriptedServer() {
    // Until setDefault, any request with nothing queued gets this enciphered success object.
    m_default = ScriptedReply::json({{"returncode", 1}, {"returnmsg", ""}});
    m_listen = OpenSocket(AF_INET, SOCK_STREAM);
    // SO_REUSEADDR lets quick runs of tests rebind while earlier sockets linger in TIME_WAIT.
    int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads which one it chose.
    address.sin_port = 0;
    // A server that cannot listen aborts the test run at once rather than leaving tests to time
    // out.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 16) != 0)
        qFatal("ScriptedServer: cannot listen on a loopback port: %s", std::strerror(errno));
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The thread starts last, once the socket listens and m_port is set.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
    // acceptLoop, readMore and hold check m_stop at least every 50 ms, so the joins below end soon
    // after this.
    m_stop = true;
    // The accept thread is joined first so that m_connections stops growing before it is walked
    // without the lock.
    m_acceptThread.join();
    for (std::thread& connection : m_connections) connection.join();
    CloseSocket(m_listen);
}

ChannelSettings ScriptedServer::settings(int totalTimeoutMs) const {
    ChannelSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = m_port;
    settings.connectTimeoutMs = 2000;
    settings.totalTimeoutMs = totalTimeoutMs;
    return settings;
}

void ScriptedServer::enqueue(const ScriptedReply& reply) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(reply);
}

void ScriptedServer::enqueueFor(int command, const ScriptedReply& reply) {
    std::lock_guard lock(m_mutex);
    // The key is the command as decimal text, matched against the head_command value of each
    // request; enqueueFor(7, r) files r under "7".
    m_commandQueues[QString::number(command)].push_back(reply);
}

void ScriptedServer::setDefault(const ScriptedReply& reply) {
    std::lock_guard lock(m_mutex);
    m_default = reply;
}

// Returns a copy, so callers see a snapshot while serving threads keep appending.
std::vector<RecordedRequest> ScriptedServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t ScriptedServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

RecordedRequest ScriptedServer::lastRequest() const {
    std::lock_guard lock(m_mutex);
    // With no requests, a default RecordedRequest with serial 0 and empty fields.
    return m_requests.empty() ? RecordedRequest{} : m_requests.back();
}

void ScriptedServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

ScriptedServer::Held ScriptedServer::hold(SocketHandle socket, int delayMs) {
    // The socket is watched while the reply waits: a client that gives up closes its end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    for (;;) {
        if (m_stop) return Held::Stopped;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Held::Due;
        pollfd descriptor{socket, short(POLLIN | PollPeerClosed), 0};
        // Each wait is at most 20 ms, so m_stop and the deadline are checked often; a 50 ms delay
        // takes about three polls.
        if (PollSockets(&descriptor, 1, int(std::min<long long>(left.count(), 20))) > 0) {
            char byte = 0;
            // A zero-byte peek means an orderly close; peeking leaves any data the client sent in
            // the socket.
            if ((descriptor.revents & (PollPeerClosed | POLLHUP | POLLERR)) ||
                ::recv(socket, &byte, 1, PeekNoWait) == 0)
                return Held::HungUp;
        }
    }
}

// Matches by serial because clearRequests may have removed the record, in which case nothing
// changes.
void ScriptedServer::markEnded(std::size_t serial, bool answered, bool hungUp) {
    std::lock_guard lock(m_mutex);
    for (RecordedRequest& request : m_requests)
        if (request.serial == serial) {
            request.answered = answered;
            request.hungUp = hungUp;
        }
}

void ScriptedServer::acceptLoop() {
    while (!m_stop) {
        pollfd descriptor{m_listen, POLLIN, 0};
        // The 50 ms poll keeps the loop waking to see m_stop; errors and time-outs both just
        // retry.
        if (PollSockets(&descriptor, 1, 50) <= 0) continue;
        const SocketHandle socket = ::accept(m_listen, nullptr, nullptr);
        if (socket == NoSocket) continue;
        std::lock_guard lock(m_mutex);
        // Each connection thread is kept so the destructor can join it.
        m_connections.emplace_back([this, socket] { serve(socket); });
    }
}

namespace {
// Returns true after appending one chunk of up to 8192 bytes; false on a poll error, a closed or
// failed recv, or a stop.
bool readMore(SocketHandle socket, QByteArray& buffer, const std::atomic<bool>& stop) {
    while (!stop) {
        pollfd descriptor{socket, POLLIN, 0};
        const int ready = PollSockets(&descriptor, 1, 50);
        if (ready < 0) return false;
        if (ready == 0) continue;
        char chunk[8192];
        const auto got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        buffer.append(chunk, got);
        return true;
    }
    return false;
}

void sendAll(SocketHandle socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    // send may take only part of the bytes, so it loops; on an error it stops without reporting.
    while (sent < bytes.size()) {
        const auto n = ::send(socket, bytes.constData() + sent, int(bytes.size() - sent), SendNoSignal);
        if (n <= 0) return;
        sent += n;
    }
}

QStringList decipherList(const QByteArray& hex) {
    // Any exception from deciphering or splitting yields an empty list, so a malformed field is
    // recorded as empty.
    try {
        return SplitCommaText(DecipherFromHex(QString::fromLatin1(hex), ChannelKey));
    } catch (const std::exception&) {
        return {};
    }
}
} // namespace

void ScriptedServer::serve(SocketHandle socket) {
    QByteArray buffer;
    qsizetype headerEnd = -1;
    // Reads until the blank line that ends the header; a connection that closes or a stop before
    // then is dropped unrecorded.
    while ((headerEnd = buffer.indexOf("\r\n\r\n")) < 0)
        if (!readMore(socket, buffer, m_stop)) {
            CloseSocket(socket);
            return;
        }
    RecordedRequest request;
    // Splitting on '\n' and trimming removes the '\r' of each CRLF line.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    request.requestLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = request.requestLine.split(' ');
    request.method = parts.value(0);
    // value() yields empty arrays when the request line has fewer than three parts.
    request.path = parts.value(1);
    request.version = parts.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Names are lower-cased; a repeated header keeps its last value, and lines with no name
        // before the colon are skipped.
        if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length =
        request.headers.count("content-length") ? request.headers["content-length"].toLongLong() : 0;
    // Body bytes are those after the 4-byte separator: with headerEnd 100 and 150 bytes buffered,
    // 46 are in. A connection that ends early leaves the body short.
    while (buffer.size() - headerEnd - 4 < length)
        if (!readMore(socket, buffer, m_stop)) break;
    request.body = buffer.mid(headerEnd + 4, length);
    for (const QByteArray& field : request.body.split('&')) {
        const qsizetype equals = field.indexOf('=');
        // Values stay URL-encoded; fields without a name before '=' are skipped.
        if (equals > 0) request.form[field.left(equals)] = field.mid(equals + 1);
    }
    if (request.form.count("head")) request.head = decipherList(request.form["head"]);
    // hasData tells an absent data field from one that deciphers to an empty list.
    request.hasData = request.form.count("data") > 0;
    if (request.hasData) request.data = decipherList(request.form["data"]);

    ScriptedReply reply;
    {
        std::lock_guard lock(m_mutex);
        // The serial is set under the same lock as the push, so serials follow the order of
        // m_requests.
        request.serial = ++m_served;
        m_requests.push_back(request);
        // operator[] creates an empty queue for a command never scripted, including the empty name
        // when head is absent.
        std::deque<ScriptedReply>& own = m_commandQueues[request.headValue(QStringLiteral("head_command"))];
        if (!own.empty()) {
            reply = own.front();
            own.pop_front();
        } else if (m_queue.empty()) {
            reply = m_default;
        } else {
            reply = m_queue.front();
            m_queue.pop_front();
        }
    }
    if (reply.delayMs > 0) {
        const Held held = hold(socket, reply.delayMs);
        if (held != Held::Due) {
            // A stop leaves both flags false; only a hang-up is recorded.
            if (held == Held::HungUp) markEnded(request.serial, false, true);
            CloseSocket(socket);
            return;
        }
    }
    // With closeWithoutReply nothing is sent and answered stays false.
    if (!reply.closeWithoutReply) {
        QByteArray answer = reply.raw;
        if (answer.isEmpty()) {
            answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
            for (const auto& [name, value] : reply.headers) answer += name + ": " + value + "\r\n";
            answer +=
                "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                "\r\nConnection: close\r\n\r\n" + reply.body;
        }
        sendAll(socket, answer);
        // Marked answered once sendAll returns, even if it stopped early on an error.
        markEnded(request.serial, true, false);
    }
    ::shutdown(socket, ShutdownBoth);
    CloseSocket(socket);
}
