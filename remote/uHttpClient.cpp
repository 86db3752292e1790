/*
 * Sends one enciphered command to the server as an HTTP/1.0 POST on a worker thread and hands back
 * the reply. makeRecord completes the head with the client type and credentials, enciphers head
 * and data to hex, and packs everything the worker needs into a shared ChannelRecord. runExchange
 * sets up one easy handle, drives it through a private multi handle in perform, and leaves the
 * body, success flag and error text in the record. ChannelCall posts its completion to its own
 * thread and can be cancelled, which wakes the transfer's wait; ExecRemoteProc instead blocks
 * until its worker ends.
 */
#include "remote/uHttpClient.h"

#include "remote/RuntimeLibraries.h"
#include "remote/uCipher.h"
#include "remote/uCommaText.h"

#include <QMetaObject>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

// Everything the worker touches. The user-interface thread reads the results only once the worker
// has posted its completion (or been joined); the cancel flag and the running transfer are shared.
struct ChannelRecord {
    std::string hostUrl;
    std::string body;   // head=<hex>[&data=<hex>]
    std::string caFile; // empty: the system's CAs
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;
    std::string response;
    std::string statusLine;
    bool success = false;
    QString errorText;

    std::atomic<bool> cancelled{false};
    std::mutex transferMutex;
    const CurlLibrary* api = nullptr;
    CURLM* transfer = nullptr; // under transferMutex: the running transfer, woken by a cancel
};

namespace {

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    // libcurl may deliver one reply in several pieces; each is appended, and returning the full
    // count tells libcurl every byte was taken.
    static_cast<ChannelRecord*>(user)->response.append(data, size * count);
    return size * count;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user) {
    auto* record = static_cast<ChannelRecord*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) { // the status line (a later one replaces an interim 1xx)
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        record->statusLine = line;
    }
    return size * count;
}

QString describeFailure(const CurlLibrary& api, CURLcode code, CURL* curl, const char* detail,
                        const ChannelRecord& record) {
    const QString reason = QString::fromUtf8(*detail ? detail : api.easy_strerror(code));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        api.easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        // A connect time of zero means no connection was made, so the connect limit was the one
        // hit: connectTimeoutMs 5000 is reported as 5 seconds. Otherwise totalTimeoutMs is
        // reported.
        if (connected == 0)
            return QStringLiteral("连接服务器超时（%1 秒内未能建立连接）").arg(record.connectTimeoutMs / 1000.0);
        return QStringLiteral("服务器响应超时（%1 秒内未收到完整回复）").arg(record.totalTimeoutMs / 1000.0);
    }
    case CURLE_COULDNT_CONNECT: return QStringLiteral("无法连接到服务器（%1）").arg(reason);
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("无法解析服务器地址（%1）").arg(reason);
    case CURLE_GOT_NOTHING: return QStringLiteral("服务器没有返回任何数据就关闭了连接（%1）").arg(reason);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return QStringLiteral("与服务器的连接中断（%1）").arg(reason);
    default: return QStringLiteral("网络通讯错误（%1）").arg(reason);
    }
}

// Runs the transfer until it ends or the call is cancelled; the transfer's result, or
// CURLE_ABORTED_BY_CALLBACK for a cancelled one.
CURLcode perform(const CurlLibrary& api, CURL* curl, ChannelRecord& record) {
    CURLM* multi = api.multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    api.multi_add_handle(multi, curl);
    {
        const std::lock_guard lock(record.transferMutex);
        // Published under the mutex so that a cancel can wake this handle's poll; it is cleared
        // under the mutex again before the handle is destroyed, so a late cancel never wakes a
        // freed handle.
        record.transfer = multi;
    }
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    while (!record.cancelled) {
        int running = 0;
        if (api.multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_SEND_ERROR;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg* message = api.multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE) code = message->data.result;
            break;
        }
        // Waits up to one second for socket activity; a multi_wakeup from cancelTransfer ends the
        // wait early, and the loop condition then sees the flag.
        api.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    {
        const std::lock_guard lock(record.transferMutex);
        record.transfer = nullptr;
    }
    api.multi_remove_handle(multi, curl);
    api.multi_cleanup(multi);
    // A cancel that lands after the transfer ended still wins, so a cancelled call never reports
    // the server's result.
    return record.cancelled ? CURLE_ABORTED_BY_CALLBACK : code;
}

