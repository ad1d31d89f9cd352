#pragma once
// The server's rules: one answer per request code, on the storage, in one transaction per
// request. Refusals are the answer's "result" (or "cdkeyResult", "errorStr") in the request's
// language; bad input never throws out of Answer.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "server/storage.h"

namespace server {

struct RulesLimits {
    size_t maxSaveFileBytes = size_t{4} << 20;  // each of the two files of a backup, decoded
    int pkWinReward = 20;                       // diamonds per bout won, paid at the next refresh
    int boardLines = 10;
    int freeWrongPasswords = 3;                 // per account before waits start
    int maxWrongPasswordWaitSeconds = 300;
};

class Rules {
public:
    explicit Rules(Storage& storage, RulesLimits limits = {}) : storage_(storage), limits_(limits) {}

    // The answer object for a request object (already decrypted and parsed, or null when it
    // could not be). Always has "uid", "result" and "code".
    nlohmann::ordered_json Answer(const nlohmann::json& request);

    // A one-line summary for the log: code, uid, outcome; no secret, code or blob.
    static std::string LogLine(const nlohmann::json& request, const nlohmann::ordered_json& answer);

private:
    struct WrongPasswords {
        int count = 0;
        std::chrono::steady_clock::time_point waitUntil{};
    };
    // "" when the account and password are right; otherwise the refusal key.
    std::string CheckLogin(const std::string& account, const std::string& password);

    Storage& storage_;
    RulesLimits limits_;
    StorageTurns storageMutex_{storage_};  // a lock only for a storage that serves one thread at a time
    std::mutex loginMutex_;
    std::map<std::string, WrongPasswords> wrong_;
};

// argon2id through libsodium.
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);

}  // namespace server
