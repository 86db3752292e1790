#pragma once
// Slows down password guessing and sign-up floods. Counts live in the database (table
// signinfailures), so that every server process on it sees the same ones.
//
// Every password check that the cache of verified passwords cannot answer is an attempt, and an
// attempt is counted before it runs, in one short write transaction that reads the counts under a
// row lock, refuses the attempt while a wait is running and otherwise adds one to each count: of
// any number of attempts that arrive together, only as many run as the counts let go free.
//
// What is counted:
//  - the client address, every attempt (AddressPolicy); a success takes back its own attempt but
//    never clears what failed before it, so signing into one's own account does not open the address
//    for more guesses;
//  - the user name, attempts from addresses the name has not signed in from (NamePolicy); a success
//    clears it;
//  - the user name on an address it signed in from within KnownAddressDays (NamePolicy, a count of its
//    own per address): guesses from elsewhere never make the owner wait on an address of their own,
//    while a guesser on such an address (an office's shared address) is still slowed down by it and by
//    the address's count;
//  - sign-ups per address (SignUpPolicy), all of them; addresses of this machine are not counted
//    (everybody reaching a server directly on loopback shares 127.0.0.1; behind the proxy the address
//    is the client's).
// After a policy's free attempts each further one must wait, 1 s at first and twice as long after
// each one, up to 15 minutes. Counts an hour old start again from zero. A request whose password was
// already verified (the cache) is never counted and never refused.
#include "server/ServerDb.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class SignInThrottle {
public:
    struct Policy {
        int freeFailures;     // attempts that go without a wait
        int firstWaitSeconds; // the wait after them; doubles with each further attempt
        int maxWaitSeconds;
    };
    // Counts older than this start again from zero.
    static constexpr int ForgetAfterSeconds = 3600;
    static constexpr Policy NamePolicy{3, 1, 900};
    // Several users may share an address (an office, a carrier's NAT): more attempts go free.
    static constexpr Policy AddressPolicy{10, 1, 900};
    static constexpr Policy SignUpPolicy{10, 1, 900};
    // An address a name signed in from within this many days is one of the name's known addresses.
    static constexpr int KnownAddressDays = 90;

    // Seconds since the epoch; the real clock unless a test passes its own.
    using Clock = std::function<std::int64_t()>;
    explicit SignInThrottle(Clock clock = {});

    // One counted attempt: refused while waitSeconds > 0, otherwise counted already.
    struct Attempt {
        int waitSeconds = 0;
        QString nameKey;    // the count of the name (on this address when it is a known one)
        QString addressKey; // empty for a request without an address
    };
    // `address` may be empty (a request that came with none): only the name is counted then.
    Attempt beginSignIn(DbConnection& db, int userId, const QString& username, const QString& address);
    // The attempt's password was right: the name's count is cleared, the address's count takes the
    // attempt back, and the address becomes (stays) one of the user's known addresses.
    void succeeded(DbConnection& db, const Attempt& attempt, int userId, const QString& address);
    // A sign-up from `address`: refused while waitSeconds > 0.
    Attempt beginSignUp(DbConnection& db, const QString& address);

    // The wait after `attempts` counted attempts (0 while they are free).
    static std::int64_t waitAfter(const Policy& policy, std::int64_t attempts);

private:
    std::int64_t now() const;
    // Counts one attempt on each key unless one of them still waits; returns the longest wait.
    int charge(DbConnection& db, const QString& first, const Policy& firstPolicy, const QString& second,
               const Policy& secondPolicy);

    Clock m_clock;
    std::atomic<unsigned> m_chargesSincePrune{0};
};