// The worker's whole exchange: one new easy handle, nothing shared with other calls.
void runExchange(const CurlLibrary& api, ChannelRecord& record) {
    CURL* curl = api.easy_init();
    if (!curl) {
        record.errorText = QStringLiteral("无法创建网络连接");
        return;
    }
    // Must outlive the transfer: libcurl writes its message here while perform runs, and
    // describeFailure reads it before easy_cleanup.
    char detail[CURL_ERROR_SIZE] = {0};
    const std::string url = record.hostUrl + "rest";
    api.easy_setopt(curl, CURLOPT_URL, url.c_str());
    api.easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    api.easy_setopt(curl, CURLOPT_USERAGENT, ChannelUserAgent);
    api.easy_setopt(curl, CURLOPT_COOKIEFILE, ""); // cookie engine on, for this call only
    // A 3xx reply is not followed; below, one with a Location counts as success with an empty
    // body.
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    api.easy_setopt(curl, CURLOPT_PROXY, "");
    // Keeps libcurl from raising signals for its timeouts, which a worker thread of a
    // multi-threaded program must avoid.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl reads the body in place without copying it, so record.body must stay unchanged until
    // perform returns.
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, record.body.c_str());
    api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(record.body.size()));
    if (!record.caFile.empty()) api.easy_setopt(curl, CURLOPT_CAINFO, record.caFile.c_str());
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, record.connectTimeoutMs);
    api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, record.totalTimeoutMs);
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &record);
    api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, writeHeader);
    api.easy_setopt(curl, CURLOPT_HEADERDATA, &record);
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);

    const CURLcode code = perform(api, curl, record);
    if (record.cancelled) {
        record.response.clear();
        record.errorText = QStringLiteral("命令已取消");
    } else if (code != CURLE_OK) {
        record.response.clear();
        record.errorText = describeFailure(api, code, curl, detail, record);
    } else {
        long status = 0;
        api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        api.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        if (status >= 200 && status <= 299) {
            record.success = true;
        } else if (status >= 300 && status <= 399 && location && *location) {
            record.response.clear(); // the redirect is not followed: the holder stays empty
            record.success = true;
        } else {
            // Other statuses, such as 404 or a 3xx without a Location, fail with the server's
            // status line as the text, or "HTTP 404" when none was seen.
            record.response.clear();
            record.errorText = QString::fromLatin1(record.statusLine.c_str());
            if (record.errorText.isEmpty()) record.errorText = QStringLiteral("HTTP %1").arg(status);
        }
    }
    api.easy_cleanup(curl);
}

} // namespace

QString HostUrl(const ChannelSettings& settings) {
    return QStringLiteral("%1://%2:%3/").arg(settings.scheme, settings.host).arg(settings.port);
}

