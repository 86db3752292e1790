#pragma once
// The server's request log: one line per request, written whole with one write() so that several
// processes appending to one file never mix their lines.
//   2026-12-10T15:40:01.123Z 127.0.0.1 POST /rest 200 command=1001 user=3 returncode=1 2.41ms
// An internal error adds its number and cause: ... returncode=0 5.02ms error=123456789 cause="..."
//
// Writing never holds up the caller (the event thread): lines go into a bounded queue that a thread of
// the log's own writes out. When the queue is full (the reader of a pipe stopped reading, a disk
// stalls) further lines are dropped and counted; once lines go out again, a line says how many were
// lost:  2026-12-10T15:40:02.000Z log: 1234 lines dropped
// reopen() (SIGHUP) makes the writer open the file again by its name, after a rotation moved it.
#include <QString>

#include <memory>
#include <string>

struct RequestRecord;

class RequestLog {
public:
    // Lines the queue holds before it drops.
    static constexpr std::size_t DefaultQueueLines = 2000;

    // Standard error.
    explicit RequestLog(std::size_t queueLines = DefaultQueueLines);
    // Appends to the file (created when missing); throws std::runtime_error when it cannot be opened.
    explicit RequestLog(const QString& path, std::size_t queueLines = DefaultQueueLines);
    // Writes out what is queued, waiting at most a few seconds for a writer that cannot write.
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    struct Entry {
        std::string address;
        std::string method;
        std::string path;
        int httpStatus = 0;                    // 0: the connection ended before a reply was sent
        const RequestRecord* record = nullptr; // null for a request that never reached the service
        double milliseconds = 0;
        std::string note; // what the HTTP side says of a request it answered itself ("server full")
    };
    // Queues the entry's line; never blocks on the output.
    void write(const Entry& entry);
    // The file is opened again by its name before the next line is written (no-op on standard error).
    void reopen();
    // Lines dropped so far because the queue was full.
    std::uint64_t droppedLines() const;

    static std::string format(const Entry& entry);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
