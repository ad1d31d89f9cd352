// The storage on SQLite: one connection, WAL mode, prepared statements with bound values only.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/storage.h"
#include "server/storage_rows.h"

namespace server {

namespace {

constexpr int kSchemaVersion = 2;
constexpr int kBusyTimeoutMs = 10000;  // a write waits this long for another process's

// The schema of version 1, then each later version's change.
constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE IF NOT EXISTS notices (language TEXT PRIMARY KEY, text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
    name TEXT PRIMARY KEY, password_hash TEXT NOT NULL,
    backup_uid TEXT, level INTEGER, vip_level INTEGER, gold INTEGER, gold_pay INTEGER,
    gold_ad INTEGER, gold_exchange INTEGER, gold_ah INTEGER, db TEXT, valid_db TEXT);
CREATE TABLE IF NOT EXISTS gift_codes (
    code TEXT PRIMARY KEY, type TEXT NOT NULL, game_gold INTEGER NOT NULL, game_gold_ext INTEGER NOT NULL,
    item_id INTEGER NOT NULL, item_count INTEGER NOT NULL, use_limit INTEGER NOT NULL,
    uses INTEGER NOT NULL DEFAULT 0, end_date TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS gift_code_uses (code TEXT NOT NULL, uid TEXT NOT NULL, PRIMARY KEY (code, uid));
CREATE TABLE IF NOT EXISTS orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT, order_id TEXT NOT NULL UNIQUE, uid TEXT NOT NULL,
    game_gold INTEGER NOT NULL, game_gold_ext INTEGER NOT NULL, answered INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS orders_by_uid ON orders (uid, answered, id);
CREATE TABLE IF NOT EXISTS pk_players (
    pid INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE, name TEXT NOT NULL, level INTEGER NOT NULL,
    snapshot TEXT NOT NULL, wins INTEGER NOT NULL DEFAULT 0, losses INTEGER NOT NULL DEFAULT 0,
    pending_reward INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS pk_board ON pk_players (wins DESC, losses, pid);
CREATE TABLE IF NOT EXISTS pk_bouts (
    id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER NOT NULL, target_pid INTEGER NOT NULL,
    result TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS pk_open_bouts ON pk_bouts (pid, target_pid, result);
)sql";
// Has no IF NOT EXISTS: a second ADD COLUMN of the same name is an error, so Prepare's version
// check must keep this to one run per file. Bouts already stored get opened_ms 0.
constexpr const char* kSchemaV2 = R"sql(
ALTER TABLE pk_bouts ADD COLUMN opened_ms INTEGER NOT NULL DEFAULT 0;
CREATE TABLE limits (
    key TEXT PRIMARY KEY, failures INTEGER NOT NULL DEFAULT 0, wait_until_ms INTEGER NOT NULL DEFAULT 0,
    tokens REAL NOT NULL DEFAULT 0, updated_ms INTEGER NOT NULL DEFAULT 0, count INTEGER NOT NULL DEFAULT 0,
    expires_ms INTEGER NOT NULL);
CREATE INDEX limits_by_expiry ON limits (expires_ms);
)sql";

// A failure of the disk (rather than of the moment) is a StorageFault that names it.
[[noreturn]] void Throw(sqlite3* db, int rc) {
    std::string why = sqlite3_errmsg(db);
    if (const int e = sqlite3_system_errno(db); e != 0) why += std::string(" (") + std::strerror(e) + ")";
    const char* fault = nullptr;
    // The low byte is the primary code, the rest a variant: SQLITE_IOERR_WRITE is 0x30a, and 0x30a
    // & 0xff = 10 is SQLITE_IOERR. Codes not listed, such as SQLITE_BUSY, become a plain
    // runtime_error.
    switch (rc & 0xff) {
        case SQLITE_FULL: fault = "the disk is full"; break;
        case SQLITE_READONLY: fault = "the database is read-only"; break;
        case SQLITE_IOERR:
            fault = rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_TRUNCATE
                        ? "the disk refused a write"
                        : "the disk failed";
            break;
        case SQLITE_CANTOPEN: fault = "the database cannot be opened"; break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: fault = "the database is damaged"; break;
        default: throw std::runtime_error("storage: " + why);
    }
    throw StorageFault(std::string("storage fault, ") + fault + ": " + why);
}

// The connection's prepared statements, kept by their text: a request's few statements are
// compiled once, not at every call (compiling them cost more than running them).
class Statements {
public:
    // Refers to the owner's pointer instead of copying it, because the owner builds this object
    // while the handle is still null and opens the database afterwards.
    explicit Statements(sqlite3*& db) : db_(db) {}
    ~Statements() { Clear(); }
    Statements(const Statements&) = delete;
    Statements& operator=(const Statements&) = delete;

    sqlite3* Db() const { return db_; }
    // A statement of this text, reset and unbound; given back with Return.
    sqlite3_stmt* Take(const char* sql) {
        // Taken out of the list, not shared: two live Stmt objects with the same text get two
        // statements, so neither disturbs the other's rows or bindings.
        auto it = idle_.find(sql);
        if (it != idle_.end() && !it->second.empty()) {
            sqlite3_stmt* s = it->second.back();
            it->second.pop_back();
            return s;
        }
        sqlite3_stmt* s = nullptr;
        if (int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr); rc != SQLITE_OK)
            Throw(db_, rc);
        return s;
    }
    // The reset ends the statement's read; its result is dropped because Step has already reported
    // the failure. Clearing the bindings frees the copied texts and leaves no old value for the
    // next use.
    void Return(sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        idle_[sqlite3_sql(s)].push_back(s);
    }
    // Finalizes them all (before the connection closes).
    void Clear() {
        // Reaches idle statements only, so no Stmt may be alive by now; sqlite3_close refuses a
        // connection with unfinalized statements.
        for (auto& [sql, list] : idle_)
            for (sqlite3_stmt* s : list) sqlite3_finalize(s);
        idle_.clear();
    }

private:
    sqlite3*& db_;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
};

// One use of a statement, from binding to reading; the destructor hands it back to Statements even
// when a throw unwinds. Parameters count from 1, columns from 0.
class Stmt {
public:
    Stmt(Statements& statements, const char* sql)
        : statements_(statements), db_(statements.Db()), s_(statements.Take(sql)) {}
    ~Stmt() { statements_.Return(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be
        // passed. An empty string is bound as empty text, not as NULL.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Bind(int i, int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& Bind(int i, int v) { return Bind(i, static_cast<int64_t>(v)); }
    Stmt& Bind(int i, double v) {
        sqlite3_bind_double(s_, i, v);
        return *this;
    }
    // True while there is a row.
    bool Step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        if ((rc & 0xff) == SQLITE_CONSTRAINT) throw Constraint();
        Throw(db_, rc);
    }
    // Runs a statement that returns no row; false when a uniqueness rule refused it.
    bool Run() {
        try {
            Step();
            return true;
        } catch (const Constraint&) {
            return false;
        }
    }
    std::string Text(int c) const {
        auto* p = sqlite3_column_text(s_, c);
        // sqlite3_column_text comes first because it may convert the value, and the byte count is
        // right only afterwards. NULL reads as an empty string, so telling the two apart takes a
        // condition in the SQL, as in GetBackup.
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s_, c))) : "";
    }
    int64_t Int64(int c) const { return sqlite3_column_int64(s_, c); }
    int Int(int c) const { return sqlite3_column_int(s_, c); }
    double Double(int c) const { return sqlite3_column_double(s_, c); }

