#pragma once
// What the server keeps, behind one small interface: accounts and their last backup, notices,
// gift codes and their uses, credited orders, the player-against-player board, and the limits
// that must hold across server processes (password back-off, per-source token buckets, capped
// counters). Every call of one request runs inside one transaction (Begin, then Commit or
// Rollback). Times are milliseconds of the wall clock (Unix epoch), given by the caller.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace server {

// Thrown by a storage when the disk refuses to keep a write (full, read-only, I/O error): the
// server logs the reason and answers with its storage error text. Any other failure (locked,
// unreachable) is a plain std::runtime_error and answered "busy".
struct StorageFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether a transaction grants something a player was answered with (a gift code use, an order
// answered, a bout paid): such a transaction reaches the disk before Commit returns, even on a
// power cut; a plain one may be lost there (never half-kept).
enum class Durability { kPlain, kGrant };

// Wrong-password state of one key (an account, or a source address): failures counted, and the
// time before which the key is waiting. A key with no row, or whose row expired, is {0, 0}.
struct Backoff {
    int failures = 0;
    int64_t waitUntilMs = 0;
};

struct Backup {
    std::string uid;  // the device that made it
    int level = 0, vipLevel = 0, gold = 0, goldPay = 0, goldAd = 0, goldExchange = 0, goldAh = 0;
    std::string db, validDb;  // Base64, as the game sent them
};

struct GiftCode {
    std::string code, type;  // "normal", "vip", "ad", "item", "mission"
    int gameGold = 0, gameGoldExt = 0, itemId = 0, itemCount = 0;
    int useLimit = 1;     // players who may use it
    int uses = 0;         // players who did
    std::string endDate;  // "YYYY-MM-DD" (last day it works, UTC) or empty
};

struct Order {
    int64_t id = 0;
    std::string orderId, uid;
    int gameGold = 0, gameGoldExt = 0;
    int answered = 0;  // times a CheckPay answer carried it
};

struct PkPlayer {
    int pid = 0;
    std::string uid, name;
    int level = 0;
    std::string snapshot;  // the JSON object of the last PkBegin's snapshot fields
    int wins = 0, losses = 0;
    int pendingReward = 0;  // diamonds paid with the next board refresh
};

// Thrown by a storage call or Commit when the transaction lost a race with another one (in this
// process or another): nothing of it was kept, and the whole transaction may run again.
struct StorageConflict : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Storage {
public:
    virtual ~Storage() = default;

    // True when several threads may each run their own transaction at once (each thread's calls
    // between Begin and Commit are one transaction); false when the callers take turns.
    virtual bool ServesThreadsAtOnce() const { return false; }

    virtual void Begin(Durability durability = Durability::kPlain) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    virtual std::optional<std::string> Notice(const std::string& language) = 0;
    virtual void SetNotice(const std::string& language, const std::string& text) = 0;

    virtual std::optional<std::string> PasswordHash(const std::string& account) = 0;
    // False when the account is taken.
    virtual bool AddAccount(const std::string& account, const std::string& passwordHash) = 0;
    // Replaces the hash of an account (one made at an older cost, after a right password).
    virtual void SetPasswordHash(const std::string& account, const std::string& passwordHash) = 0;
    virtual void PutBackup(const std::string& account, const Backup& backup) = 0;
    virtual std::optional<Backup> GetBackup(const std::string& account) = 0;
    virtual int64_t AccountCount() = 0;

    virtual std::optional<GiftCode> FindGiftCode(const std::string& code) = 0;
    // False when the code exists already.
    virtual bool AddGiftCode(const GiftCode& code) = 0;
    virtual bool GiftCodeUsedBy(const std::string& code, const std::string& uid) = 0;
    virtual void RecordGiftCodeUse(const std::string& code, const std::string& uid) = 0;

    // False when the order id exists already.
    virtual bool AddOrder(const std::string& orderId, const std::string& uid, int gameGold, int gameGoldExt) = 0;
    // The player's order answered least often (the oldest among equals).
    virtual std::optional<Order> NextOrder(const std::string& uid) = 0;
    virtual void MarkOrderAnswered(int64_t id) = 0;

    virtual std::optional<PkPlayer> PkPlayerByUid(const std::string& uid) = 0;
    virtual std::optional<PkPlayer> PkPlayerByPid(int pid) = 0;
    // Stores the snapshot; a new player gets the next number. Returns the player's number.
    virtual int PutPkPlayer(const std::string& uid, const std::string& name, int level, const std::string& snapshot) = 0;
    // Opens a bout of pid against targetPid; pid's earlier open bouts are dropped (a player fights
    // one bout at a time, so bouts cannot be opened ahead and reported together).
    virtual void OpenBout(int pid, int targetPid, int64_t nowMs) = 0;
    // When the oldest open bout of pid against targetPid was opened; none when there is none.
    virtual std::optional<int64_t> OpenBoutTime(int pid, int targetPid) = 0;
    // Closes the oldest open bout of pid against targetPid; false when there is none.
    virtual bool CloseBout(int pid, int targetPid, bool won) = 0;
    virtual void AddPkResult(int pid, bool won, int reward) = 0;
    // The pending reward, cleared.
    virtual int TakePendingReward(int pid) = 0;
    // The first `limit` players by wins (then fewer losses, then number).
    virtual std::vector<PkPlayer> Board(int limit) = 0;
    // The player's place on the board, from 1.
    virtual int Rank(int pid) = 0;
    virtual int PkPlayerCount() = 0;

    // Limits with expiry. Keys are the caller's (e.g. "account:NAME", "source:ADDRESS"); a row
    // past its expiry counts as absent, and PurgeExpired removes such rows.
    //
    // The back-off of a key at nowMs ({} when none or expired).
    virtual Backoff GetBackoff(const std::string& key, int64_t nowMs) = 0;
    // Replaces the back-off of a key; it is forgotten at expiresMs.
    virtual void PutBackoff(const std::string& key, const Backoff& backoff, int64_t expiresMs) = 0;
    virtual void ClearBackoff(const std::string& key) = 0;
    // Takes one token from the bucket `key` at nowMs: a bucket holds at most `burst` tokens and
    // gains `perSecond` a second; one that was never used (or expired) is full. False, and
    // nothing taken, when it holds less than one token. A bucket expires when it would be full.
    virtual bool TakeToken(const std::string& key, int64_t nowMs, double perSecond, double burst) = 0;
    // Counts one more use of `key` when it has had fewer than `limit` since it was first counted
    // (the count is forgotten at expiresMs, set by its first use): true when counted.
    virtual bool CountUse(const std::string& key, int limit, int64_t nowMs, int64_t expiresMs) = 0;
    // Removes every limit row (back-off, bucket, count) expired at nowMs.
    virtual void PurgeExpired(int64_t nowMs) = 0;
};

// Makes a storage's callers take turns unless it serves several threads at once: a mutex for
// std::lock_guard that locks nothing for such a storage.
class StorageTurns {
public:
    explicit StorageTurns(const Storage& s) : shared_(s.ServesThreadsAtOnce()) {}
    void lock() {
        if (!shared_) m_.lock();
    }
    void unlock() {
        if (!shared_) m_.unlock();
    }

private:
    bool shared_;
    std::mutex m_;
};

// How many times a transaction runs before its conflict is given up (answered as busy).
inline constexpr int kTransactionAttempts = 12;
// A short random pause before the given attempt (2, 3, ...) of a transaction that conflicted.
void PauseBeforeRetry(int attempt);

// Runs f in one transaction; a throw rolls it back. A transaction that conflicted with another
// one runs again from the start (f must only set what it returns or writes each time).
template <class F>
auto InTransaction(Storage& s, F&& f, Durability durability = Durability::kPlain) {
    for (int attempt = 1;; ++attempt) {
        s.Begin(durability);
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                s.Commit();
                return;
            } else {
                auto r = f();
                s.Commit();
                return r;
            }
        } catch (const StorageConflict&) {
            s.Rollback();
            if (attempt >= kTransactionAttempts) throw;
        } catch (...) {
            s.Rollback();
            throw;
        }
        PauseBeforeRetry(attempt + 1);
    }
}

// SQLite in WAL mode, the schema created and versioned in the file itself.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file);

// PostgreSQL through libpq: `uri` is a libpq connection URI (postgresql://USER@HOST:PORT/DB; a
// password from the URI, PGPASSFILE or the environment as libpq reads them). Up to `poolSize`
// connections, opened when needed and opened again when lost; each transaction is SERIALIZABLE.
// The schema is created and versioned in the database on the first connection. An unreachable
// database throws from each call (answered as busy), not from here, unless `mustConnect`.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& uri, int poolSize, bool mustConnect);
// True for a postgresql:// or postgres:// URI.
bool IsPostgresUri(const std::string& text);
// The URI without its password (for logs and messages).
std::string UriWithoutPassword(const std::string& uri);

}  // namespace server
