/*
 * Slows password guessing and sign-up floods by keeping a count per key in the signinfailures
 * table. beginSignIn picks a name key and an address key, and beginSignUp a sign-up key; both pass
 * them to charge. In one transaction, charge reads each count under a row lock, then either
 * returns the longest wait still running or adds one to every count. succeeded takes the Attempt
 * from beginSignIn: it deletes the name count, takes one off the address count and refreshes the
 * known address.
 */
#include "server/SignInThrottle.h"

#include <QDateTime>

#include <arpa/inet.h>

#include <algorithm>

namespace {

// An empty address gives an empty key, which charge skips, so such a request is counted by name
// only.
QString addressKey(const QString& address) { return address.isEmpty() ? QString() : QStringLiteral("addr:") + address; }

// 127.0.0.0/8, ::1 and IPv4 loopback addresses written as IPv6.
bool isThisMachine(const QString& address) {
    const QByteArray text = address.toLatin1();
    unsigned char bytes[16] = {};
    if (::inet_pton(AF_INET, text.constData(), bytes) == 1) return bytes[0] == 127;
    if (::inet_pton(AF_INET6, text.constData(), bytes) != 1) return false;
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // The mapped form ::ffff:127.x.x.x matches the first twelve bytes of mapped and has 127 in
    // byte 12.
    return std::equal(bytes, bytes + 16, loopback) || (std::equal(bytes, bytes + 12, mapped) && bytes[12] == 127);
}

} // namespace

SignInThrottle::SignInThrottle(Clock clock) : m_clock(std::move(clock)) {}

// A default-constructed Clock is empty, so the real time in seconds is used.
std::int64_t SignInThrottle::now() const { return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch(); }

std::int64_t SignInThrottle::waitAfter(const Policy& policy, std::int64_t attempts) {
    // attempts is the count before this attempt. With NamePolicy (3 free), counts 0..2 give 0, 3
    // gives 1 s and 5 gives 4 s. The shift cap of 30 keeps the value inside int64 before
    // maxWaitSeconds caps it.
    const std::int64_t beyond = attempts - policy.freeFailures + 1;
    if (beyond < 1) return 0;
    // 1, 2, 4, ... seconds: the doubling stops well before it could overflow.
    const std::int64_t wait = std::int64_t(policy.firstWaitSeconds) << std::min<std::int64_t>(beyond - 1, 30);
    return std::min<std::int64_t>(wait, policy.maxWaitSeconds);
}

int SignInThrottle::charge(DbConnection& db, const QString& first, const Policy& firstPolicy, const QString& second,
                           const Policy& secondPolicy) {
    const std::int64_t current = now();
    // A row whose last failure is older than this counts as zero.
    const std::int64_t forgotten = current - ForgetAfterSeconds;
    // Rows are made and locked in key order, so two attempts never wait for each other's rows crosswise.
    std::vector<std::pair<QString, const Policy*>> keys;
    for (const auto& [key, policy] : {std::pair{first, &firstPolicy}, std::pair{second, &secondPolicy}})
        if (!key.isEmpty()) keys.emplace_back(key, policy);
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // With no keys there is nothing to lock, and no transaction is opened.
    if (keys.empty()) return 0;

    Transaction transaction(db, true);
    transaction.keepDataVersion();
    for (const auto& key : keys) {
        Statement make = db.prepare(
            "INSERT INTO signinfailures(key, failures, lastfailure) VALUES (?1, 0, 0) ON CONFLICT(key) DO NOTHING");
        // Every key needs a row before the lock can be taken. A new row has lastfailure 0, which
        // is below forgotten, so the read loop skips it.
        make.bind(1, key.first).exec();
    }
    std::int64_t wait = 0;
    for (const auto& [key, policy] : keys) {
        Statement read = db.prepare(std::string("SELECT failures, lastfailure FROM signinfailures WHERE key = ?1") +
                                    db.lockClause());
        read.bind(1, key);
        if (!read.step()) continue;
        const std::int64_t last = read.int64(1);
        if (last < forgotten) continue;
        // This is the part of the wait still left. For example, last 1000, waitAfter 4 and current
        // 1002 give 2.
        wait = std::max(wait, last + waitAfter(*policy, read.int64(0)) - current);
    }
    if (wait > 0) return int(wait); // nothing counted: the rollback takes the empty rows back
    for (const auto& key : keys) {
        Statement count =
            db.prepare("UPDATE signinfailures SET failures = CASE WHEN lastfailure < ?3 THEN 1 ELSE failures + 1 END, "
                       "lastfailure = ?2 WHERE key = ?1");
        count.bind(1, key.first).bind(2, current).bind(3, forgotten).exec();
    }
    // Guessed names leave rows behind; now and then the forgotten ones go.
    if (++m_chargesSincePrune % 256 == 0) {
        Statement prune = db.prepare("DELETE FROM signinfailures WHERE lastfailure < ?1");
        prune.bind(1, forgotten).exec();
    }
    transaction.commit();
    return 0;
}

SignInThrottle::Attempt SignInThrottle::beginSignIn(DbConnection& db, int userId, const QString& username,
                                                    const QString& address) {
    Attempt attempt;
    attempt.addressKey = addressKey(address);
    bool known = false;
    if (userId > 0 && !address.isEmpty()) {
        Statement stmt =
            db.prepare("SELECT 1 FROM signinaddresses WHERE userid = ?1 AND address = ?2 AND lastsuccess >= ?3");
        stmt.bind(1, userId).bind(2, address).bind(3, now() - std::int64_t(KnownAddressDays) * 86400);
        known = stmt.step();
    }
    // A known address gets its own name count, so failures from elsewhere never make the owner
    // wait there.
    attempt.nameKey = known ? QStringLiteral("known:") + address + u' ' + username : QStringLiteral("name:") + username;
    attempt.waitSeconds = charge(db, attempt.nameKey, NamePolicy, attempt.addressKey, AddressPolicy);
    return attempt;
}

void SignInThrottle::succeeded(DbConnection& db, const Attempt& attempt, int userId, const QString& address) {
    Transaction transaction(db, true);
    transaction.keepDataVersion();
    Statement clear = db.prepare("DELETE FROM signinfailures WHERE key = ?1");
    clear.bind(1, attempt.nameKey).exec();
    if (!attempt.addressKey.isEmpty()) {
        Statement takeBack =
            db.prepare("UPDATE signinfailures SET failures = failures - 1 WHERE key = ?1 AND failures > 0");
        takeBack.bind(1, attempt.addressKey).exec();
    }
    if (!address.isEmpty()) {
        // The upsert refreshes lastsuccess, which restarts the KnownAddressDays window for this
        // address.
        Statement known = db.prepare("INSERT INTO signinaddresses(userid, address, lastsuccess) VALUES (?1, ?2, ?3) "
                                     "ON CONFLICT(userid, address) DO UPDATE SET lastsuccess = ?3");
        known.bind(1, userId).bind(2, address).bind(3, now()).exec();
    }
    transaction.commit();
}

SignInThrottle::Attempt SignInThrottle::beginSignUp(DbConnection& db, const QString& address) {
    Attempt attempt;
    // Loopback or missing addresses return waitSeconds 0 and touch no row.
    if (address.isEmpty() || isThisMachine(address)) return attempt;
    attempt.addressKey = QStringLiteral("signup:") + address;
    // The empty second key makes charge count only the sign-up key.
    attempt.waitSeconds = charge(db, attempt.addressKey, SignUpPolicy, QString(), SignUpPolicy);
    return attempt;
}
