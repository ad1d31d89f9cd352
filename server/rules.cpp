// The answers of the ten request codes. Every request field is read typed and checked before
// the storage is touched; a refusal is a text in the request's language.
#include "server/rules.h"

#include <sodium.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <iostream>
#include <regex>
#include <stdexcept>

#include "engine/crypto.h"

namespace server {

namespace {

// Request codes (the client's constant set).
enum RequestCode {
    // Numbering runs on from 1, so kPkEnd is 10 and 0 belongs to no request; Answer uses 0 for a
    // code it could not read. A name inserted in the middle would shift every code after it.
    kNotice = 1, kCdkey, kCheckReceipt, kCheckPay, kSignup, kBackup, kRestore, kPkRefresh, kPkBegin, kPkEnd
};

// Account and board name limits count code points (see Characters); password, uid and text limits
// count bytes.
constexpr size_t kMaxAccountLength = 64, kMinAccountLength = 6, kMaxPasswordLength = 128;
constexpr size_t kMaxTextLength = 256, kMaxUidLength = 64, kMinPasswordLength = 6, kMaxNameLength = 16;
// Argon2id at the cost a server can pay under load: 19 MiB and two passes per hash.
constexpr unsigned long long kHashPasses = 2;
// 19 * 1,048,576 = 19,922,368 bytes. Both cost values also feed HashNeedsRenewal, so changing
// either one makes stored hashes renew at their owners' next right login.
constexpr size_t kHashMemory = size_t{19} << 20;
constexpr int64_t kPurgeEveryMs = 60'000;
// How long an empty bucket is taken as empty without asking the storage again (its next token
// may come sooner: a refusal is at most this late), and how many such notes a process keeps.
constexpr int64_t kEmptyBucketMs = 250;
// At this size RefuseHere drops the whole map. That loses only a shortcut, since buckets and
// back-offs themselves live in the storage.
constexpr size_t kMaxRefusalNotes = 100'000;

// Refusal texts by key, English and Chinese.
struct Text {
    // The same word that CheckLogin and the transaction bodies return as a refusal; it is turned
    // into text only at the end, by Say.
    const char* key;
    const char* en;
    const char* zh;
};
constexpr Text kTexts[] = {
    {"badRequest", "The request could not be read.", "请求无法识别。"},
    {"unknownCode", "Unknown request.", "未知的请求。"},
    {"busy", "The server is busy, please try again.", "服务器繁忙，请稍后再试。"},
    {"storageFault", "The server cannot store anything at the moment. Please try again later.",
     "服务器暂时无法保存数据，请稍后再试。"},
    {"tooManyRequests", "Too many requests from your address. Please wait a minute and try again.",
     "你的网络地址请求过多，请等一分钟再试。"},
    {"badAccount", "The account needs 6 to 64 characters.", "账号需要6到64个字符。"},
    {"badPassword", "The password needs 6 to 128 letters and digits.", "密码需要6到128个字母或数字。"},
    {"accountTaken", "This account is already taken.", "该账号已被注册。"},
    {"wrongLogin", "Wrong account or password.", "账号或密码错误。"},
    {"tooManyTries", "Too many wrong passwords for this account. Please wait and try again.",
     "该账号密码错误次数过多，请稍后再试。"},
    {"tooManyTriesHere", "Too many wrong passwords from your address. Please wait and try again.",
     "你的网络地址密码错误次数过多，请稍后再试。"},
    {"noBackup", "This account has no backup yet.", "该账号还没有备份。"},
    {"backupTooLarge", "The backup is too large.", "备份文件太大。"},
    // One answer for a code that never was and one used up, so guessing tells neither apart.
    {"cdkeyUnknown", "This gift code does not exist or has been used up.", "礼包码不存在或已被领完。"},
    {"cdkeyUsed", "You have already used this gift code.", "你已经使用过此礼包码。"},
    {"cdkeyExpired", "This gift code has expired.", "此礼包码已过期。"},
    {"noStore", "Store purchases are not available here.", "此处不支持商店购买。"},
    {"pkNoPlayer", "There is no player with that number.", "没有这个编号的玩家。"},
    {"pkNotYours", "That number is not yours.", "这不是你的编号。"},
    {"pkNoBout", "There is no open bout against that player.", "没有与该玩家进行中的对战。"},
    {"pkTooSoon", "That bout cannot be over yet.", "这场对战还不可能结束。"},
    {"pkBadName", "A name on the board is one line of 1 to 16 characters.", "排行榜上的名字须为一行，1到16个字符。"},
    {"pkBadSnapshot", "Your fighter is outside what the game allows.", "你的角色数据超出了游戏允许的范围。"},
    {"pkNoNumber", "Fight once to get your number on the board.", "挑战一次即可获得排行编号。"},
    {"pkBoard", "Board", "排行榜"},
    {"pkYou", "Your number", "你的编号"},
    {"pkRank", "rank", "排名"},
    {"pkWins", "wins", "胜"},
    {"pkLosses", "losses", "负"},
};

// Only the start of the language is compared, so "zh" and "zh-CN" both give Chinese and anything
// else gives English. An unlisted key comes back as it is and would be shown to the player.
std::string Say(const std::string& key, const std::string& language) {
    for (const Text& t : kTexts)
        if (key == t.key) return language.rfind("zh", 0) == 0 ? t.zh : t.en;
    return key;
}

// Not derived from std::exception, so the general handler at the end of Answer cannot take it for
// "busy"; it has its own handler there.
struct BadRequest {};

// Typed reads of request fields; a missing or mistyped one is a bad request.
struct Req {
    // Held by reference: a Req must not outlive its request. Answer builds one only after it knows
    // the request is an object.
    const nlohmann::json& j;
    int Int(const char* name) const {
        auto it = j.find(name);
        if (it == j.end() || !it->is_number_integer()) throw BadRequest{};
        // Unsigned values are compared as unsigned first, because reading them as int64_t could
        // wrap: 18446744073709551615 would become -1 and pass the range test. 3000000000 is
        // refused either way, being above INT_MAX.
        if (it->is_number_unsigned() ? it->get<uint64_t>() > INT_MAX
                                     : (it->get<int64_t>() < INT_MIN || it->get<int64_t>() > INT_MAX))
            throw BadRequest{};
        return it->get<int>();
    }
    // The limit is in bytes, and a longer text is a bad request, not cut. Callers that want a more
    // exact refusal pass a wider limit and check the length themselves.
    std::string Str(const char* name, size_t maxLength = kMaxTextLength) const {
        auto it = j.find(name);
        if (it == j.end() || !it->is_string() || it->get_ref<const std::string&>().size() > maxLength) throw BadRequest{};
        return it->get<std::string>();
    }
};

// The uid goes into the answer, storage keys and the log line, so this also keeps line breaks and
// separators out of those. Empty is refused.
bool PlainUid(const std::string& uid) {
    if (uid.empty() || uid.size() > kMaxUidLength) return false;
    // The cast matters: std::isalnum is undefined for negative values, which a plain char above
    // 0x7F can have.
    for (char c : uid)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// A new account's password; older accounts keep theirs, however short.
bool PasswordAllowed(const std::string& p) {
    // Static, so the expression is compiled once, on the first call.
    static const std::regex rule("^[A-Za-z0-9]+$");
    // The size tests stand before the match, so the regular expression never runs on more than 128
    // characters.
    return p.size() >= kMinPasswordLength && p.size() <= kMaxPasswordLength && std::regex_match(p, rule);
}

// Code points, as the game counts them.
size_t Characters(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped. "é" is C3 A9: C3 counts, A9
    // does not, giving 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

bool HasControl(const std::string& s) {
    // Reads bytes as unsigned, otherwise every byte of a multi-byte character could be negative
    // and count as below 0x20.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Asked at signup only; backup and restore just look the account up, with no more than a byte
// limit on it.
bool AccountAllowed(const std::string& a) {
    const size_t characters = Characters(a);
    return characters >= kMinAccountLength && characters <= kMaxAccountLength && !HasControl(a);
}

// A name on the board: one line of printable text (valid UTF-8, no control character).
bool NameAllowed(const std::string& name) {
    const size_t characters = Characters(name);
    if (characters < 1 || characters > kMaxNameLength || HasControl(name)) return false;
    try {
        // The same kind of dump runs on the whole snapshot in kPkBegin; testing the name here
        // gives the player "pkBadName" instead of an exception there.
        nlohmann::json(name).dump();  // throws on a byte sequence that is not UTF-8
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// A player's name as plain text on the board: the game shows the board as rich text.
std::string PlainName(const std::string& name) {
    std::string out;
    // Wide look-alikes replace the brackets, so the name keeps its length in characters but can no
    // longer open a tag. Going byte by byte is fine in UTF-8, where '<' and '>' never occur inside
    // a longer character.
    for (char c : name) out += c == '<' ? std::string("＜") : c == '>' ? std::string("＞") : std::string(1, c);
    return out;
}

// The UTC day of a time ("YYYY-MM-DD") and the time its next day starts.
std::string DayUtc(int64_t ms, int64_t* nextDayMs = nullptr) {
    constexpr int64_t kDayMs = 86'400'000;
    // Midnight belongs to the day it starts: 86,400,000 / 86,400,000 + 1 = 2, so the next day
    // starts at 172,800,000. The truncating division relies on times not before 1970.
    if (nextDayMs) *nextDayMs = (ms / kDayMs + 1) * kDayMs;
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    // gmtime_r fills the caller's own tm, where gmtime would share one buffer between threads.
    gmtime_r(&t, &tm);
    char buf[16];
    // Year first and zero-padded, so comparing two such texts compares the dates; the gift code
    // expiry relies on that.
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// The snapshot fields PkBegin stores and answers (the opponent's view).
constexpr const char* kSnapshotTexts[] = {"mHero", "mName", "mSkill0", "mSkill1", "mSkill2"};
// Each name here is required of every bout request and stored with the player. A name added later
// is absent from snapshots stored before, until that player begins a bout again, and so from the
// answers that show them.
constexpr const char* kSnapshotInts[] = {
    "mLevel",          "mLife",          "mAtk",           "mDef",          "mCrt",
    "mCrtDamage",      "mRegeneration",  "mBasicLifeRate", "mBasicAtkRate", "mBasicDefRate",
    "mCrtRate",        "mCrtDamageRate", "mRegenerationRate", "mDamageReduceRate", "mDamageIncreaseRate",
    "mMoneyDropRate",  "mItemDropRate",  "mExpRate",       "mSkillRate",    "mHideRate",
    "mFightSpeedRate", "mReliveCount",   "mFightCount"};
// Sent by the game and checked for kind, not kept.
constexpr const char* kPkBeginOtherInts[] = {"mGold", "mGoldPay", "mGoldAd", "mGoldExchange", "mGoldAh", "mMoney",
                                             "mVipLevel", "mBook", "weaponLevel", "treasureId", "mAhPoint",
                                             "mManual", "mHeroCount", "mHighTower"};

// One more wrong password on a back-off: the free ones, then waits doubling up to the longest.
Backoff Failed(Backoff b, int64_t now, const RulesLimits& l) {
    ++b.failures;
    // With 5 free failures, the sixth gives over = 1 and a wait of 2 seconds, the seventh 4
    // seconds, and so on. Capping over at 9 keeps the shift small (512 seconds at most); the
    // configured longest wait can cut it further.
    if (b.failures > l.freeWrongPasswords) {
        const int over = std::min(b.failures - l.freeWrongPasswords, 9);
        b.waitUntilMs = now + int64_t{1000} * std::min(1 << over, l.maxWrongPasswordWaitSeconds);
    }
    return b;
}

}  // namespace

std::string HashPassword(const std::string& password) {
    // sodium_init may be called again and again: it returns 1 when already done, and only a
    // negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
    char out[crypto_pwhash_STRBYTES];
    // The text written to out carries the salt and the cost along with the hash, so the same
    // password gives a different text each time and hashes can only be checked with
    // VerifyPassword, not compared.
    if (crypto_pwhash_str(out, password.data(), password.size(), kHashPasses, kHashMemory) != 0)
        throw std::runtime_error("out of memory while hashing");
    return out;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    if (sodium_init() < 0) return false;
    // The cost is read from the hash itself, so hashes made with other settings still verify. A
    // text that is no valid hash simply fails.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool HashNeedsRenewal(const std::string& hash) {
    // Non-zero covers both a different cost and an unreadable hash. CheckLogin asks only after the
    // password has verified.
    return crypto_pwhash_str_needs_rehash(hash.c_str(), kHashPasses, kHashMemory) != 0;
}

// Making the dummy hash costs one full hash at construction, and the constructor throws if
// libsodium or the memory for it is not available. It uses the current cost, like a new account's
// hash.
Rules::Rules(Storage& storage, RulesLimits limits, RulesHooks hooks)
    : storage_(storage),
      limits_(limits),
      hooks_(std::move(hooks)),
      hashes_(limits.hashWorkers, limits.hashQueue),
      dummyHash_(HashPassword("no such account")) {}

int64_t Rules::Now() const {
    // The hook, when set, replaces the clock for every rule here. Otherwise it is wall-clock time,
    // because the times are stored and compared later, possibly by another process.
    if (hooks_.nowMs) return hooks_.nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A transaction that conflicted with another process's runs again from the start.
template <class F>
auto Rules::Transaction(F&& f, Durability durability) {
    // One transaction at a time in this process. As f may run more than once, its body must work
    // out its results afresh and only overwrite what it captured. Bodies call RefuseHere, so
    // storageMutex_ is taken before refusedMutex_; keep that order.
    std::lock_guard lock(storageMutex_);
    return InTransaction(storage_, f, durability);
}

// A note has run out when now reaches its time, and is erased by the lookup that finds it so.
// False means only that the storage must be asked.
bool Rules::RefusedHere(const std::string& key, int64_t now) {
    std::lock_guard lock(refusedMutex_);
    auto it = refusedUntil_.find(key);
    if (it == refusedUntil_.end()) return false;
    if (now < it->second) return true;
    refusedUntil_.erase(it);
    return false;
}

void Rules::RefuseHere(const std::string& key, int64_t until) {
    std::lock_guard lock(refusedMutex_);
    // Bounds the memory that many different sources can take up; after a clear each of them is
    // refused by the storage again.
    if (refusedUntil_.size() >= kMaxRefusalNotes) refusedUntil_.clear();
    refusedUntil_[key] = until;
}

// The password is counted wrong before it is hashed, on the account and on the source, so a
// burst of parallel guesses cannot all pass before the first is counted; a right one takes its
// count back. A waiting account refuses only sources that have failed lately: the owner's right
// password from elsewhere still opens it.
std::string Rules::CheckLogin(const std::string& account, const std::string& password, const std::string& source) {
    const int64_t now = Now();
    // The prefixes keep a source and an account with the same text apart in the one back-off
    // store.
    const std::string sourceKey = "source:" + source, accountKey = "account:" + account;
    const int64_t forget = now + int64_t{1000} * limits_.wrongPasswordMemorySeconds;
    // Signup draws on the same bucket, so logins and signups from one source share one allowance
    // of hashes.
    const std::string bucketKey = "hash:" + source;
    // These two tests need neither a transaction nor the storage mutex, which keeps a flood from a
    // refused source cheap.
    if (RefusedHere(bucketKey, now)) return "tooManyRequests";
    if (RefusedHere(sourceKey, now)) return "tooManyTriesHere";
    std::optional<std::string> hash;
    const std::string refusal = Transaction([&]() -> std::string {
        if (!storage_.TakeToken(bucketKey, now, limits_.hashPerSecond, limits_.hashBurst)) {
            RefuseHere(bucketKey, now + kEmptyBucketMs);
            return "tooManyRequests";
        }
        const Backoff s = storage_.GetBackoff(sourceKey, now), a = storage_.GetBackoff(accountKey, now);
        // With an account waiting, a source with no failures passes on to the hash, while one with
        // a single remembered failure is refused. No local note is made here, because the answer
        // depends on both the account and the source.
        if (now < a.waitUntilMs && s.failures > 0) return "tooManyTries";
        if (now < s.waitUntilMs) {
            RefuseHere(sourceKey, s.waitUntilMs);
            return "tooManyTriesHere";
        }
        hash = storage_.PasswordHash(account);
        // The source is charged even for an unknown account, but the account only if it exists, so
        // made-up names leave no back-off records behind.
        storage_.PutBackoff(sourceKey, Failed(s, now, limits_), forget);
        if (hash) storage_.PutBackoff(accountKey, Failed(a, now, limits_), forget);
        return "";
    });
    if (!refusal.empty()) return refusal;

    std::optional<std::string> renewed;
    // Hashing runs on the worker pool after the transaction has ended, so slow hashes do not hold
    // the storage mutex. The result has three cases: true, false, or empty when the pool did not
    // take the work. VerifyPassword must stay left of !hash, or an unknown account would skip its
    // hash.
    const std::optional<bool> right = hashes_.Run([&] {
        // An unknown account costs one hash too, so the time does not tell it from a known one.
        if (!VerifyPassword(hash ? *hash : dummyHash_, password) || !hash) return false;
        if (HashNeedsRenewal(*hash)) {
            try {
                renewed = HashPassword(password);
            } catch (const std::exception&) {  // the old hash stays; it still verifies
            }
        }
        return true;
    });
    // Compares with an optional holding false, so only a password that was checked and found wrong
    // ends here; the count stays. An empty result goes on to the refund.
    if (right == std::optional<bool>(false)) return "wrongLogin";
    // Right, or not hashed at all (busy): the count taken above is given back.
    Transaction([&] {
        // Read again instead of reusing the earlier values, since parallel logins may have counted
        // in the meantime.
        Backoff s = storage_.GetBackoff(sourceKey, now);
        // With 5 free failures, going from 6 to 5 clears the wait, while going from 8 to 7 leaves
        // it. The first test keeps a count that has expired meanwhile from going below zero.
        if (s.failures > 0 && --s.failures <= limits_.freeWrongPasswords) s.waitUntilMs = 0;
        storage_.PutBackoff(sourceKey, s, forget);
        // Empty means the pool was busy: the account gets back just the one count taken for this
        // try, and its earlier failures stay.
        if (!right) {
            Backoff a = storage_.GetBackoff(accountKey, now);
            if (a.failures > 0 && --a.failures <= limits_.freeWrongPasswords) a.waitUntilMs = 0;
            if (hash) storage_.PutBackoff(accountKey, a, forget);
            return;
        }
        // A right password wipes the account's failures entirely, but the source got back only
        // one. Otherwise a source could log in to its own account now and then to reset its
        // guesses at others.
        storage_.ClearBackoff(accountKey);
        if (renewed) storage_.SetPasswordHash(account, *renewed);
    });
    return right ? "" : "busy";
}

nlohmann::ordered_json Rules::Answer(const nlohmann::json& request, const std::string& source) {
    nlohmann::ordered_json a;
    const bool object = request.is_object();
    // find is called only on an object; anything else goes on with empty values and is refused as
    // a bad request below.
    auto uidIt = object ? request.find("uid") : request.end();
    auto codeIt = object ? request.find("code") : request.end();
    const std::string uid = object && uidIt != request.end() && uidIt->is_string() ? uidIt->get<std::string>() : "";
    // The range is checked before narrowing to int. A code outside 0 to 100 becomes 0 and is a bad
    // request; 50 is kept and gets "unknownCode".
    const int code = object && codeIt != request.end() && codeIt->is_number_integer() &&
                             codeIt->get<int64_t>() >= 0 && codeIt->get<int64_t>() <= 100
                         ? codeIt->get<int>()
                         : 0;
    const std::string language = [&] {
        auto it = object ? request.find("languageCode") : request.end();
        return object && it != request.end() && it->is_string() ? it->get<std::string>() : std::string("en");
    }();
    // A uid that fails the check is never echoed, so LogLine can write the answer's uid as it is.
    a["uid"] = PlainUid(uid) ? uid : "";
    a["result"] = "";
    a["code"] = code;
    // Rebuilds the answer from nothing, so fields already set do not leak into a refusal. It
    // changes a itself: transaction bodies call it for that effect and then return a.
    auto refuse = [&](const std::string& key) {
        a = nlohmann::ordered_json{{"uid", a["uid"]}, {"result", Say(key, language)}, {"code", code}};
        return a;
    };
    if (!object || !PlainUid(uid) || code == 0) return refuse("badRequest");
    const Req r{request};
    try {
        const int64_t now = Now();
        if (now >= nextPurgeMs_) {
            // Moved on before the purge runs, so if the purge throws, the next try comes a minute
            // later and not with the very next request.
            nextPurgeMs_ = now + kPurgeEveryMs;
            Transaction([&] { storage_.PurgeExpired(now); });
        }
        switch (code) {
            case kNotice: {
                // The exact language is tried first, then "en"; with neither the notice is empty.
                auto n = Transaction([&] {
                    auto text = storage_.Notice(language);
                    return text ? text : storage_.Notice("en");
                });
                a["notice"] = n.value_or("");
                return a;
            }
            case kCdkey: {
                const std::string cdkey = r.Str("cdkey"), bucketKey = "gift:" + source;
                // The token is taken in a plain transaction of its own: the code's check and use
                // come in a granting one, which reaches the disk only when it grants (a refusal
                // writes nothing there).
                const bool token = !RefusedHere(bucketKey, now) && Transaction([&] {
                    if (storage_.TakeToken(bucketKey, now, limits_.giftPerSecond, limits_.giftBurst)) return true;
                    RefuseHere(bucketKey, now + kEmptyBucketMs);
                    return false;
                });
                const std::string refusal = !token ? "tooManyRequests" : Transaction(
                    [&]() -> std::string {
                        // The order decides the answer: a player who has used the code hears
                        // "cdkeyUsed" even after it has run out, while others hear "cdkeyUnknown".
                        // Check and use share one transaction, so two requests cannot both take
                        // the last use.
                        auto g = storage_.FindGiftCode(cdkey);
                        if (!g) return "cdkeyUnknown";
                        // The end date is the last valid day: with "2030-01-31" the code works
                        // until that UTC day ends. An empty date never expires.
                        if (!g->endDate.empty() && DayUtc(now) > g->endDate) return "cdkeyExpired";
                        if (storage_.GiftCodeUsedBy(cdkey, uid)) return "cdkeyUsed";
                        if (g->uses >= g->useLimit) return "cdkeyUnknown";
                        storage_.RecordGiftCodeUse(cdkey, uid);
                        a["cdkeyResult"] = "";
                        a["cdkey"] = cdkey;
                        a["type"] = g->type;
                        a["gameGold"] = g->gameGold;
                        a["gameGoldExt"] = g->gameGoldExt;
                        a["itemId"] = g->itemId;
                        a["itemCount"] = g->itemCount;
                        return "";
                    },
                    Durability::kGrant);
                // Sets all the fields the granting body sets, so nothing remains from a run that
                // was repeated and then refused. The refusal goes into cdkeyResult while result
                // stays empty, so LogLine writes "ok" for it.
                if (!refusal.empty()) {
                    a["cdkeyResult"] = Say(refusal, language);
                    a["cdkey"] = cdkey;
                    a["type"] = "";
                    for (const char* f : {"gameGold", "gameGoldExt", "itemId", "itemCount"}) a[f] = 0;
                }
                return a;
            }
            case kCheckReceipt:
                // Read only for its type and size, up to 65,536 bytes; the text itself is not
                // used.
                r.Str("receipt", size_t{64} << 10);
                a["errorStr"] = Say("noStore", language);
                return a;
            case kCheckPay: {
                // The order is read and marked in one granting transaction, so the mark is on the
                // disk with the answer that hands out the gold.
                auto order = Transaction(
                    [&] {
                        auto o = storage_.NextOrder(uid);
                        if (o) storage_.MarkOrderAnswered(o->id);
                        return o;
                    },
                    Durability::kGrant);
                a["sale"] = 0;
                a["saleInfo"] = "";
                a["exist"] = order ? 1 : 0;
                a["orderId"] = order ? order->orderId : "";
                a["gameGold"] = order ? order->gameGold : 0;
                a["gameGoldExt"] = order ? order->gameGoldExt : 0;
                return a;
            }
            case kSignup: {
                // Four bytes is the longest UTF-8 character, so 64 characters always fit in 256
                // bytes. A password of 129 to 512 bytes gets "badPassword"; beyond that it is a
                // bad request.
                const std::string account = r.Str("account", kMaxAccountLength * 4),
                                  password = r.Str("password", kMaxPasswordLength * 4);
                if (!AccountAllowed(account)) return refuse("badAccount");
                if (!PasswordAllowed(password)) return refuse("badPassword");
                // A taken name is told without a hash: the answer tells it anyway.
                const std::string bucketKey = "hash:" + source;
                // The token is taken before the name is looked up, so asking which names are taken
                // is limited like hashing is.
                const std::string refusal = RefusedHere(bucketKey, now) ? "tooManyRequests" : Transaction([&]() -> std::string {
                    if (!storage_.TakeToken(bucketKey, now, limits_.hashPerSecond, limits_.hashBurst)) {
                        RefuseHere(bucketKey, now + kEmptyBucketMs);
                        return "tooManyRequests";
                    }
                    return storage_.PasswordHash(account) ? "accountTaken" : "";
                });
                if (!refusal.empty()) return refuse(refusal);
                std::string hash;
                // Tests whether the pool ran the work at all, not the value returned by it.
                if (!hashes_.Run([&] {
                        hash = HashPassword(password);
                        return true;
                    }))
                    return refuse("busy");
                // Hashing happens between the lookup and this insert, and another signup can take
                // the name meanwhile; AddAccount has the final word.
                if (!Transaction([&] { return storage_.AddAccount(account, hash); })) return refuse("accountTaken");
                return a;
            }
            case kBackup: {
                const std::string account = r.Str("account", kMaxAccountLength * 4),
                                  password = r.Str("password", kMaxPasswordLength * 4);
                Backup b;
                b.uid = uid;
                // All fields and both files are checked before CheckLogin, so a malformed backup
                // costs no password hash and counts no failure.
                b.level = r.Int("level");
                b.vipLevel = r.Int("vipLevel");
                b.gold = r.Int("gold");
                b.goldPay = r.Int("goldPay");
                b.goldAd = r.Int("goldAd");
                b.goldExchange = r.Int("goldExchange");
                b.goldAh = r.Int("goldAh");
                // Base64 makes 4 characters from every 3 bytes begun: a limit of 10 bytes gives
                // (10 + 2) / 3 * 4 = 16 characters.
                const size_t maxText = (limits_.maxSaveFileBytes + 2) / 3 * 4;
                // Reads without a length limit, unlike Req::Str, so that a file too large is told
                // as "backupTooLarge" and not as a bad request.
                auto blob = [&](const char* name) {
                    auto it = request.find(name);
                    if (it == request.end() || !it->is_string()) throw BadRequest{};
                    return it->get<std::string>();
                };
                b.db = blob("db");
                b.validDb = blob("validDb");
                if (b.db.size() > maxText || b.validDb.size() > maxText) return refuse("backupTooLarge");
                // Decoded only to see that it is Base64 and not empty. The texts are stored as
                // sent, and kRestore answers the same texts.
                auto db = eng::crypto::Base64Decode(b.db), validDb = eng::crypto::Base64Decode(b.validDb);
                if (!db || !validDb || db->empty() || validDb->empty()) return refuse("badRequest");
                if (std::string why = CheckLogin(account, password, source); !why.empty()) return refuse(why);
                Transaction([&] { storage_.PutBackup(account, b); });
                return a;
            }
            case kRestore: {
                const std::string account = r.Str("account", kMaxAccountLength * 4),
                                  password = r.Str("password", kMaxPasswordLength * 4);
                // The login comes first, so whether an account has a backup is told only to
                // someone with its password.
                if (std::string why = CheckLogin(account, password, source); !why.empty()) return refuse(why);
                auto b = Transaction([&] { return storage_.GetBackup(account); });
                if (!b) return refuse("noBackup");
                a["db"] = b->db;
                a["validDb"] = b->validDb;
                return a;
            }
            case kPkRefresh: {
                r.Int("pkVersion");
                // A paid reward is cleared here: that must reach the disk with the answer.
                return Transaction(
                    [&] {
                        // Everything the answer needs, the message included, is built inside the
                        // body, so a repeated run starts with an empty text and place 0. A uid
                        // without a number gets no reward and the hint to fight once.
                        auto me = storage_.PkPlayerByUid(uid);
                        const int reward = me ? storage_.TakePendingReward(me->pid) : 0;
                        a["rewardType"] = reward > 0 ? "normal" : "n";
                        a["rewardId"] = 0;
                        a["rewardCount"] = reward;
                        std::string m;
                        if (me)
                            m = Say("pkYou", language) + ": " + std::to_string(me->pid) + ", " + Say("pkRank", language) +
                                " " + std::to_string(storage_.Rank(me->pid)) + "/" +
                                std::to_string(storage_.PkPlayerCount()) + "\n";
                        else
                            m = Say("pkNoNumber", language) + "\n";
                        m += Say("pkBoard", language) + "\n";
                        int place = 0;
                        for (const PkPlayer& p : storage_.Board(limits_.boardLines)) {
                            m += std::to_string(++place) + ". (" + std::to_string(p.pid) + ") Lv" +
                                 std::to_string(p.level) + " " + PlainName(p.name) + "  " + std::to_string(p.wins) +
                                 " " + Say("pkWins", language) + " " + std::to_string(p.losses) + " " +
                                 Say("pkLosses", language) + "\n";
                        }
                        a["message"] = m;
                        return a;
                    },
                    Durability::kGrant);
            }
            case kPkBegin: {
                r.Int("pkVersion");
                const int targetPid = r.Int("targetPid");
                nlohmann::ordered_json snapshot;
                // Only listed fields enter the snapshot; whatever else the request holds is
                // neither stored nor shown to opponents.
                for (const char* f : kSnapshotInts) snapshot[f] = r.Int(f);
                for (const char* f : kSnapshotTexts) snapshot[f] = r.Str(f);
                for (const char* f : kPkBeginOtherInts) r.Int(f);
                if (!NameAllowed(snapshot["mName"].get<std::string>())) return refuse("pkBadName");
                // The hook is optional; an empty text from it means no objection. Its reason goes
                // to the log, and the player sees only the general refusal.
                if (hooks_.snapshotFault)
                    if (std::string why = hooks_.snapshotFault(nlohmann::json(snapshot)); !why.empty()) {
                        std::cerr << "bout snapshot refused: " << why << std::endl;
                        return refuse("pkBadSnapshot");
                    }
                return Transaction([&] {
                    // Runs before the target is looked at, so the player has a number even when no
                    // bout follows.
                    const int pid = storage_.PutPkPlayer(uid, snapshot["mName"].get<std::string>(),
                                                         snapshot["mLevel"].get<int>(), snapshot.dump());
                    std::optional<PkPlayer> target;
                    // A target of 0 or the player's own number opens no bout; the request then
                    // just stores the snapshot and tells the number.
                    if (targetPid != 0 && targetPid != pid) {
                        target = storage_.PkPlayerByPid(targetPid);
                        if (!target) {
                            refuse("pkNoPlayer");
                            return a;
                        }
                        storage_.OpenBout(pid, targetPid, now);
                    }
                    a["pid"] = pid;
                    a["targetPid"] = targetPid;
                    // The opponent's snapshot, or the player's own when there is no bout.
                    auto shown = target ? nlohmann::ordered_json::parse(target->snapshot) : snapshot;
                    for (auto& [k, v] : shown.items()) a[k] = v;
                    return a;
                });
            }
            case kPkEnd: {
                r.Int("pkVersion");
                // The pid is the client's claim; it counts only if it matches the player stored
                // for the uid.
                const int pid = r.Int("pid"), targetPid = r.Int("targetPid");
                const std::string fightResult = r.Str("fightResult");
                if (fightResult != "win" && fightResult != "lost") return refuse("badRequest");
                const bool won = fightResult == "win";
                // Closing the bout, counting the win and booking the reward share one granting
                // transaction, so no part can be kept without the others.
                return Transaction(
                    [&] {
                        auto me = storage_.PkPlayerByUid(uid);
                        if (!me || me->pid != pid) {
                            refuse("pkNotYours");
                            return a;
                        }
                        const auto opened = storage_.OpenBoutTime(pid, targetPid);
                        if (!opened) {
                            refuse("pkNoBout");
                            return a;
                        }
                        // A fight of exactly pkMinFightMs is accepted. The bout stays open on this
                        // refusal, so the result can be sent again later.
                        if (now - *opened < limits_.pkMinFightMs) {
                            refuse("pkTooSoon");
                            return a;
                        }
                        storage_.CloseBout(pid, targetPid, won);
                        int64_t nextDay = 0;
                        const std::string day = DayUtc(now, &nextDay);
                        // The day in the key starts a new count at UTC midnight, when the old one
                        // also expires. Testing won first keeps losses from using up paid wins; a
                        // win past the limit is still recorded, with reward 0.
                        const bool paid = won && storage_.CountUse("pkPaidWins:" + std::to_string(pid) + ":" + day,
                                                                   limits_.pkPaidWinsPerDay, now, nextDay);
                        storage_.AddPkResult(pid, won, paid ? limits_.pkWinReward : 0);
                        return a;
                    },
                    Durability::kGrant);
            }
            default:
                return refuse("unknownCode");
        }
    } catch (const BadRequest&) {
        return refuse("badRequest");
    } catch (const StorageFault& e) {
        // The detail goes to the log only; the player gets the general text.
        std::cerr << e.what() << std::endl;
        return refuse("storageFault");
    } catch (const std::exception& e) {
        std::cerr << "busy: " << e.what() << std::endl;
        return refuse("busy");
    }
}

// Expects an answer built by Answer: code, uid and result must be present, as reading an absent
// key of a const object is undefined. Of the request only the sizes of the two files are written,
// so no password or save data reaches the log.
std::string Rules::LogLine(const nlohmann::json& request, const nlohmann::ordered_json& answer) {
    std::string line = "code=" + answer["code"].dump() + " uid=" + answer["uid"].get<std::string>();
    if (request.is_object())
        for (const char* blob : {"db", "validDb"})
            if (auto it = request.find(blob); it != request.end() && it->is_string())
                line += std::string(" ") + blob + "=" + std::to_string(it->get_ref<const std::string&>().size()) + " chars";
    const std::string& result = answer["result"].get_ref<const std::string&>();
    line += result.empty() ? " ok" : " refused: " + result;
    return line;
}

}  // namespace server