namespace {

// The call's record: the head completed with the credentials, both lists enciphered.
std::shared_ptr<ChannelRecord> makeRecord(QStringList& head, const QStringList& data, int clientType,
                                          const QString& userName, const QString& password,
                                          const ChannelSettings& settings) {
    // These lines go into the caller's list: ExecRemoteProc's caller sees its head grow by three
    // lines, while ChannelCall works on its own copy.
    head.append(QStringLiteral("%1=%2").arg(QStringLiteral("head_clienttype")).arg(clientType));
    head.append(QStringLiteral("head_username=") + userName);
    head.append(QStringLiteral("head_password=") + password);

    auto record = std::make_shared<ChannelRecord>();
    record->body = "head=" + EncipherToHex(CommaText(head), ChannelKey).toStdString();
    if (!data.isEmpty()) record->body += "&data=" + EncipherToHex(CommaText(data), ChannelKey).toStdString();
    record->hostUrl = HostUrl(settings).toStdString();
    record->caFile = settings.caFile.toStdString();
    record->connectTimeoutMs = settings.connectTimeoutMs;
    record->totalTimeoutMs = settings.totalTimeoutMs;
    return record;
}

// The worker of one call; `done` is its last act.
std::thread startWorker(const CurlLibrary& api, std::shared_ptr<ChannelRecord> record, std::function<void()> done) {
    record->api = &api;
    // The record is owned jointly, so it outlives whichever of the worker and the caller ends
    // first; api is the process-wide static from LoadCurlLibrary.
    return std::thread([&api, record = std::move(record), done = std::move(done)] {
        runExchange(api, *record);
        if (done) done();
    });
}

void cancelTransfer(ChannelRecord& record) {
    const std::lock_guard lock(record.transferMutex);
    // Flag and wake happen under one lock: either perform has not yet published its handle and its
    // loop sees the flag first, or the handle is woken here before perform can clear it.
    record.cancelled = true;
    if (record.transfer) record.api->multi_wakeup(record.transfer);
}

} // namespace

ChannelCall::ChannelCall(QStringList head, const QStringList& data, int clientType, const QString& userName,
                         const QString& password, const ChannelSettings& settings, QObject* parent)
    : QObject(parent), m_record(makeRecord(head, data, clientType, userName, password, settings)) {
    QString failure;
    const CurlLibrary* curl = LoadCurlLibrary(failure);
    if (!curl) {
        m_record->errorText = failure;
        // Posted even on failure, so that finished() comes after the constructor returns, once the
        // caller could connect to it.
        QMetaObject::invokeMethod(this, &ChannelCall::complete, Qt::QueuedConnection);
        return;
    }
    // The worker posts to this object, which outlives it: the destructor waits for the worker.
    m_worker = startWorker(*curl, m_record,
                           [this] { QMetaObject::invokeMethod(this, &ChannelCall::complete, Qt::QueuedConnection); });
}

ChannelCall::~ChannelCall() {
    // Cancelling first ends the worker's loop within one wake, so the join does not wait out the
    // timeout.
    cancel();
    if (m_worker.joinable()) m_worker.join();
}

void ChannelCall::cancel() {
    if (m_finished || m_cancelled) return;
    m_cancelled = true;
    cancelTransfer(*m_record);
}

void ChannelCall::complete() {
    // A cancelled call never emits finished, even if the worker's result had already arrived.
    if (m_cancelled || m_finished) return;
    if (m_worker.joinable()) m_worker.join(); // its completion was its last act
    m_outcome.success = m_record->success;
    m_outcome.response = QByteArray::fromStdString(m_record->response);
    m_outcome.errorText = m_record->errorText;
    m_finished = true;
    emit finished();
}

bool ExecRemoteProc(QStringList* head, const QStringList* data, QByteArray* response, QString& errorText,
                    int clientType, const QString& userName, const QString& password, const ChannelSettings& settings) {
    errorText.clear();
    if (!head) {
        errorText = QStringLiteral("请求头部参数未指定！");
        return false;
    }
    if (!data) {
        errorText = QStringLiteral("请求数据参数未指定！");
        return false;
    }
    if (!response) {
        errorText = QStringLiteral("返回值未指定");
        return false;
    }
    const CurlLibrary* curl = LoadCurlLibrary(errorText);
    if (!curl) return false;

    const std::shared_ptr<ChannelRecord> record = makeRecord(*head, *data, clientType, userName, password, settings);
    // The caller waits for the worker itself: no event loop runs.
    std::thread worker = startWorker(*curl, record, {});
    // Blocks the calling thread for the whole exchange, up to the total timeout, with no way to
    // cancel it.
    worker.join();

    // The reply is appended to what the buffer already holds; a failed call appends nothing, since
    // runExchange cleared the body.
    response->append(QByteArray::fromStdString(record->response));
    errorText = record->errorText;
    return record->success;
}
