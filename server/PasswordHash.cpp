/*
 * Hashes and checks stored passwords with PBKDF2-HMAC-SHA256 through OpenSSL, and remembers
 * verified credentials in memory. New hashes get a 16-byte random salt and the form
 * "scheme:iterations:hex"; a check parses the stored hash, reruns PBKDF2 with its iteration count
 * and compares in constant time. Each PBKDF2 run adds its iterations to a process-wide counter.
 * CredentialCache keys entries by an HMAC of name and password under a per-process random key, and
 * keeps least-recently-used order in a list of keys that each map entry holds an iterator into,
 * all under one mutex.
 */
#include "server/PasswordHash.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <stdexcept>

namespace {

constexpr int HashBytes = 32;
const QString Scheme = QStringLiteral("pbkdf2-sha256");

std::atomic<int> g_iterations{PasswordIterations};
std::atomic<std::uint64_t> g_iterationsRun{0};

QByteArray randomBytes(int count) {
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw std::runtime_error("RAND_bytes failed");
    return bytes;
}

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray secret = password.toUtf8();
    QByteArray out(HashBytes, '\0');
    // Counted before the call, so a run that fails still counts.
    g_iterationsRun += std::uint64_t(iterations);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), HashBytes, reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

struct ParsedHash {
    int iterations = 0; // 0: not a hash this server made
    QByteArray digest;
};

ParsedHash parse(const QString& stored) {
    const QStringList parts = stored.split(u':');
    // A string with no colon is a legacy bare hex digest. "pbkdf2-sha256:600000:ab12" gives three
    // parts and 600000 iterations, while "md5:1:ab" fails the scheme test and yields iterations 0.
    if (parts.size() == 1) return {LegacyPasswordIterations, QByteArray::fromHex(stored.toLatin1())};
    bool ok = false;
    const int iterations = parts.size() == 3 && parts.at(0) == Scheme ? parts.at(1).toInt(&ok) : 0;
    if (!ok || iterations < 1) return {};
    return {iterations, QByteArray::fromHex(parts.at(2).toLatin1())};
}

// The key that turns a password into a cache key: random per process, so that the cache holds no
// digest of a password that could be tested against guesses outside this process.
const QByteArray& cacheKey() {
    static const QByteArray key = randomBytes(32);
    return key;
}

} // namespace

void SetPasswordIterationsForTesting(int iterations) {
    if (iterations >= 1) g_iterations = iterations;
}

int CurrentPasswordIterations() { return g_iterations; }

std::uint64_t PasswordIterationsRun() { return g_iterationsRun; }

PasswordRecord HashNewPassword(const QString& password) {
    const QByteArray salt = randomBytes(16);
    const int iterations = CurrentPasswordIterations();
    return {QString::fromLatin1(salt.toHex()),
            QStringLiteral("%1:%2:%3")
                .arg(Scheme)
                .arg(iterations)
                .arg(QString::fromLatin1(pbkdf2(password, salt, iterations).toHex()))};
}

bool PasswordMatches(const QString& password, const QString& salt, const QString& hash) {
    const ParsedHash expected = parse(hash);
    // Malformed hex decodes to fewer bytes, so the size test also keeps CRYPTO_memcmp within both
    // buffers. The dummy check makes this refusal cost as much as a real comparison.
    if (expected.iterations == 0 || expected.digest.size() != HashBytes) {
        RunDummyPasswordCheck(password);
        return false;
    }
    const QByteArray actual = pbkdf2(password, QByteArray::fromHex(salt.toLatin1()), expected.iterations);
    return CRYPTO_memcmp(expected.digest.constData(), actual.constData(), size_t(actual.size())) == 0;
}

// A legacy record parses to 20,000 and an unparsable one to 0; both fall below any current count,
// since the setter never goes under 1.
bool PasswordNeedsRehash(const QString& hash) { return parse(hash).iterations < CurrentPasswordIterations(); }

void RunDummyPasswordCheck(const QString& password) {
    static const QByteArray salt = randomBytes(16);
    pbkdf2(password, salt, CurrentPasswordIterations());
}

std::string CredentialCache::keyOf(const QString& username, const QString& password) const {
    // The zero byte keeps name "ab" with password "c" apart from name "a" with password "bc".
    const QByteArray digest = QMessageAuthenticationCode::hash(username.toUtf8() + '\0' + password.toUtf8(), cacheKey(),
                                                               QCryptographicHash::Sha256);
    return digest.toStdString();
}

bool CredentialCache::isKnown(const QString& username, const QString& password, int userId, const QString& hash) {
    const std::string key = keyOf(username, password);
    std::lock_guard lock(m_mutex);
    const auto it = m_verified.find(key);
    // A hit needs the same user and the same stored hash, so a password changed elsewhere misses
    // here and is checked again.
    if (it == m_verified.end() || it->second.userId != userId || it->second.hash != hash.toStdString()) return false;
    m_uses.splice(m_uses.begin(), m_uses, it->second.use);
    return true;
}

void CredentialCache::remember(const QString& username, const QString& password, int userId, const QString& hash) {
    const std::string key = keyOf(username, password);
    std::lock_guard lock(m_mutex);
    const auto it = m_verified.find(key);
    if (it != m_verified.end()) {
        it->second.userId = userId;
        it->second.hash = hash.toStdString();
        m_uses.splice(m_uses.begin(), m_uses, it->second.use);
        return;
    }
    // Evicts from the back of m_uses, the least recently used key; the constructor keeps capacity
    // at least 1.
    while (m_verified.size() >= m_capacity) {
        m_verified.erase(m_uses.back());
        m_uses.pop_back();
    }
    m_uses.push_front(key);
    // The key is pushed first so that m_uses.begin() is the entry's own place in the list.
    m_verified.emplace(key, Entry{userId, hash.toStdString(), m_uses.begin()});
}

bool CredentialCache::mayKnow(const QString& username, const QString& password) {
    const std::string key = keyOf(username, password);
    std::lock_guard lock(m_mutex);
    // Unlike isKnown, this lookup leaves the use order untouched.
    return m_verified.count(key) != 0;
}

std::size_t CredentialCache::size() {
    std::lock_guard lock(m_mutex);
    return m_verified.size();
}