    struct Constraint {};

private:
    Statements& statements_;
    sqlite3* db_;
    sqlite3_stmt* s_;
};

// Owns the one connection. The data methods begin no transaction themselves: the caller puts them
// between Begin and Commit or Rollback, and those that read and then write (TakeToken, CountUse,
// TakePendingReward) need that to be one step for other processes. SQLITE_OPEN_NOMUTEX leaves out
// SQLite's own lock on the connection, and the statement cache has none, so threads must take
// turns.
class SqliteStorage : public Storage {
public:
    explicit SqliteStorage(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open can still leave a handle that carries the message and must be closed,
            // so the text is copied first.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageFault("storage fault, the database cannot be opened: " + file + ": " + why);
        }
        try {
            Prepare(file);
        } catch (...) {
            // The destructor does not run when the constructor throws, so the handle is released
            // here; closing it also rolls back a transaction Prepare left open.
            statements_.Clear();
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteStorage() override {
        statements_.Clear();
        sqlite3_close(db_);
    }

    void Begin(Durability durability) override {
        if (durability != synchronous_) {
            Stmt(statements_, durability == Durability::kGrant ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL")
                .Step();
            synchronous_ = durability;
        }
        // IMMEDIATE takes the write lock now, waiting up to kBusyTimeoutMs. No other process can
        // then change what this transaction has read before it writes.
        Stmt(statements_, "BEGIN IMMEDIATE").Step();
    }
    void Commit() override { Stmt(statements_, "COMMIT").Step(); }
    // An error is ignored: after some failures, such as a full disk, SQLite may already have
    // rolled back by itself, and ROLLBACK then finds no transaction.
    void Rollback() override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

    std::optional<std::string> Notice(const std::string& language) override {
        Stmt s(statements_, "SELECT text FROM notices WHERE language = ?");
        s.Bind(1, language);
        if (!s.Step()) return std::nullopt;
        return s.Text(0);
    }
    void SetNotice(const std::string& language, const std::string& text) override {
        Stmt s(statements_, "INSERT INTO notices (language, text) VALUES (?, ?) ON CONFLICT(language) DO UPDATE SET text = excluded.text");
        s.Bind(1, language).Bind(2, text).Run();
    }

    std::optional<std::string> PasswordHash(const std::string& account) override {
        Stmt s(statements_, "SELECT password_hash FROM accounts WHERE name = ?");
        s.Bind(1, account);
        if (!s.Step()) return std::nullopt;
        return s.Text(0);
    }
    // The primary key decides whether the name is free: a second signup for it gets false and the
    // first hash stays.
    bool AddAccount(const std::string& account, const std::string& hash) override {
        Stmt s(statements_, "INSERT INTO accounts (name, password_hash) VALUES (?, ?)");
        return s.Bind(1, account).Bind(2, hash).Run();
    }
    void SetPasswordHash(const std::string& account, const std::string& hash) override {
        Stmt s(statements_, "UPDATE accounts SET password_hash = ? WHERE name = ?");
        s.Bind(1, hash).Bind(2, account).Run();
    }
    void PutBackup(const std::string& account, const Backup& b) override {
        Stmt s(statements_,
               "UPDATE accounts SET backup_uid = ?, level = ?, vip_level = ?, gold = ?, gold_pay = ?, gold_ad = ?, "
               "gold_exchange = ?, gold_ah = ?, db = ?, valid_db = ? WHERE name = ?");
        s.Bind(1, b.uid).Bind(2, b.level).Bind(3, b.vipLevel).Bind(4, b.gold).Bind(5, b.goldPay).Bind(6, b.goldAd);
        s.Bind(7, b.goldExchange).Bind(8, b.goldAh).Bind(9, b.db).Bind(10, b.validDb).Bind(11, account).Run();
    }
    // Gives nullopt both for an unknown account and for one without a backup, since the query asks
    // for db IS NOT NULL.
    std::optional<Backup> GetBackup(const std::string& account) override {
        Stmt s(statements_, kBackupByAccount.c_str());
        s.Bind(1, account);
        if (!s.Step()) return std::nullopt;
        return ReadBackup(s);
    }
    int64_t AccountCount() override {
        Stmt s(statements_, "SELECT COUNT(*) FROM accounts");
        s.Step();
        return s.Int64(0);
    }

    std::optional<GiftCode> FindGiftCode(const std::string& code) override {
        Stmt s(statements_, kGiftCodeByCode.c_str());
        s.Bind(1, code);
        if (!s.Step()) return std::nullopt;
        return ReadGiftCode(s);
    }
    bool AddGiftCode(const GiftCode& g) override {
        Stmt s(statements_,
               "INSERT INTO gift_codes (code, type, game_gold, game_gold_ext, item_id, item_count, use_limit, end_date) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        s.Bind(1, g.code).Bind(2, g.type).Bind(3, g.gameGold).Bind(4, g.gameGoldExt).Bind(5, g.itemId);
        return s.Bind(6, g.itemCount).Bind(7, g.useLimit).Bind(8, g.endDate).Run();
    }
    bool GiftCodeUsedBy(const std::string& code, const std::string& uid) override {
        Stmt s(statements_, "SELECT 1 FROM gift_code_uses WHERE code = ? AND uid = ?");
        s.Bind(1, code).Bind(2, uid);
        return s.Step();
    }
    // Call it after GiftCodeUsedBy said no, in the same transaction: the pair and the code's total
    // sit in two tables, and the total rises at each call.
    void RecordGiftCodeUse(const std::string& code, const std::string& uid) override {
        Stmt use(statements_, "INSERT INTO gift_code_uses (code, uid) VALUES (?, ?)");
        use.Bind(1, code).Bind(2, uid).Run();
        Stmt count(statements_, "UPDATE gift_codes SET uses = uses + 1 WHERE code = ?");
        count.Bind(1, code).Run();
    }

    bool AddOrder(const std::string& orderId, const std::string& uid, int gold, int goldExt) override {
        Stmt s(statements_, "INSERT INTO orders (order_id, uid, game_gold, game_gold_ext) VALUES (?, ?, ?, ?)");
        return s.Bind(1, orderId).Bind(2, uid).Bind(3, gold).Bind(4, goldExt).Run();
    }
    // Least answered first, then oldest. With order 1 answered once and order 2 not yet, order 2
    // comes; after it is marked, both stand at one and order 1 comes again. The answered count in
    // the result tells the caller whether it is a repeat.
    std::optional<Order> NextOrder(const std::string& uid) override {
        Stmt s(statements_,
               "SELECT id, order_id, uid, game_gold, game_gold_ext, answered FROM orders WHERE uid = ? "
               "ORDER BY answered, id LIMIT 1");
        s.Bind(1, uid);
        if (!s.Step()) return std::nullopt;
        return Order{s.Int64(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4), s.Int(5)};
    }
    void MarkOrderAnswered(int64_t id) override {
        Stmt s(statements_, "UPDATE orders SET answered = answered + 1 WHERE id = ?");
        s.Bind(1, id).Run();
    }

    std::optional<PkPlayer> PkPlayerByUid(const std::string& uid) override {
        Stmt s(statements_, kPkByUid.c_str());
        s.Bind(1, uid);
        if (!s.Step()) return std::nullopt;
        return ReadPk(s);
    }
    std::optional<PkPlayer> PkPlayerByPid(int pid) override {
        Stmt s(statements_, kPkByPid.c_str());
        s.Bind(1, pid);
        if (!s.Step()) return std::nullopt;
        return ReadPk(s);
    }
    // A known uid keeps its pid, wins, losses and pending reward. The pid is read back by uid
    // because an update gives no new insert id to take it from.
    int PutPkPlayer(const std::string& uid, const std::string& name, int level, const std::string& snapshot) override {
        Stmt s(statements_,
               "INSERT INTO pk_players (uid, name, level, snapshot) VALUES (?, ?, ?, ?) ON CONFLICT(uid) DO UPDATE "
               "SET name = excluded.name, level = excluded.level, snapshot = excluded.snapshot");
        s.Bind(1, uid).Bind(2, name).Bind(3, level).Bind(4, snapshot).Run();
        return PkPlayerByUid(uid)->pid;
    }
    // Drops the player's open bouts against every target first, so a player has at most one open
    // bout; closed ones stay.
    void OpenBout(int pid, int targetPid, int64_t nowMs) override {
        Stmt drop(statements_, "DELETE FROM pk_bouts WHERE pid = ? AND result = ''");
        drop.Bind(1, pid).Run();
        Stmt s(statements_, "INSERT INTO pk_bouts (pid, target_pid, opened_ms) VALUES (?, ?, ?)");
        s.Bind(1, pid).Bind(2, targetPid).Bind(3, nowMs).Run();
    }
    std::optional<int64_t> OpenBoutTime(int pid, int targetPid) override {
        Stmt s(statements_, "SELECT opened_ms FROM pk_bouts WHERE pid = ? AND target_pid = ? AND result = '' ORDER BY id LIMIT 1");
        s.Bind(1, pid).Bind(2, targetPid);
        if (!s.Step()) return std::nullopt;
        return s.Int64(0);
    }
    // A closed bout no longer matches result = '', so a second report changes no row and gives
    // false; the caller can count each bout once.
    bool CloseBout(int pid, int targetPid, bool won) override {
        Stmt s(statements_,
               "UPDATE pk_bouts SET result = ? WHERE id = (SELECT id FROM pk_bouts WHERE pid = ? AND target_pid = ? "
               "AND result = '' ORDER BY id LIMIT 1)");
        s.Bind(1, std::string(won ? "win" : "lost")).Bind(2, pid).Bind(3, targetPid).Run();
        return sqlite3_changes(db_) == 1;
    }
    // The reward is added for a loss as well as a win, so an unpaid result needs reward 0.
    void AddPkResult(int pid, bool won, int reward) override {
        Stmt s(statements_,
               won ? "UPDATE pk_players SET wins = wins + 1, pending_reward = pending_reward + ? WHERE pid = ?"
                   : "UPDATE pk_players SET losses = losses + 1, pending_reward = pending_reward + ? WHERE pid = ?");
        s.Bind(1, reward).Bind(2, pid).Run();
    }
    // Returns the amount read before the reset: with 40 pending, the first call gives 40 and the
    // next 0. Outside a transaction, a reward added by another process between the two statements
    // would be lost.
    int TakePendingReward(int pid) override {
        auto p = PkPlayerByPid(pid);
        if (!p || p->pendingReward == 0) return 0;
        Stmt s(statements_, "UPDATE pk_players SET pending_reward = 0 WHERE pid = ?");
        s.Bind(1, pid).Run();
        return p->pendingReward;
    }
    std::vector<PkPlayer> Board(int limit) override {
        Stmt s(statements_, kBoard.c_str());
        s.Bind(1, limit);
        std::vector<PkPlayer> out;
        while (s.Step()) out.push_back(ReadPk(s));
        return out;
    }
    // One more than the number of players ahead, in the order Board uses, so the two must change
    // together. For 5 wins, 2 losses and pid 7, players with 6 wins, with 5 wins and 1 loss, and
    // with 5 wins, 2 losses and pid 3 are ahead: rank 4. An unknown pid gives 0.
    int Rank(int pid) override {
        auto p = PkPlayerByPid(pid);
        if (!p) return 0;
        Stmt s(statements_,
               "SELECT COUNT(*) FROM pk_players WHERE wins > ?1 OR (wins = ?1 AND losses < ?2) OR "
               "(wins = ?1 AND losses = ?2 AND pid < ?3)");
        s.Bind(1, p->wins).Bind(2, p->losses).Bind(3, pid);
        s.Step();
        return s.Int(0) + 1;
    }
    int PkPlayerCount() override {
        Stmt s(statements_, "SELECT COUNT(*) FROM pk_players");
        s.Step();
        return s.Int(0);
    }

    // An expired row counts as missing even before PurgeExpired removes it, so the caller gets a
    // default Backoff.
    Backoff GetBackoff(const std::string& key, int64_t nowMs) override {
        Stmt s(statements_, "SELECT failures, wait_until_ms FROM limits WHERE key = ? AND expires_ms > ?");
        s.Bind(1, key).Bind(2, nowMs);
        if (!s.Step()) return {};
        return Backoff{s.Int(0), s.Int64(1)};
    }
    // REPLACE writes a whole new row, and columns not named fall back to their defaults.
    // Back-offs, buckets and counters share this table, so each needs keys of its own, or one
    // would wipe the other's values.
    void PutBackoff(const std::string& key, const Backoff& b, int64_t expiresMs) override {
        Stmt s(statements_, "INSERT OR REPLACE INTO limits (key, failures, wait_until_ms, expires_ms) VALUES (?, ?, ?, ?)");
        s.Bind(1, key).Bind(2, b.failures).Bind(3, b.waitUntilMs).Bind(4, expiresMs).Run();
    }
    void ClearBackoff(const std::string& key) override {
        Stmt s(statements_, "DELETE FROM limits WHERE key = ?");
        s.Bind(1, key).Run();
    }
    // TakeFromBucket works out the refill from the stored tokens and time; without a live row it
    // gets an empty optional. The new state is stored even when no token was taken.
    bool TakeToken(const std::string& key, int64_t nowMs, double perSecond, double burst) override {
        std::optional<BucketRow> row;
        {
            Stmt s(statements_, "SELECT tokens, updated_ms FROM limits WHERE key = ? AND expires_ms > ?");
            s.Bind(1, key).Bind(2, nowMs);
            if (s.Step()) row = BucketRow{s.Double(0), s.Int64(1)};
        }
        const BucketTake take = TakeFromBucket(row, nowMs, perSecond, burst);
        Stmt s(statements_, "INSERT OR REPLACE INTO limits (key, tokens, updated_ms, expires_ms) VALUES (?, ?, ?, ?)");
        s.Bind(1, key).Bind(2, take.tokens).Bind(3, nowMs).Bind(4, take.fullMs).Run();
        return take.taken;
    }
    // The first use fixes the end of the period; later ones keep the stored end, so they cannot
    // stretch it. With limit 10 the tenth call finds 9, stores 10 and gives true; the eleventh
    // finds 10 and gives false without writing.
    bool CountUse(const std::string& key, int limit, int64_t nowMs, int64_t expiresMs) override {
        int count = 0;
        {
            Stmt s(statements_, "SELECT count, expires_ms FROM limits WHERE key = ? AND expires_ms > ?");
            s.Bind(1, key).Bind(2, nowMs);
            if (s.Step()) {
                count = s.Int(0);
                expiresMs = s.Int64(1);
            }
        }
        if (count >= limit) return false;
        Stmt s(statements_, "INSERT OR REPLACE INTO limits (key, count, expires_ms) VALUES (?, ?, ?)");
        s.Bind(1, key).Bind(2, count + 1).Bind(3, expiresMs).Run();
        return true;
    }
    // The complement of the expires_ms > ? in the reads, so it deletes only rows they already
    // ignore at that time.
    void PurgeExpired(int64_t nowMs) override {
        Stmt s(statements_, "DELETE FROM limits WHERE expires_ms <= ?");
        s.Bind(1, nowMs).Run();
    }

private:
    // The column list must keep the order in which ReadBackup takes the columns; the same holds
    // for the queries below and their readers.
    inline static const std::string kBackupByAccount =
        std::string("SELECT ") + kBackupColumns + " FROM accounts WHERE name = ? AND db IS NOT NULL";
    inline static const std::string kGiftCodeByCode =
        std::string("SELECT ") + kGiftCodeColumns + " FROM gift_codes WHERE code = ?";
    inline static const std::string kPkByUid = std::string("SELECT ") + kPkColumns + " FROM pk_players WHERE uid = ?";
    inline static const std::string kPkByPid = std::string("SELECT ") + kPkColumns + " FROM pk_players WHERE pid = ?";
    inline static const std::string kBoard =
        std::string("SELECT ") + kPkColumns + " FROM pk_players ORDER BY wins DESC, losses, pid LIMIT ?";

    // WAL mode, then the schema made or brought up to date in one write transaction (so two
    // processes opening one new file at once make it once).
    void Prepare(const std::string& file) {
        // Comes first so that later calls return extended codes, which Throw needs to tell a
        // refused write from other disk errors.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // Two processes opening a new file at once both turn it to WAL; SQLite refuses one of
        // them at once, without waiting (they would wait for each other): that one asks again.
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);;) {
            const int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) break;
            if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > until)
                Throw(db_, sqlite3_extended_errcode(db_));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
        Exec("BEGIN IMMEDIATE");
        // Read under the write lock: a second process waits at BEGIN and then sees the version the
        // first one set. A new file reads 0.
        const int version = [&] {
            Stmt v(statements_, "PRAGMA user_version");
            v.Step();
            return v.Int(0);
        }();
        if (version > kSchemaVersion) {
            Exec("ROLLBACK");
            throw std::runtime_error("storage: " + file + " was written by a newer server (schema " +
                                     std::to_string(version) + ")");
        }
        // A file at 0 runs both scripts, one at 1 just the second, one at 2 neither. The number is
        // written in the same transaction, so a crash cannot leave a schema that disagrees with
        // it. A further version needs its own step here and a higher kSchemaVersion.
        if (version < 1) Exec(kSchemaV1);
        if (version < 2) Exec(kSchemaV2);
        if (version < kSchemaVersion) Exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
        Exec("COMMIT");
    }
    void Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            const int rc = sqlite3_extended_errcode(db_);
            sqlite3_free(err);
            Throw(db_, rc);
        }
    }
    sqlite3* db_ = nullptr;
    Statements statements_{db_};
    // What the connection is set to now. It starts at kPlain because Prepare sets NORMAL, the
    // level Begin uses for kPlain.
    Durability synchronous_ = Durability::kPlain;
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file) { return std::make_unique<SqliteStorage>(file); }

}  // namespace server
