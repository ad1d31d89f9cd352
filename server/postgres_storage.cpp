// The storage on PostgreSQL through libpq: a pool of connections, each thread's transaction on
// its own connection, SERIALIZABLE, prepared statements with bound values only.
//
// Every rule that must hold across server processes is a transaction here: SERIALIZABLE makes
// any mix of concurrent requests (from one process or several) end as if they had run one after
// another, so a check-then-write of the rules (a one-use gift code, an order's count, a bout's
// close, a new board number) cannot be raced. A transaction that PostgreSQL cancels for that
// (SQLSTATE 40001, or a deadlock 40P01) is reported as StorageConflict, and the caller runs the
// whole request's calls again (server::InTransaction). So that a busy row (one gift code used by
// many players at once) cannot make the same requests lose again and again, a transaction run
// again after a conflict runs alone: every transaction first takes a shared lock on the table
// `turns`, and one run again takes it exclusively, before its snapshot, so it waits for the ones
// under way and new ones wait for it.
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "server/storage.h"
#include "server/storage_rows.h"

namespace server {

namespace {

constexpr int kSchemaVersion = 1;
constexpr auto kWaitForConnection = std::chrono::seconds(5);
// Serialises the schema's creation between processes starting at once.
constexpr int64_t kSchemaLockKey = 0x7448'5343'4845'4d41;  // "tHSCHEMA"

constexpr const char* kSchema = R"sql(
CREATE TABLE notices (language TEXT PRIMARY KEY, text TEXT NOT NULL);
CREATE TABLE accounts (
    name TEXT PRIMARY KEY, password_hash TEXT NOT NULL,
    backup_uid TEXT, level INTEGER, vip_level INTEGER, gold INTEGER, gold_pay INTEGER,
    gold_ad INTEGER, gold_exchange INTEGER, gold_ah INTEGER, db TEXT, valid_db TEXT);
CREATE TABLE gift_codes (
    code TEXT PRIMARY KEY, type TEXT NOT NULL, game_gold INTEGER NOT NULL, game_gold_ext INTEGER NOT NULL,
    item_id INTEGER NOT NULL, item_count INTEGER NOT NULL, use_limit INTEGER NOT NULL,
    uses INTEGER NOT NULL DEFAULT 0, end_date TEXT NOT NULL DEFAULT '');
CREATE TABLE gift_code_uses (code TEXT NOT NULL, uid TEXT NOT NULL, PRIMARY KEY (code, uid));
CREATE TABLE orders (
    id BIGSERIAL PRIMARY KEY, order_id TEXT NOT NULL UNIQUE, uid TEXT NOT NULL,
    game_gold INTEGER NOT NULL, game_gold_ext INTEGER NOT NULL, answered INTEGER NOT NULL DEFAULT 0);
CREATE INDEX orders_by_uid ON orders (uid, answered, id);
CREATE TABLE pk_players (
    pid INTEGER PRIMARY KEY, uid TEXT NOT NULL UNIQUE, name TEXT NOT NULL, level INTEGER NOT NULL,
    snapshot TEXT NOT NULL, wins INTEGER NOT NULL DEFAULT 0, losses INTEGER NOT NULL DEFAULT 0,
    pending_reward INTEGER NOT NULL DEFAULT 0);
CREATE INDEX pk_board ON pk_players (wins DESC, losses, pid);
CREATE TABLE pk_bouts (
    id BIGSERIAL PRIMARY KEY, pid INTEGER NOT NULL, target_pid INTEGER NOT NULL,
    result TEXT NOT NULL DEFAULT '', opened_ms BIGINT NOT NULL DEFAULT 0);
CREATE INDEX pk_open_bouts ON pk_bouts (pid, target_pid, result);
CREATE TABLE limits (
    key TEXT PRIMARY KEY, failures INTEGER NOT NULL DEFAULT 0, wait_until_ms BIGINT NOT NULL DEFAULT 0,
    tokens DOUBLE PRECISION NOT NULL DEFAULT 0, updated_ms BIGINT NOT NULL DEFAULT 0,
    count INTEGER NOT NULL DEFAULT 0, expires_ms BIGINT NOT NULL);
CREATE INDEX limits_by_expiry ON limits (expires_ms);
CREATE TABLE turns ();
)sql";

// A value bound to a statement: text, as PostgreSQL reads its literals.
struct Param {
    std::string text;
    Param(const std::string& s) : text(s) {}  // NOLINT: implicit by design
    Param(const char* s) : text(s) {}         // NOLINT
    Param(int v) : text(std::to_string(v)) {}  // NOLINT
    Param(int64_t v) : text(std::to_string(v)) {}  // NOLINT
    Param(double v) {  // NOLINT: exact, as PostgreSQL reads it back
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        text = buf;
    }
};

// One statement's result.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int Rows() const { return PQntuples(r_); }
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col), static_cast<size_t>(PQgetlength(r_, row, col)));
    }
    bool Null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    int64_t Int64(int row, int col) const { return Null(row, col) ? 0 : std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
    int Int(int row, int col) const { return static_cast<int>(Int64(row, col)); }
    double Double(int row, int col) const { return Null(row, col) ? 0 : std::strtod(PQgetvalue(r_, row, col), nullptr); }
    std::string Status() const { return PQcmdStatus(r_); }
    // Rows an INSERT, UPDATE or DELETE touched.
    int Changed() const { return std::atoi(PQcmdTuples(r_)); }

private:
    PGresult* r_;
};

