/*
 * Brings a database's schema up to the version this program knows, or checks that it is already
 * there. The migrations form one numbered, ordered list, and the table schemamigrations records
 * each one applied. MigrateSchema runs every migration newer than the recorded version, up to a
 * bound, inside one write transaction, writing a record row after each, so a failure leaves
 * nothing recorded. SchemaVersion counts a database without that table as version 0.
 * RequireCurrentSchema refuses a schema that is older or newer than the program's. The two engines
 * differ only in the key column put in for "{id}" and in PostgreSQL's advisory lock.
 */
#include "server/SchemaMigrations.h"

#include <QString>

#include <iterator>

namespace {

// One step of the schema. Versions must rise along the array: LatestSchemaVersion takes the last
// entry's version, and MigrateSchema applies entries in array order, each becoming the recorded
// version.
struct Migration {
    int version;
    const char* name;
    // Runs on both engines once "{id}" has been replaced by the engine's generated key column.
    const char* sql;
};

// clang-format off
const Migration Migrations[] = {
    {1, "tables of the first release", R"SQL(
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS users (
  id {id},
  username TEXT NOT NULL UNIQUE,
  passsalt TEXT NOT NULL,
  passhash TEXT NOT NULL,
  qq TEXT NOT NULL DEFAULT '',
  shopkeeperusername TEXT NOT NULL DEFAULT '',
  taobaoxiaohao TEXT NOT NULL DEFAULT '',
  balance BIGINT NOT NULL DEFAULT 0 CHECK (balance >= 0),
  alipayusername TEXT NOT NULL DEFAULT '',
  alipayaccount TEXT NOT NULL DEFAULT '',
  inviteuserid BIGINT NOT NULL DEFAULT 0,
  invitebalance BIGINT NOT NULL DEFAULT 0 CHECK (invitebalance >= 0),
  registertime TEXT NOT NULL,
  lastuptime TEXT,
  marks TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS users_inviter ON users(inviteuserid);
CREATE TABLE IF NOT EXISTS tasks (
  id {id},
  taskid TEXT UNIQUE,
  publishtime TEXT NOT NULL,
  publishuserid BIGINT NOT NULL,
  publishtaobaoxiaohao TEXT NOT NULL,
  taskmoney BIGINT NOT NULL CHECK (taskmoney > 0),
  shopkeeperusername TEXT NOT NULL,
  goodskeyword TEXT NOT NULL,
  replymsg TEXT NOT NULL,
  detailrequirement TEXT NOT NULL,
  "interval" BIGINT NOT NULL,
  handleuserid BIGINT NOT NULL DEFAULT 0,
  handletime TEXT,
  shouldpaytime TEXT,
  paytime TEXT,
  fahuotime TEXT,
  shouldshouhuoandreplytime TEXT,
  shouhuoandreplytime TEXT,
  status BIGINT NOT NULL DEFAULT 0,
  marks TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS tasks_publisher ON tasks(publishuserid, id);
CREATE INDEX IF NOT EXISTS tasks_handler ON tasks(handleuserid, id);
CREATE INDEX IF NOT EXISTS tasks_hall ON tasks(status, "interval", id);
CREATE TABLE IF NOT EXISTS recharges (
  id {id},
  userid BIGINT NOT NULL,
  money BIGINT NOT NULL,
  tradetype TEXT NOT NULL,
  tradeid TEXT NOT NULL,
  addtime TEXT NOT NULL,
  status BIGINT NOT NULL DEFAULT 0,
  handletime TEXT
);
CREATE INDEX IF NOT EXISTS recharges_user ON recharges(userid, id);
CREATE TABLE IF NOT EXISTS withdrawals (
  id {id},
  userid BIGINT NOT NULL,
  money BIGINT NOT NULL,
  addtime TEXT NOT NULL,
  status BIGINT NOT NULL DEFAULT 0,
  handletime TEXT
);
CREATE INDEX IF NOT EXISTS withdrawals_user ON withdrawals(userid, id);
CREATE TABLE IF NOT EXISTS tradelog (
  id {id},
  userid BIGINT NOT NULL,
  taskid TEXT NOT NULL,
  msg TEXT NOT NULL,
  moneytype BIGINT NOT NULL,
  inmoney BIGINT NOT NULL,
  outmoney BIGINT NOT NULL,
  currentmoney BIGINT NOT NULL,
  addtime TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS tradelog_user ON tradelog(userid, id);
CREATE TABLE IF NOT EXISTS optlog (
  id {id},
  userid BIGINT NOT NULL,
  taskid TEXT NOT NULL,
  opttype BIGINT NOT NULL,
  action TEXT NOT NULL,
  marks TEXT NOT NULL,
  addtime TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS optlog_user ON optlog(userid, id);
INSERT INTO settings(key, value) VALUES ('clockoffsetminutes', '0') ON CONFLICT DO NOTHING;
)SQL"},

    {2, "shared data version, one live request per trade number, commission entries of their own", R"SQL(
-- The data version is the sum of these counters, one of which every write transaction bumps: what a
-- process keeps from the database is good while the sum holds. Sixteen rows, so that writers do not
-- all queue for one row's lock while they commit.
CREATE TABLE dataversion (
  id INTEGER PRIMARY KEY CHECK (id BETWEEN 0 AND 15),
  version BIGINT NOT NULL
);
INSERT INTO dataversion(id, version) VALUES (0, 0), (1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0), (7, 0),
  (8, 0), (9, 0), (10, 0), (11, 0), (12, 0), (13, 0), (14, 0), (15, 0);
-- One payment proves one recharge: a trade number backs at most one pending or approved request.
CREATE UNIQUE INDEX recharges_live_tradeid ON recharges(tradeid) WHERE status IN (0, 1);
-- The balance an entry moved: 0 the available balance, 1 the commission balance ("推广提成").
-- Earlier commission entries are recognised by their texts, and their balance column, which stated
-- the available balance, is set to the commission balance after each of them.
ALTER TABLE tradelog ADD COLUMN account INTEGER NOT NULL DEFAULT 0;
UPDATE tradelog SET account = 1
 WHERE msg LIKE '推广提成：%' OR msg IN ('提现申请，冻结推广提成', '提现失败，推广提成返还');
UPDATE tradelog SET currentmoney = (SELECT SUM(l.inmoney - l.outmoney) FROM tradelog l
                                     WHERE l.userid = tradelog.userid AND l.account = 1 AND l.id <= tradelog.id)
 WHERE account = 1;
)SQL"},

    {3, "wrong passwords counted per user name and per address", R"SQL(
CREATE TABLE IF NOT EXISTS signinfailures (
  key TEXT PRIMARY KEY,
  failures BIGINT NOT NULL,
  lastfailure BIGINT NOT NULL
);
)SQL"},

    {4, "addresses each user signed in from", R"SQL(
-- A name's known addresses: guesses at the name from elsewhere do not make its owner wait here.
CREATE TABLE signinaddresses (
  userid BIGINT NOT NULL,
  address TEXT NOT NULL,
  lastsuccess BIGINT NOT NULL,
  PRIMARY KEY (userid, address)
);
)SQL"},

    {5, "the hall's open and running tasks in id order", R"SQL(
-- The hall reads open tasks, then running ones, each newest first: by state and id.
CREATE INDEX tasks_status ON tasks(status, id);
)SQL"},
};
// clang-format on

constexpr std::int64_t MigrationLockKey = 0x51756f72; // any fixed number, the same in every process

std::string engineSql(const char* sql, DbEngine engine) {
    std::string text = sql;
    const std::string id = engine == DbEngine::Postgres ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                                                        : "INTEGER PRIMARY KEY AUTOINCREMENT";
    // The search resumes just past the inserted text rather than at its start. For "id {id}," the
    // placeholder at offset 3 becomes the engine's column text, and the next search begins at 3
    // plus that text's length.
    for (std::size_t at = text.find("{id}"); at != std::string::npos; at = text.find("{id}", at + id.size()))
        text.replace(at, 4, id);
    return text;
}

bool hasMigrationTable(DbConnection& db) {
    // Asks whether the table exists without touching it, so a missing table gives no row instead
    // of an error. to_regclass yields NULL for an unknown name, and the WHERE then drops the
    // single row.
    Statement stmt = db.prepare(db.engine() == DbEngine::Postgres
                                    ? "SELECT 1 WHERE to_regclass('schemamigrations') IS NOT NULL"
                                    : "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schemamigrations'");
    return stmt.step();
}

int recordedVersion(DbConnection& db) {
    // COALESCE turns an empty table into 0, which covers one that was created but has no migration
    // recorded yet.
    Statement stmt = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schemamigrations");
    stmt.step();
    return stmt.integer(0);
}

std::string newerSchemaText(int version) {
    return "the database's schema is version " + std::to_string(version) + ", newer than this program knows (" +
           std::to_string(LatestSchemaVersion()) + "): run the program that upgraded it, or a newer one";
}

} // namespace

// Depends on the array being sorted by version: the last entry is taken as the newest.
int LatestSchemaVersion() { return std::prev(std::end(Migrations))->version; }

// A database without the table counts as version 0, so a new database gets every migration.
int SchemaVersion(DbConnection& db) { return hasMigrationTable(db) ? recordedVersion(db) : 0; }

// A schema newer than the program's is refused too, so that this program never works on a layout
// it does not know.
void RequireCurrentSchema(DbConnection& db) {
    const int version = SchemaVersion(db);
    if (version > LatestSchemaVersion()) throw EDbError(newerSchemaText(version));
    if (version < LatestSchemaVersion())
        throw EDbError("the database's schema is version " + std::to_string(version) + ", this program needs " +
                       std::to_string(LatestSchemaVersion()) + ": run `quorvane-server migrate --db ...` first");
}

// Applies the migrations above the recorded version and at most upTo, then returns the version
// reached. Example: recorded 2 and upTo 4 runs migrations 3 and 4 and returns 4. An upTo at or
// below the recorded version runs nothing and returns the recorded version.
int MigrateSchema(DbConnection& db, int upTo) {
    db.begin(true);
    try {
        // Processes starting at once on one PostgreSQL database wait here for each other; SQLite's
        // write transaction already excludes every other writer.
        if (db.engine() == DbEngine::Postgres)
            db.prepare("SELECT pg_advisory_xact_lock(?)").bind(1, MigrationLockKey).exec();
        // Runs inside the transaction and after the lock. A process that waited on the lock
        // therefore finds the table, and the rows of whoever migrated first, already committed.
        db.exec("CREATE TABLE IF NOT EXISTS schemamigrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL,"
                " appliedat TEXT NOT NULL)");
        // Read only once the lock is held. In PostgreSQL a write transaction runs at READ
        // COMMITTED, so this read sees versions that another process committed while this one
        // waited.
        int version = recordedVersion(db);
        // Checked again here because the schema may have moved past this program since it started.
        if (version > LatestSchemaVersion()) throw EDbError(newerSchemaText(version));
        for (const Migration& migration : Migrations) {
            if (migration.version <= version || migration.version > upTo) continue;
            // The migration text may hold several statements, and it is run in one call.
            db.exec(engineSql(migration.sql, db.engine()).c_str());
            // The record row goes into the same transaction as the migration it names, so a
            // version is never recorded without its changes.
            Statement record = db.prepare("INSERT INTO schemamigrations(version, name, appliedat) VALUES (?, ?, ?)");
            record.bind(1, migration.version).bind(2, QString::fromUtf8(migration.name));
            record.bind(3, DbTime(QDateTime::currentDateTime())).exec();
            // Advances after each step, so the value returned is the last migration applied in
            // this call.
            version = migration.version;
        }
        db.commit();
        return version;
    } catch (...) {
        // Undoes every migration and record row made in this call, then rethrows the original
        // error to the caller.
        db.rollback();
        throw;
    }
}
