/*
 * Implements the engine-neutral storage pieces: the data version and server clock on any
 * connection, the transaction guard, and the connection pool, plus fen/yuan text conversion.
 * ServerDb opens and migrates or checks one connection at construction, then lends connections
 * through ConnectionLease, whose destructor hands them to giveBack. The mutex guards the idle list
 * and open count; the condition variable wakes acquire() when a connection returns or a slot
 * frees.
 */
#include "server/ServerDb.h"

#include "server/PostgresConnection.h"
#include "server/SchemaMigrations.h"
#include "server/SqliteConnection.h"

#include <algorithm>
#include <functional>
#include <thread>

// --- DbConnection ---------------------------------------------------------------------------------

std::uint64_t DbConnection::dataVersion() {
    // Sums every row of dataversion, so a bump to any one row raises the value.
    Statement stmt = prepare(DataVersionSql);
    stmt.step();
    return std::uint64_t(stmt.int64(0));
}

QDateTime DbConnection::now() {
    std::int64_t offsetMinutes = 0;
    Statement stmt = prepare("SELECT value FROM settings WHERE key = 'clockoffsetminutes'");
    // Read on every call, so a committed advance-clock applies at once; a missing row or
    // non-numeric text leaves the offset 0.
    if (stmt.step()) offsetMinutes = stmt.text(0).toLongLong();
    const QDateTime real = QDateTime::currentDateTime();
    // Whole seconds: every stored time has one-second resolution.
    const QDateTime truncated =
        QDateTime(real.date(), QTime(real.time().hour(), real.time().minute(), real.time().second()));
    // An offset of -90 moves the truncated local time back 5400 seconds.
    return truncated.addSecs(offsetMinutes * 60);
}

// --- Transaction ----------------------------------------------------------------------------------

Transaction::Transaction(DbConnection& db, bool write) : m_db(db), m_write(write) { m_db.begin(write); }

// Also reached when commit() throws, since m_open is cleared only after the commit returns.
Transaction::~Transaction() {
    if (m_open) m_db.rollback();
}

void Transaction::commit() {
    if (m_write && m_bumpsVersion) {
        // The last statement: the counter's row lock is held for the commit alone. Successive
        // transactions of a thread take successive counters.
        static thread_local unsigned counter = unsigned(std::hash<std::thread::id>()(std::this_thread::get_id()));
        // A thread's successive commits cycle over ids 0 to 15 from a start set by its thread id's
        // hash, spreading concurrent writers over different rows.
        m_db.prepare("UPDATE dataversion SET version = version + 1 WHERE id = ?").bind(1, int(counter++ % 16)).exec();
    }
    m_db.commit();
    m_open = false;
}

// --- ServerDb -------------------------------------------------------------------------------------

ConnectionLease::~ConnectionLease() {
    if (m_pool && m_connection) m_pool->giveBack(m_connection);
}

bool ServerDb::isPostgresLocation(const QString& location) {
    return location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"));
}

ServerDb::ServerDb(const QString& location, Open open, int maxConnections)
    : m_location(location), m_engine(isPostgresLocation(location) ? DbEngine::Postgres : DbEngine::Sqlite),
      m_open(open), m_maxConnections(std::max(0, maxConnections)) {
    // The schema is migrated or checked before anything is lent out; if that throws, the
    // unique_ptr frees the connection.
    std::unique_ptr<DbConnection> first = openConnection();
    if (open == Open::Migrate)
        MigrateSchema(*first);
    else
        RequireCurrentSchema(*first);
    m_idle.push_back(first.release());
    m_openCount = 1;
}

// Only idle connections are deleted here, so every lease must be given back before the pool is
// destroyed.
ServerDb::~ServerDb() {
    for (DbConnection* connection : m_idle) delete connection;
}

std::unique_ptr<DbConnection> ServerDb::openConnection() {
    if (m_engine == DbEngine::Postgres) return std::make_unique<PostgresConnection>(m_location);
    return std::make_unique<SqliteConnection>(m_location, m_open == Open::Existing, &m_sqliteWriters);
}