// One row of a result, as the readers of storage_rows.h take it.
struct ResultRow {
    const Result& result;
    int row;
    std::string Text(int col) const { return result.Text(row, col); }
    int Int(int col) const { return result.Int(row, col); }
};

void IgnoreNotice(void*, const char*) {}

// One connection and the statements prepared on it.
class Connection {
public:
    explicit Connection(PGconn* c) : c_(c) { PQsetNoticeProcessor(c_, IgnoreNotice, nullptr); }
    ~Connection() { PQfinish(c_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Lost() const { return lost_ || PQstatus(c_) != CONNECTION_OK; }
    // Outside any transaction (one that failed at BEGIN, or was left open, is not).
    bool Idle() const { return PQtransactionStatus(c_) == PQTRANS_IDLE; }

    // Runs a statement without values (several may be given at once).
    Result Exec(const char* sql) { return Check(PQexec(c_, sql), nullptr); }

    // Runs a statement, prepared on this connection at its first use.
    Result Run(const char* sql, std::initializer_list<Param> params, const char* uniqueIsConflict = nullptr) {
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            std::string name = "s" + std::to_string(prepared_.size());
            Check(PQprepare(c_, name.c_str(), sql, static_cast<int>(params.size()), nullptr), nullptr);
            it = prepared_.emplace(sql, std::move(name)).first;
        }
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const Param& p : params) values.push_back(p.text.c_str());
        return Check(PQexecPrepared(c_, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                    nullptr, 0),
                     uniqueIsConflict);
    }

private:
    // Throws for a failed statement: StorageConflict for a lost race (and for a uniqueness rule
    // the caller names as one: a key two transactions chose at once).
    Result Check(PGresult* raw, const char* uniqueIsConflict) {
        Result r(raw);
        const ExecStatusType st = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
        const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        std::string why = raw ? PQresultErrorMessage(raw) : PQerrorMessage(c_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        if (code == "40001" || code == "40P01" || (uniqueIsConflict && code == "23505"))
            throw StorageConflict("storage: " + why);
        // The database's disk refused the write (full, an I/O error, a read-only server).
        if (code == "53100" || code == "58030" || code == "25006") throw StorageFault("storage: " + why);
        if (PQstatus(c_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0) {
            lost_ = true;
            throw std::runtime_error("storage: lost the database connection: " + why);
        }
        throw std::runtime_error("storage: " + why);
    }

    PGconn* c_;
    bool lost_ = false;
    std::unordered_map<const char*, std::string> prepared_;  // by the statement text's address
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool IsPostgresUri(const std::string& text) {
    return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

std::string UriWithoutPassword(const std::string& uri) {
    std::string out = uri;
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = out.find_first_of("/?", start);
        const size_t at = out.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= start) {
            const size_t colon = out.find(':', start);
            if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
        }
    }
    // A password among the query's parameters.
    const size_t query = out.find('?');
    if (query != std::string::npos) {
        std::string kept = out.substr(0, query);
        char sep = '?';
        size_t at = query + 1;
        while (at <= out.size()) {
            size_t end = out.find('&', at);
            if (end == std::string::npos) end = out.size();
            const std::string pair = out.substr(at, end - at);
            if (!pair.empty() && !StartsWith(pair, "password=")) {
                kept += sep + pair;
                sep = '&';
            }
            at = end + 1;
        }
        out = kept;
    }
    return out;
}

namespace {

class PostgresStorage : public Storage {
public:
    PostgresStorage(std::string uri, int poolSize) : uri_(std::move(uri)), poolSize_(std::max(1, poolSize)) {}
    ~PostgresStorage() override = default;

    // Opens one connection now (and with it the schema).
    void Connect() { Release(Acquire()); }

    bool ServesThreadsAtOnce() const override { return true; }

    // A plain transaction may be lost on a power cut (never half-kept); one that grants reaches
    // the disk before Commit returns.
    void Begin(Durability durability) override {
        Bound& b = Mine();
        std::string begin = "BEGIN ISOLATION LEVEL SERIALIZABLE; ";
        begin += b.runAlone ? "LOCK TABLE turns IN EXCLUSIVE MODE" : "LOCK TABLE turns IN ROW SHARE MODE";
        if (durability != Durability::kGrant) begin += "; SET LOCAL synchronous_commit = off";
        if (b.c) throw std::logic_error("storage: a transaction is already open on this thread");
        // A pooled connection may have been lost while idle: one that fails at BEGIN is
        // replaced once, since nothing of the transaction has run yet.
        for (int attempt = 0;; ++attempt) {
            b.c = Acquire();
            try {
                b.c->Exec(begin.c_str());
                b.runAlone = false;
                return;
            } catch (const std::exception&) {
                Release(std::move(b.c));
                if (attempt == 1) throw;
            }
        }
    }
    void Commit() override {
        Bound& b = Mine();
        if (!b.c) throw std::logic_error("storage: no transaction to commit");
        std::unique_ptr<Connection> c = std::move(b.c);
        try {
            Result r = c->Exec("COMMIT");
            // COMMIT of a transaction that failed is a ROLLBACK.
            if (r.Status() != "COMMIT") throw std::runtime_error("storage: the transaction was rolled back");
            Release(std::move(c));
        } catch (const StorageConflict&) {
            b.runAlone = true;
            Release(std::move(c));
            throw;
        } catch (...) {
            Release(std::move(c));
            throw;
        }
    }
    void Rollback() override {
        Bound& b = Mine();
        if (!b.c) return;
        std::unique_ptr<Connection> c = std::move(b.c);
        if (!c->Lost()) {
            try {
                c->Exec("ROLLBACK");
            } catch (...) {
            }
        }
        Release(std::move(c));
    }

    std::optional<std::string> Notice(const std::string& language) override {
        return With([&](Connection& c) -> std::optional<std::string> {
            Result r = c.Run("SELECT text FROM notices WHERE language = $1", {language});
            if (r.Rows() == 0) return std::nullopt;
            return r.Text(0, 0);
        });
    }
    void SetNotice(const std::string& language, const std::string& text) override {
        With([&](Connection& c) {
            c.Run("INSERT INTO notices (language, text) VALUES ($1, $2) "
                  "ON CONFLICT (language) DO UPDATE SET text = excluded.text",
                  {language, text});
        });
    }

    std::optional<std::string> PasswordHash(const std::string& account) override {
        return With([&](Connection& c) -> std::optional<std::string> {
            Result r = c.Run("SELECT password_hash FROM accounts WHERE name = $1", {account});
            if (r.Rows() == 0) return std::nullopt;
            return r.Text(0, 0);
        });
    }
    bool AddAccount(const std::string& account, const std::string& hash) override {
        return With([&](Connection& c) {
            return c.Run("INSERT INTO accounts (name, password_hash) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                         {account, hash})
                       .Changed() == 1;
        });
    }
    void SetPasswordHash(const std::string& account, const std::string& hash) override {
        With([&](Connection& c) { c.Run("UPDATE accounts SET password_hash = $2 WHERE name = $1", {account, hash}); });
    }
    void PutBackup(const std::string& account, const Backup& b) override {
        With([&](Connection& c) {
            c.Run("UPDATE accounts SET backup_uid = $1, level = $2, vip_level = $3, gold = $4, gold_pay = $5, "
                  "gold_ad = $6, gold_exchange = $7, gold_ah = $8, db = $9, valid_db = $10 WHERE name = $11",
                  {b.uid, b.level, b.vipLevel, b.gold, b.goldPay, b.goldAd, b.goldExchange, b.goldAh, b.db, b.validDb,
                   account});
        });
    }
    std::optional<Backup> GetBackup(const std::string& account) override {
        return With([&](Connection& c) -> std::optional<Backup> {
            Result r = c.Run(kBackupByAccount.c_str(), {account});
            if (r.Rows() == 0) return std::nullopt;
            return ReadBackup(ResultRow{r, 0});
        });
    }
    int64_t AccountCount() override {
        return With([&](Connection& c) { return c.Run("SELECT COUNT(*) FROM accounts", {}).Int64(0, 0); });
    }

    std::optional<GiftCode> FindGiftCode(const std::string& code) override {
        return With([&](Connection& c) -> std::optional<GiftCode> {
            Result r = c.Run(kGiftCodeByCode.c_str(), {code});
            if (r.Rows() == 0) return std::nullopt;
            return ReadGiftCode(ResultRow{r, 0});
        });
    }
    bool AddGiftCode(const GiftCode& g) override {
        return With([&](Connection& c) {
            return c.Run("INSERT INTO gift_codes (code, type, game_gold, game_gold_ext, item_id, item_count, "
                         "use_limit, end_date) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING",
                         {g.code, g.type, g.gameGold, g.gameGoldExt, g.itemId, g.itemCount, g.useLimit, g.endDate})
                       .Changed() == 1;
        });
    }
    bool GiftCodeUsedBy(const std::string& code, const std::string& uid) override {
        return With([&](Connection& c) {
            return c.Run("SELECT 1 FROM gift_code_uses WHERE code = $1 AND uid = $2", {code, uid}).Rows() > 0;
        });
    }
    void RecordGiftCodeUse(const std::string& code, const std::string& uid) override {
        With([&](Connection& c) {
            if (c.Run("INSERT INTO gift_code_uses (code, uid) VALUES ($1, $2) ON CONFLICT DO NOTHING", {code, uid})
                    .Changed() == 1)
                c.Run("UPDATE gift_codes SET uses = uses + 1 WHERE code = $1", {code});
        });
    }

    bool AddOrder(const std::string& orderId, const std::string& uid, int gold, int goldExt) override {
        return With([&](Connection& c) {
            return c.Run("INSERT INTO orders (order_id, uid, game_gold, game_gold_ext) VALUES ($1, $2, $3, $4) "
                         "ON CONFLICT DO NOTHING",
                         {orderId, uid, gold, goldExt})
                       .Changed() == 1;
        });
    }
    std::optional<Order> NextOrder(const std::string& uid) override {
        return With([&](Connection& c) -> std::optional<Order> {
            Result r = c.Run("SELECT id, order_id, uid, game_gold, game_gold_ext, answered FROM orders WHERE uid = $1 "
                             "ORDER BY answered, id LIMIT 1",
                             {uid});
            if (r.Rows() == 0) return std::nullopt;
            return Order{r.Int64(0, 0), r.Text(0, 1), r.Text(0, 2), r.Int(0, 3), r.Int(0, 4), r.Int(0, 5)};
        });
    }
    void MarkOrderAnswered(int64_t id) override {
        With([&](Connection& c) { c.Run("UPDATE orders SET answered = answered + 1 WHERE id = $1", {id}); });
    }

    std::optional<PkPlayer> PkPlayerByUid(const std::string& uid) override {
        return With([&](Connection& c) { return OnePk(c.Run(kPkByUid.c_str(), {uid})); });
    }
    std::optional<PkPlayer> PkPlayerByPid(int pid) override {
        return With([&](Connection& c) { return OnePk(c.Run(kPkByPid.c_str(), {pid})); });
    }
    int PutPkPlayer(const std::string& uid, const std::string& name, int level, const std::string& snapshot) override {
        return With([&](Connection& c) {
            Result updated = c.Run("UPDATE pk_players SET name = $2, level = $3, snapshot = $4 WHERE uid = $1 RETURNING pid",
                                   {uid, name, level, snapshot});
            if (updated.Rows() > 0) return updated.Int(0, 0);
            // The next number: two new players at once choose the same one, and the later of
            // them runs again (a conflict), so every number is given once and none is skipped.
            Result added = c.Run(
                "INSERT INTO pk_players (pid, uid, name, level, snapshot) "
                "SELECT COALESCE(MAX(pid), 0) + 1, $1, $2, $3, $4 FROM pk_players RETURNING pid",
                {uid, name, level, snapshot}, "a new number or uid chosen at once by another transaction");
            return added.Int(0, 0);
        });
    }
    void OpenBout(int pid, int targetPid, int64_t nowMs) override {
        With([&](Connection& c) {
            c.Run("DELETE FROM pk_bouts WHERE pid = $1 AND result = ''", {pid});
            c.Run("INSERT INTO pk_bouts (pid, target_pid, opened_ms) VALUES ($1, $2, $3)", {pid, targetPid, nowMs});
        });
    }
    std::optional<int64_t> OpenBoutTime(int pid, int targetPid) override {
        return With([&](Connection& c) -> std::optional<int64_t> {
            Result r = c.Run("SELECT opened_ms FROM pk_bouts WHERE pid = $1 AND target_pid = $2 AND result = '' "
                             "ORDER BY id LIMIT 1",
                             {pid, targetPid});
            if (r.Rows() == 0) return std::nullopt;
            return r.Int64(0, 0);
        });
    }
    bool CloseBout(int pid, int targetPid, bool won) override {
        return With([&](Connection& c) {
            return c.Run("UPDATE pk_bouts SET result = $1 WHERE id = (SELECT id FROM pk_bouts WHERE pid = $2 AND "
                         "target_pid = $3 AND result = '' ORDER BY id LIMIT 1)",
                         {won ? "win" : "lost", pid, targetPid})
                       .Changed() == 1;
        });
    }
    void AddPkResult(int pid, bool won, int reward) override {
        With([&](Connection& c) {
            c.Run(won ? "UPDATE pk_players SET wins = wins + 1, pending_reward = pending_reward + $1 WHERE pid = $2"
                      : "UPDATE pk_players SET losses = losses + 1, pending_reward = pending_reward + $1 WHERE pid = $2",
                  {reward, pid});
        });
    }
    int TakePendingReward(int pid) override {
        return With([&](Connection& c) {
            Result r = c.Run("SELECT pending_reward FROM pk_players WHERE pid = $1", {pid});
            if (r.Rows() == 0 || r.Int(0, 0) == 0) return 0;
            c.Run("UPDATE pk_players SET pending_reward = 0 WHERE pid = $1", {pid});
            return r.Int(0, 0);
        });
    }
    std::vector<PkPlayer> Board(int limit) override {
        return With([&](Connection& c) {
            Result r = c.Run(kBoard.c_str(), {limit});
            std::vector<PkPlayer> out;
            for (int i = 0; i < r.Rows(); ++i) out.push_back(ReadPk(ResultRow{r, i}));
            return out;
        });
    }
    int Rank(int pid) override {
        return With([&](Connection& c) {
            Result r = c.Run(
                "SELECT COUNT(*) FROM pk_players o, pk_players p WHERE p.pid = $1 AND (o.wins > p.wins OR "
                "(o.wins = p.wins AND o.losses < p.losses) OR (o.wins = p.wins AND o.losses = p.losses AND o.pid < p.pid))",
                {pid});
            Result exists = c.Run("SELECT 1 FROM pk_players WHERE pid = $1", {pid});
            return exists.Rows() == 0 ? 0 : r.Int(0, 0) + 1;
        });
    }
    int PkPlayerCount() override {
        return With([&](Connection& c) { return c.Run("SELECT COUNT(*) FROM pk_players", {}).Int(0, 0); });
    }

    // The limits are rows with an expiry, read and written in the request's own transaction.
    Backoff GetBackoff(const std::string& key, int64_t nowMs) override {
        return With([&](Connection& c) {
            Result r = c.Run("SELECT failures, wait_until_ms FROM limits WHERE key = $1 AND expires_ms > $2", {key, nowMs});
            return r.Rows() == 0 ? Backoff{} : Backoff{r.Int(0, 0), r.Int64(0, 1)};
        });
    }
    void PutBackoff(const std::string& key, const Backoff& b, int64_t expiresMs) override {
        With([&](Connection& c) {
            c.Run(kReplaceLimit, {key, b.failures, b.waitUntilMs, 0.0, int64_t{0}, 0, expiresMs});
        });
    }
    void ClearBackoff(const std::string& key) override {
        With([&](Connection& c) { c.Run("DELETE FROM limits WHERE key = $1", {key}); });
    }
    bool TakeToken(const std::string& key, int64_t nowMs, double perSecond, double burst) override {
        return With([&](Connection& c) {
            Result r = c.Run("SELECT tokens, updated_ms FROM limits WHERE key = $1 AND expires_ms > $2", {key, nowMs});
            std::optional<BucketRow> row;
            if (r.Rows() > 0) row = BucketRow{r.Double(0, 0), r.Int64(0, 1)};
            const BucketTake take = TakeFromBucket(row, nowMs, perSecond, burst);
            c.Run(kReplaceLimit, {key, 0, int64_t{0}, take.tokens, nowMs, 0, take.fullMs});
            return take.taken;
        });
    }
    bool CountUse(const std::string& key, int limit, int64_t nowMs, int64_t expiresMs) override {
        return With([&](Connection& c) {
            int count = 0;
            int64_t expires = expiresMs;
            Result r = c.Run("SELECT count, expires_ms FROM limits WHERE key = $1 AND expires_ms > $2", {key, nowMs});
            if (r.Rows() > 0) {
                count = r.Int(0, 0);
                expires = r.Int64(0, 1);
            }
            if (count >= limit) return false;
            c.Run(kReplaceLimit, {key, 0, int64_t{0}, 0.0, int64_t{0}, count + 1, expires});
            return true;
        });
    }
    void PurgeExpired(int64_t nowMs) override {
        With([&](Connection& c) { c.Run("DELETE FROM limits WHERE expires_ms <= $1", {nowMs}); });
    }

private:
    // A limit row replaced whole: key, failures, wait_until_ms, tokens, updated_ms, count, expires_ms.
    static constexpr const char* kReplaceLimit =
        "INSERT INTO limits (key, failures, wait_until_ms, tokens, updated_ms, count, expires_ms) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (key) DO UPDATE SET failures = excluded.failures, "
        "wait_until_ms = excluded.wait_until_ms, tokens = excluded.tokens, updated_ms = excluded.updated_ms, "
        "count = excluded.count, expires_ms = excluded.expires_ms";
    // Prepared by their text's address, so each is one string for the process's life.
    inline static const std::string kBackupByAccount =
        std::string("SELECT ") + kBackupColumns + " FROM accounts WHERE name = $1 AND db IS NOT NULL";
    inline static const std::string kGiftCodeByCode =
        std::string("SELECT ") + kGiftCodeColumns + " FROM gift_codes WHERE code = $1";
    inline static const std::string kPkByUid = std::string("SELECT ") + kPkColumns + " FROM pk_players WHERE uid = $1";
    inline static const std::string kPkByPid = std::string("SELECT ") + kPkColumns + " FROM pk_players WHERE pid = $1";
    inline static const std::string kBoard =
        std::string("SELECT ") + kPkColumns + " FROM pk_players ORDER BY wins DESC, losses, pid LIMIT $1";

    static std::optional<PkPlayer> OnePk(const Result& r) {
        if (r.Rows() == 0) return std::nullopt;
        return ReadPk(ResultRow{r, 0});
    }

    // The connection of this thread's open transaction, per storage.
    struct Bound {
        const PostgresStorage* owner = nullptr;
        std::unique_ptr<Connection> c;
        bool runAlone = false;  // the last transaction conflicted: the next one runs alone
    };
    Bound& Mine() {
        thread_local std::vector<Bound> bound;
        for (Bound& b : bound)
            if (b.owner == this) return b;
        for (Bound& b : bound)
            if (!b.c) {
                b.owner = this;
                return b;
            }
        bound.push_back(Bound{this, nullptr, false});
        return bound.back();
    }

    // Runs f on this thread's transaction, or (a call outside Begin and Commit) on a pooled
    // connection as one statement of its own.
    template <class F>
    auto With(F&& f) -> std::invoke_result_t<F&, Connection&> {
        Bound& b = Mine();
        if (b.c) {
            try {
                return f(*b.c);
            } catch (const StorageConflict&) {
                b.runAlone = true;
                throw;
            }
        }
        std::unique_ptr<Connection> c = Acquire();
        try {
            if constexpr (std::is_void_v<decltype(f(*c))>) {
                f(*c);
                Release(std::move(c));
            } else {
                auto r = f(*c);
                Release(std::move(c));
                return r;
            }
        } catch (...) {
            Release(std::move(c));
            throw;
        }
    }

    // A connection of the pool: an idle one, a new one while the pool is not full, or the
    // next one given back (at most kWaitForConnection, then an error: answered as busy).
    std::unique_ptr<Connection> Acquire() {
        {
            std::unique_lock lock(poolMutex_);
            if (!poolFreed_.wait_for(lock, kWaitForConnection, [&] { return !idle_.empty() || open_ < poolSize_; }))
                throw std::runtime_error("storage: every database connection is in use");
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                return c;
            }
            ++open_;
        }
        try {
            return Open();
        } catch (...) {
            std::lock_guard lock(poolMutex_);
            --open_;
            poolFreed_.notify_one();
            throw;
        }
    }
    // Gives a connection back, out of any transaction; a lost one is closed, and a new one is
    // opened when next needed.
    void Release(std::unique_ptr<Connection> c) {
        if (!c) return;
        if (!c->Lost() && !c->Idle()) {
            try {
                c->Exec("ROLLBACK");
            } catch (...) {
            }
        }
        const bool keep = !c->Lost() && c->Idle();
        std::lock_guard lock(poolMutex_);
        if (keep) {
            idle_.push_back(std::move(c));
        } else {
            --open_;
            c.reset();
        }
        poolFreed_.notify_one();
    }

    std::unique_ptr<Connection> Open() {
        // Defaults first: the URI's own settings override them.
        const char* keys[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                              "application_name", "options", "dbname", nullptr};
        const char* values[] = {"5", "10", "5", "3", "tavrinhollow-server",
                                "-c lock_timeout=10s -c idle_in_transaction_session_timeout=60s",
                                uri_.c_str(), nullptr};
        PGconn* raw = PQconnectdbParams(keys, values, 1);
        if (!raw) throw std::runtime_error("storage: out of memory");
        auto c = std::make_unique<Connection>(raw);
        if (PQstatus(raw) != CONNECTION_OK) {
            std::string why = PQerrorMessage(raw);
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            ReportUnreachable(why);
            throw std::runtime_error("storage: cannot reach the database " + UriWithoutPassword(uri_) + ": " + why);
        }
        if (!schemaReady_.load()) EnsureSchema(*c);
        return c;
    }

    // At most one line in 10 s while the database cannot be reached.
    void ReportUnreachable(const std::string& why) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        auto last = lastReport_.load();
        if (now - last < std::chrono::steady_clock::duration(std::chrono::seconds(10)).count() && last != 0) return;
        if (!lastReport_.compare_exchange_strong(last, now)) return;
        std::cerr << "storage: cannot reach the database " << UriWithoutPassword(uri_) << " (answering busy): " << why
                  << std::endl;
    }

    void EnsureSchema(Connection& c) {
        std::lock_guard lock(schemaMutex_);
        if (schemaReady_.load()) return;
        c.Exec("BEGIN");
        try {
            c.Exec(("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")").c_str());
            c.Exec("CREATE TABLE IF NOT EXISTS th_schema (version INTEGER NOT NULL)");
            Result v = c.Exec("SELECT COALESCE(MAX(version), 0) FROM th_schema");
            const int version = v.Int(0, 0);
            if (version > kSchemaVersion)
                throw std::runtime_error("storage: the database was written by a newer server (schema " +
                                         std::to_string(version) + ")");
            if (version < 1) {
                c.Exec(kSchema);
                c.Exec("DELETE FROM th_schema");
                c.Exec(("INSERT INTO th_schema (version) VALUES (" + std::to_string(kSchemaVersion) + ")").c_str());
            }
            c.Exec("COMMIT");
        } catch (...) {
            if (!c.Lost()) {
                try {
                    c.Exec("ROLLBACK");
                } catch (...) {
                }
            }
            throw;
        }
        schemaReady_ = true;
    }

    const std::string uri_;
    const int poolSize_;
    std::mutex poolMutex_;
    std::condition_variable poolFreed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;  // idle and lent
    std::mutex schemaMutex_;
    std::atomic<bool> schemaReady_{false};
    std::atomic<int64_t> lastReport_{0};
};

}  // namespace

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& uri, int poolSize, bool mustConnect) {
    auto s = std::make_unique<PostgresStorage>(uri, poolSize);
    if (mustConnect) s->Connect();
    return s;
}

}  // namespace server
