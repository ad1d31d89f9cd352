#pragma once
// The server's rules: one answer per request code, on the storage, in one transaction per
// request. Refusals are the answer's "result" (or "cdkeyResult", "errorStr") in the request's
// language; bad input never throws out of Answer. Every limit that must hold across server
// processes (password back-off, per-source buckets, the daily cap of paid wins) is kept in the
// storage.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "server/hash_pool.h"
#include "server/storage.h"

namespace server {

struct RulesLimits {
    size_t maxSaveFileBytes = size_t{4} << 20;  // each of the two files of a backup, decoded
    int pkWinReward = 20;                       // diamonds per bout won, paid at the next refresh
    int pkPaidWinsPerDay = 10;                  // wins paid per player and UTC day; later ones count unpaid
    int pkMinFightMs = 1000;                    // from a bout's opening to its report
    int boardLines = 10;
    // Wrong passwords, per account and per source address: free ones, then waits of 2, 4, 8 ...
    // seconds up to the longest; a key's failures are forgotten this long after its last one.
    int freeWrongPasswords = 3;
    int maxWrongPasswordWaitSeconds = 300;
    int wrongPasswordMemorySeconds = 3600;
    // Token buckets per source address: requests that hash a password (signup, backup, restore)
    // and gift-code requests. A bucket holds `burst` and refills `perSecond`.
    double hashPerSecond = 0.5, hashBurst = 10;
    double giftPerSecond = 0.5, giftBurst = 10;
    // Password hashing: workers (each holds one hash's memory) and jobs waiting for them; a
    // request beyond those is answered "busy" at once.
    int hashWorkers = 4, hashQueue = 16;
};

// What the rules take from outside: the clock, and the check of a bout snapshot against the
// game's data.
struct RulesHooks {
    // Milliseconds of the wall clock (Unix epoch); the system clock when empty.
    std::function<int64_t()> nowMs;
    // Why a bout snapshot (the JSON object of its fields) is outside what the game can have;
    // empty when it is inside. Every snapshot passes when this is empty.
    std::function<std::string(const nlohmann::json& snapshot)> snapshotFault;
};

class Rules {
public:
    explicit Rules(Storage& storage, RulesLimits limits = {}, RulesHooks hooks = {});

    // The answer object for a request object (already decrypted and parsed, or null when it
    // could not be), sent from the address `source`. Always has "uid", "result" and "code".
    nlohmann::ordered_json Answer(const nlohmann::json& request, const std::string& source = "");

    // A one-line summary for the log: code, uid, outcome; no secret, code or blob.
    static std::string LogLine(const nlohmann::json& request, const nlohmann::ordered_json& answer);

private:
    // "" when the account and password are right; otherwise the refusal key.
    std::string CheckLogin(const std::string& account, const std::string& password, const std::string& source);
    // Runs f in one transaction under the storage lock; a throw rolls it back.
    template <class F>
    auto Transaction(F&& f, Durability durability = Durability::kPlain);
    int64_t Now() const;

    Storage& storage_;
    RulesLimits limits_;
    RulesHooks hooks_;
    StorageTurns storageMutex_{storage_};  // a lock only for a storage that serves one thread at a time
    HashPool hashes_;
    std::string dummyHash_;  // verified for unknown accounts, so they cost what known ones do
    int64_t nextPurgeMs_ = 0;
};

// argon2id through libsodium, at the server's current cost (19 MiB, 2 passes).
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);
// True when a stored hash was made at another cost than the current one.
bool HashNeedsRenewal(const std::string& hash);

}  // namespace server
