#pragma once
// A loopback HTTP server for tests that records every request and answers from a script: normal
// enciphered replies, error statuses, redirects, garbage, a stall, or a connection closed unanswered.
#include "remote/uHttpClient.h"
#include "tests/support/Sockets.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

struct ScriptedReply {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;                // wait this long before answering (ends early when the server stops
                                    // or the client hangs up)
    bool closeWithoutReply = false; // read the request, then close the connection
    QByteArray raw;                 // when set: these bytes are the whole answer

    // A 200 reply whose body is the JSON text enciphered with the channel key.
    static ScriptedReply json(const nlohmann::json& object);
    // A 200 reply whose body is `text` enciphered with `key`.
    static ScriptedReply enciphered(const QString& text, const QString& key);
    static ScriptedReply status_(int status, const QByteArray& reason);
    static ScriptedReply redirect(const QByteArray& location);
};

struct RecordedRequest {
    QByteArray requestLine; // "POST /rest HTTP/1.0"
    QByteArray method, path, version;
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    std::map<QByteArray, QByteArray> form; // the body's fields, undecoded
    QStringList head;                      // deciphered and split, empty when absent
    QStringList data;
    bool hasData = false;
    // How the exchange ended so far: the server's answer went out, or the client hung up while the
    // server was holding the request (both false: still held, or closed unanswered as scripted).
    bool answered = false;
    bool hungUp = false;
    std::size_t serial = 0; // 1, 2, 3 ... in the order the server read them (clearRequests keeps counting)

    QString headValue(const QString& name) const;
    QString dataValue(const QString& name) const;
};

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return m_port; }
    // Channel settings pointing at this server, with short time-outs for tests.
    ChannelSettings settings(int totalTimeoutMs = 5000) const;

    // Replies are used in the order queued; with the queue empty the default reply answers.
    void enqueue(const ScriptedReply& reply);
    void enqueueJson(const nlohmann::json& object) { enqueue(ScriptedReply::json(object)); }
    // A reply for the next request of one command, used before the queue above.
    void enqueueFor(int command, const ScriptedReply& reply);
    void setDefault(const ScriptedReply& reply);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    RecordedRequest lastRequest() const;
    void clearRequests();

private:
    void acceptLoop();
    void serve(SocketHandle socket);
    enum class Held { Due, Stopped, HungUp };
    // Holds a request for `delayMs`, ending early when the server stops or the client hangs up.
    Held hold(SocketHandle socket, int delayMs);
    void markEnded(std::size_t serial, bool answered, bool hungUp);

    SocketHandle m_listen = NoSocket;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::deque<ScriptedReply> m_queue;
    std::map<QString, std::deque<ScriptedReply>> m_commandQueues;
    ScriptedReply m_default;
    std::vector<RecordedRequest> m_requests;
    std::size_t m_served = 0;
    std::vector<std::thread> m_connections;
};
