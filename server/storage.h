#pragma once
// What the server keeps, behind one small interface: accounts and their last backup, notices,
// gift codes and their uses, credited orders, and the player-against-player board. Every call
// of one request runs inside one transaction (Begin, then Commit or Rollback).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

class Storage {
public:
    virtual ~Storage() = default;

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

// SQLite in WAL mode, the schema created and versioned in the file itself.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file);

}  // namespace server
