#pragma once
// The request channel: one command to the platform server, on a worker thread of its own.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <thread>

// Where and how the channel talks to the server. The defaults are the build constants; tests pass
// the port of their own server and may shorten the time-outs. With the scheme "https" the server's
// certificate is checked against the CA file, or against the system's CAs when none is named.
struct ChannelSettings {
    QString scheme = QStringLiteral(QUORVANE_REST_SCHEME);
    QString caFile = QStringLiteral(QUORVANE_REST_CA_FILE);
    QString host = QStringLiteral(QUORVANE_REST_HOST);
    int port = QUORVANE_REST_PORT;
    int connectTimeoutMs = 10'000;
    int totalTimeoutMs = 60'000;
};

// The exact User-Agent every request carries.
inline constexpr const char* ChannelUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/40.0.2214.111 "
    "Safari/537.36";

// "http://host:port/" (or "https://..."), the base the path "rest" is appended to.
QString HostUrl(const ChannelSettings& settings);

// What an exchange came to: whether a reply body arrived in `response`, and otherwise why not.
struct ChannelOutcome {
    bool success = false;
    QByteArray response;
    QString errorText;
};

struct ChannelRecord;

// One command on its way: started when it is made, on a worker thread of its own that touches only
// the call's record. The worker's last act posts the completion to this object, which emits
// `finished` on its own thread. `cancel` aborts the transfer at once; a cancelled call never emits
// `finished`. Destroying the call cancels it and waits for its worker, so that no worker outlives
// its call and nothing is posted to a call that is gone.
class ChannelCall : public QObject {
    Q_OBJECT
public:
    // Appends head_clienttype, head_username and head_password to `head`, enciphers head and data and
    // posts them (HTTP/1.0) to <host>/rest. A call that cannot start (the network library missing)
    // finishes from the event loop with its reason.
    ChannelCall(QStringList head, const QStringList& data, int clientType, const QString& userName,
                const QString& password, const ChannelSettings& settings, QObject* parent = nullptr);
    ~ChannelCall() override;
    ChannelCall(const ChannelCall&) = delete;
    ChannelCall& operator=(const ChannelCall&) = delete;

    // Aborts the transfer; nothing is reported afterwards.
    void cancel();
    bool isFinished() const { return m_finished; }
    // The outcome, once `finished` has been emitted.
    const ChannelOutcome& outcome() const { return m_outcome; }

signals:
    void finished();

private:
    void complete();

    std::shared_ptr<ChannelRecord> m_record;
    std::thread m_worker;
    ChannelOutcome m_outcome;
    bool m_finished = false;
    bool m_cancelled = false;
};

// The blocking form of the same exchange, for callers without a window: sends the command on a
// worker thread like ChannelCall and waits for that worker (no event loop runs), then returns whether
// a reply body arrived in `response`. On false `errorText` says why. A missing input returns false at
// once with its own text.
bool ExecRemoteProc(QStringList* head, const QStringList* data, QByteArray* response, QString& errorText,
                    int clientType, const QString& userName, const QString& password,
                    const ChannelSettings& settings = ChannelSettings());
