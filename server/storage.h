#pragma once
// What the server keeps, behind one small interface: accounts and their last backup, notices,
// gift codes and their uses, credited orders, and the player-against-player board. Every call
// of one request runs inside one transaction (Begin, then Commit or Rollback).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace server {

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

    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    virtual std::optional<std::string> Notice(const std::string& language) = 0;
    virtual void SetNotice(const std::string& language, const std::string& text) = 0;

    virtual std::optional<std::string> PasswordHash(const std::string& account) = 0;
    // False when the account is taken.
    virtual bool AddAccount(const std::string& account, const std::string& passwordHash) = 0;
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
    virtual void OpenBout(int pid, int targetPid) = 0;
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
auto InTransaction(Storage& s, F&& f) {
    for (int attempt = 1;; ++attempt) {
        s.Begin();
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