ConnectionLease ServerDb::acquire() {
    {
        std::unique_lock lock(m_mutex);
        // Passes when a connection is idle or another may be opened; with maxConnections 0 it
        // never waits. With a bound of 2, both lent and none idle, it waits for giveBack.
        m_returned.wait(lock,
                        [this] { return !m_idle.empty() || m_maxConnections == 0 || m_openCount < m_maxConnections; });
        if (!m_idle.empty()) {
            DbConnection* connection = m_idle.back();
            m_idle.pop_back();
            return ConnectionLease(this, connection);
        }
        // Reserving the slot under the lock keeps other threads within the bound while this one
        // opens outside it.
        ++m_openCount; // this thread opens it, outside the lock
    }
    try {
        return ConnectionLease(this, openConnection().release());
    } catch (...) {
        {
            std::lock_guard lock(m_mutex);
            --m_openCount;
        }
        m_returned.notify_one();
        throw;
    }
}

int ServerDb::openConnections() {
    std::lock_guard lock(m_mutex);
    return m_openCount;
}

// A connection that broke is closed, not kept, and so is every idle one: what broke one (the
// database server restarted) broke them all. The next requests open new ones.
void ServerDb::giveBack(DbConnection* connection) {
    std::vector<DbConnection*> closing;
    {
        std::lock_guard lock(m_mutex);
        // A broken connection is counted out along with every idle one.
        if (connection->usable()) {
            m_idle.push_back(connection);
        } else {
            closing.swap(m_idle);
            closing.push_back(connection);
            m_openCount -= int(closing.size());
        }
    }
    // All waiters, since a broken return can free several slots; deletion happens after the lock
    // is released.
    m_returned.notify_all();
    for (DbConnection* broken : closing) delete broken;
}

// --- values ----------------------------------------------------------------------------------------

QString DbTime(const QDateTime& value) { return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

QString CentsText(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating cents + 1 keeps INT64_MIN from overflowing, since its magnitude is INT64_MAX + 1 as
    // unsigned. For -5 the magnitude is 5 and the text -0.05.
    const std::uint64_t magnitude = negative ? std::uint64_t(-(cents + 1)) + 1 : std::uint64_t(cents);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

std::optional<std::int64_t> ParseYuan(const QString& text, YuanError* error) {
    auto fail = [error](YuanError why) -> std::optional<std::int64_t> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (error) *error = YuanError::None;
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    const bool negative = at < trimmed.size() && trimmed.at(at) == u'-';
    if (at < trimmed.size() && (trimmed.at(at) == u'-' || trimmed.at(at) == u'+')) ++at;
    std::int64_t whole = 0;
    int wholeDigits = 0, decimals = 0;
    std::int64_t fraction = 0;
    // Only ASCII digits count. The 12-digit limit keeps whole * 10 within int64.
    for (; at < trimmed.size() && trimmed.at(at).isDigit() && trimmed.at(at).unicode() < 128; ++at) {
        if (++wholeDigits > 12) return fail(YuanError::TooLarge);
        whole = whole * 10 + (trimmed.at(at).unicode() - u'0');
    }
    if (at < trimmed.size() && trimmed.at(at) == u'.') {
        ++at;
        for (; at < trimmed.size() && trimmed.at(at).isDigit() && trimmed.at(at).unicode() < 128; ++at) {
            if (++decimals > 2) {
                // Digits all the way: a number with too many decimals; anything else is no number.
                while (at < trimmed.size() && trimmed.at(at).isDigit() && trimmed.at(at).unicode() < 128) ++at;
                // "12.345" gives TooManyDecimals; "12.345x" gives NotANumber.
                return fail(at == trimmed.size() ? YuanError::TooManyDecimals : YuanError::NotANumber);
            }
            fraction = fraction * 10 + (trimmed.at(at).unicode() - u'0');
        }
    }
    // Accepts "5." as 500 and ".5" as 50, but "." or a sign alone fails.
    if (at != trimmed.size() || wholeDigits + decimals == 0) return fail(YuanError::NotANumber);
    // One decimal means tenths: "12.5" gives fraction 50 and 1250 fen.
    if (decimals == 1) fraction *= 10;
    // The bound is on whole yuan, so "1000000000.99" still passes.
    if (whole > 1'000'000'000) return fail(YuanError::TooLarge);
    const std::int64_t cents = whole * 100 + fraction;
    return negative ? -cents : cents;
}
