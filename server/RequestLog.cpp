#include "server/RequestLog.h"

#include "server/PlatformService.h"

#include <QDateTime>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// Text from a request may hold anything: control characters and quotes are escaped, so that a
// line stays one line and a field ends where it seems to.
std::string printable(const std::string& text, std::size_t limit = 200) {
    std::string out;
    for (const char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (text.size() > limit) out += "...";
    return out.empty() ? std::string("-") : out;
}

std::string timeStamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

int openAppending(const QByteArray& file) {
    return ::open(file.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
}

} // namespace

// What the writer thread and the log's owner share; the thread keeps it alive should the owner go
// while a write still blocks.
struct RequestLog::Shared {
    std::mutex mutex;
    std::condition_variable wake;     // lines queued, a reopen asked for, or the end
    std::condition_variable finished; // the writer has ended
    std::deque<std::string> lines;
    std::size_t writing = 0; // lines taken by the writer and not yet written: they count as queued
    std::size_t capacity;
    std::atomic<std::uint64_t> dropped{0};
    std::uint64_t reportedDropped = 0; // writer only
    bool reopenAsked = false;
    bool stopping = false;
    bool done = false;
    int fd = STDERR_FILENO;
    bool ownsFd = false;
    QByteArray path;

    explicit Shared(std::size_t queueLines) : capacity(queueLines ? queueLines : 1) {}
    ~Shared() {
        if (ownsFd && fd >= 0) ::close(fd);
    }

    static void writeAll(int fd, const std::string& text) {
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return; // a full disk must not stop the server
            written += std::size_t(n);
        }
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || reopenAsked || !lines.empty(); });
            const bool reopening = reopenAsked;
            reopenAsked = false;
            std::deque<std::string> batch;
            batch.swap(lines);
            writing = batch.size();
            const bool last = stopping;
            lock.unlock();
            // What was queued before the reopen goes to the file that was open then.
            for (const std::string& line : batch) writeAll(fd, line);
            if (reopening && ownsFd) {
                // A file that cannot be opened now keeps the old descriptor: lines still go somewhere.
                const int reopened = openAppending(path);
                if (reopened >= 0) {
                    ::close(fd);
                    fd = reopened;
                }
            }
            const std::uint64_t lost = dropped.load();
            if (lost > reportedDropped) {
                writeAll(fd, timeStamp() + " log: " + std::to_string(lost - reportedDropped) + " lines dropped\n");
                reportedDropped = lost;
            }
            lock.lock();
            writing = 0;
            if (last && lines.empty()) break;
        }
        done = true;
        finished.notify_all();
    }

    void push(std::string line) {
        {
            std::lock_guard lock(mutex);
            if (lines.size() + writing >= capacity) {
                ++dropped;
                return;
            }
            lines.push_back(std::move(line));
        }
        wake.notify_one();
    }
};

RequestLog::RequestLog(std::size_t queueLines) : m_shared(std::make_shared<Shared>(queueLines)) {
    std::thread([shared = m_shared] { shared->run(); }).detach();
}

RequestLog::RequestLog(const QString& path, std::size_t queueLines) : m_shared(std::make_shared<Shared>(queueLines)) {
    m_shared->path = path.toLocal8Bit();
    m_shared->fd = openAppending(m_shared->path);
    if (m_shared->fd < 0)
        throw std::runtime_error("cannot open log " + m_shared->path.toStdString() + ": " + std::strerror(errno));
    m_shared->ownsFd = true;
    std::thread([shared = m_shared] { shared->run(); }).detach();
}

RequestLog::~RequestLog() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->wake.notify_all();
    // A writer blocked on a reader that stopped reading is left behind (it ends with the process).
    m_shared->finished.wait_for(lock, std::chrono::seconds(3), [this] { return m_shared->done; });
}

void RequestLog::write(const Entry& entry) { m_shared->push(format(entry)); }

void RequestLog::reopen() {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->reopenAsked = true;
    }
    m_shared->wake.notify_one();
}

std::uint64_t RequestLog::droppedLines() const { return m_shared->dropped.load(); }

std::string RequestLog::format(const Entry& entry) {
    std::string line = timeStamp();
    line += ' ' + printable(entry.address, 64) + ' ' + printable(entry.method, 16) + ' ' + printable(entry.path, 100);
    line += ' ' + (entry.httpStatus ? std::to_string(entry.httpStatus) : std::string("-"));
    const RequestRecord* record = entry.record;
    if (record) {
        line += " command=" + (record->command >= 0 ? std::to_string(record->command) : std::string("-"));
        line += " user=" + std::to_string(record->userId);
        line += " returncode=" + (record->returnCode >= 0 ? std::to_string(record->returnCode) : std::string("-"));
    }
    char duration[32];
    std::snprintf(duration, sizeof duration, " %.2fms", entry.milliseconds);
    line += duration;
    if (!entry.note.empty()) line += " note=\"" + printable(entry.note, 200) + '"';
    if (record && !record->errorNumber.empty())
        line += " error=" + record->errorNumber + " cause=\"" + printable(record->errorCause, 500) + '"';
    return line + '\n';
}
