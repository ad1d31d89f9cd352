// The answers of the ten request codes. Every request field is read typed and checked before
// the storage is touched; a refusal is a text in the request's language.
#include "server/rules.h"

#include <sodium.h>

#include <climits>
#include <ctime>
#include <regex>
#include <stdexcept>

#include "engine/crypto.h"

namespace server {

namespace {

// Request codes (the client's constant set).
enum RequestCode {
    kNotice = 1, kCdkey, kCheckReceipt, kCheckPay, kSignup, kBackup, kRestore, kPkRefresh, kPkBegin, kPkEnd
};

constexpr size_t kMaxAccountLength = 64, kMinAccountLength = 6, kMaxPasswordLength = 128;
constexpr size_t kMaxTextLength = 256, kMaxUidLength = 64;

// Refusal texts by key, English and Chinese.
struct Text {
    const char* key;
    const char* en;
    const char* zh;
};
constexpr Text kTexts[] = {
    {"badRequest", "The request could not be read.", "请求无法识别。"},
    {"unknownCode", "Unknown request.", "未知的请求。"},
    {"busy", "The server is busy, please try again.", "服务器繁忙，请稍后再试。"},
    {"badAccount", "The account needs 6 to 64 characters.", "账号需要6到64个字符。"},
    {"badPassword", "The password may hold only letters and digits (at most 128).", "密码只能包含字母和数字（最多128个）。"},
    {"accountTaken", "This account is already taken.", "该账号已被注册。"},
    {"wrongLogin", "Wrong account or password.", "账号或密码错误。"},
    {"tooManyTries", "Too many wrong passwords for this account. Please wait and try again.",
     "该账号密码错误次数过多，请稍后再试。"},
    {"noBackup", "This account has no backup yet.", "该账号还没有备份。"},
    {"backupTooLarge", "The backup is too large.", "备份文件太大。"},
    {"cdkeyUnknown", "This gift code does not exist.", "礼包码不存在。"},
    {"cdkeyUsed", "You have already used this gift code.", "你已经使用过此礼包码。"},
    {"cdkeyUsedUp", "This gift code has been used up.", "此礼包码已被领完。"},
    {"cdkeyExpired", "This gift code has expired.", "此礼包码已过期。"},
    {"noStore", "Store purchases are not available here.", "此处不支持商店购买。"},
    {"pkNoPlayer", "There is no player with that number.", "没有这个编号的玩家。"},
    {"pkNotYours", "That number is not yours.", "这不是你的编号。"},
    {"pkNoBout", "There is no open bout against that player.", "没有与该玩家进行中的对战。"},
    {"pkNoNumber", "Fight once to get your number on the board.", "挑战一次即可获得排行编号。"},
    {"pkBoard", "Board", "排行榜"},
    {"pkYou", "Your number", "你的编号"},
    {"pkRank", "rank", "排名"},
    {"pkWins", "wins", "胜"},
    {"pkLosses", "losses", "负"},
};

std::string Say(const std::string& key, const std::string& language) {
    for (const Text& t : kTexts)
        if (key == t.key) return language.rfind("zh", 0) == 0 ? t.zh : t.en;
    return key;
}

struct BadRequest {};

// Typed reads of request fields; a missing or mistyped one is a bad request.
struct Req {
    const nlohmann::json& j;
    int Int(const char* name) const {
        auto it = j.find(name);
        if (it == j.end() || !it->is_number_integer()) throw BadRequest{};
        if (it->is_number_unsigned() ? it->get<uint64_t>() > INT_MAX
                                     : (it->get<int64_t>() < INT_MIN || it->get<int64_t>() > INT_MAX))
            throw BadRequest{};
        return it->get<int>();
    }
    std::string Str(const char* name, size_t maxLength = kMaxTextLength) const {
        auto it = j.find(name);
        if (it == j.end() || !it->is_string() || it->get_ref<const std::string&>().size() > maxLength) throw BadRequest{};
        return it->get<std::string>();
    }
};

bool PlainUid(const std::string& uid) {
    if (uid.empty() || uid.size() > kMaxUidLength) return false;
    for (char c : uid)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

bool PasswordAllowed(const std::string& p) {
    static const std::regex rule("^[A-Za-z0-9]+$");
    return p.size() <= kMaxPasswordLength && std::regex_match(p, rule);
}

bool AccountAllowed(const std::string& a) {
    size_t characters = 0;  // code points, as the game counts them
    for (unsigned char c : a) characters += (c & 0xC0) != 0x80;
    if (characters < kMinAccountLength || characters > kMaxAccountLength) return false;
    for (unsigned char c : a)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// A player's name as plain text on the board: the game shows the board as rich text.
std::string PlainName(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '<' ? std::string("＜") : c == '>' ? std::string("＞") : std::string(1, c);
    return out;
}

std::string TodayUtc() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// The snapshot fields PkBegin stores and answers (the opponent's view).
constexpr const char* kSnapshotTexts[] = {"mHero", "mName", "mSkill0", "mSkill1", "mSkill2"};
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

}  // namespace

std::string HashPassword(const std::string& password) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing");
    return out;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    if (sodium_init() < 0) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string Rules::CheckLogin(const std::string& account, const std::string& password) {
    using Clock = std::chrono::steady_clock;
    {
        std::lock_guard lock(loginMutex_);
        auto it = wrong_.find(account);
        if (it != wrong_.end() && Clock::now() < it->second.waitUntil) return "tooManyTries";
    }
    std::optional<std::string> hash;
    {
        std::lock_guard lock(storageMutex_);
        hash = storage_.PasswordHash(account);
    }
    // The slow hash runs outside the storage lock.
    const bool right = hash ? VerifyPassword(*hash, password) : (HashPassword(password), false);
    std::lock_guard lock(loginMutex_);
    if (right) {
        wrong_.erase(account);
        return "";
    }
    if (!hash) return "wrongLogin";
    WrongPasswords& w = wrong_[account];
    ++w.count;
    if (w.count > limits_.freeWrongPasswords) {
        const int over = std::min(w.count - limits_.freeWrongPasswords, 9);
        const int wait = std::min(1 << over, limits_.maxWrongPasswordWaitSeconds);
        w.waitUntil = Clock::now() + std::chrono::seconds(wait);
    }
    return "wrongLogin";
}

nlohmann::ordered_json Rules::Answer(const nlohmann::json& request) {
    nlohmann::ordered_json a;
    const bool object = request.is_object();
    auto uidIt = object ? request.find("uid") : request.end();
    auto codeIt = object ? request.find("code") : request.end();
    const std::string uid = object && uidIt != request.end() && uidIt->is_string() ? uidIt->get<std::string>() : "";
    const int code = object && codeIt != request.end() && codeIt->is_number_integer() &&
                             codeIt->get<int64_t>() >= 0 && codeIt->get<int64_t>() <= 100
                         ? codeIt->get<int>()
                         : 0;
    const std::string language = [&] {
        auto it = object ? request.find("languageCode") : request.end();
        return object && it != request.end() && it->is_string() ? it->get<std::string>() : std::string("en");
    }();
    a["uid"] = PlainUid(uid) ? uid : "";
    a["result"] = "";
    a["code"] = code;
    auto refuse = [&](const std::string& key) {
        a = nlohmann::ordered_json{{"uid", a["uid"]}, {"result", Say(key, language)}, {"code", code}};
        return a;
    };
    if (!object || !PlainUid(uid) || code == 0) return refuse("badRequest");
    const Req r{request};
    try {
        switch (code) {
            case kNotice: {
                std::lock_guard lock(storageMutex_);
                auto n = InTransaction(storage_, [&] {
                    auto text = storage_.Notice(language);
                    return text ? text : storage_.Notice("en");
                });
                a["notice"] = n.value_or("");
                return a;
            }
            case kCdkey: {
                const std::string cdkey = r.Str("cdkey");
                std::lock_guard lock(storageMutex_);
                const std::string refusal = InTransaction(storage_, [&]() -> std::string {
                    auto g = storage_.FindGiftCode(cdkey);
                    if (!g) return "cdkeyUnknown";
                    if (!g->endDate.empty() && TodayUtc() > g->endDate) return "cdkeyExpired";
                    if (storage_.GiftCodeUsedBy(cdkey, uid)) return "cdkeyUsed";
                    if (g->uses >= g->useLimit) return "cdkeyUsedUp";
                    storage_.RecordGiftCodeUse(cdkey, uid);
                    a["cdkeyResult"] = "";
                    a["cdkey"] = cdkey;
                    a["type"] = g->type;
                    a["gameGold"] = g->gameGold;
                    a["gameGoldExt"] = g->gameGoldExt;
                    a["itemId"] = g->itemId;
                    a["itemCount"] = g->itemCount;
                    return "";
                });
                if (!refusal.empty()) {
                    a["cdkeyResult"] = Say(refusal, language);
                    a["cdkey"] = cdkey;
                    a["type"] = "";
                    for (const char* f : {"gameGold", "gameGoldExt", "itemId", "itemCount"}) a[f] = 0;
                }
                return a;
            }
            case kCheckReceipt:
                r.Str("receipt", size_t{64} << 10);
                a["errorStr"] = Say("noStore", language);
                return a;
            case kCheckPay: {
                std::lock_guard lock(storageMutex_);
                auto order = InTransaction(storage_, [&] {
                    auto o = storage_.NextOrder(uid);
                    if (o) storage_.MarkOrderAnswered(o->id);
                    return o;
                });
                a["sale"] = 0;
                a["saleInfo"] = "";
                a["exist"] = order ? 1 : 0;
                a["orderId"] = order ? order->orderId : "";
                a["gameGold"] = order ? order->gameGold : 0;
                a["gameGoldExt"] = order ? order->gameGoldExt : 0;
                return a;
            }
            case kSignup: {
                const std::string account = r.Str("account", kMaxAccountLength * 4),
                                  password = r.Str("password", kMaxPasswordLength * 4);
                if (!AccountAllowed(account)) return refuse("badAccount");
                if (!PasswordAllowed(password)) return refuse("badPassword");
                const std::string hash = HashPassword(password);
                std::lock_guard lock(storageMutex_);
                if (!InTransaction(storage_, [&] { return storage_.AddAccount(account, hash); }))
                    return refuse("accountTaken");
                return a;
            }
            case kBackup: {
                const std::string account = r.Str("account", kMaxAccountLength * 4),
                                  password = r.Str("password", kMaxPasswordLength * 4);
                Backup b;
                b.uid = uid;
                b.level = r.Int("level");
                b.vipLevel = r.Int("vipLevel");
                b.gold = r.Int("gold");
                b.goldPay = r.Int("goldPay");
                b.goldAd = r.Int("goldAd");
                b.goldExchange = r.Int("goldExchange");
                b.goldAh = r.Int("goldAh");
                const size_t maxText = (limits_.maxSaveFileBytes + 2) / 3 * 4;
                auto blob = [&](const char* name) {
                    auto it = request.find(name);
                    if (it == request.end() || !it->is_string()) throw BadRequest{};
                    return it->get<std::string>();
                };
                b.db = blob("db");
                b.validDb = blob("validDb");
                if (b.db.size() > maxText || b.validDb.size() > maxText) return refuse("backupTooLarge");
                auto db = eng::crypto::Base64Decode(b.db), validDb = eng::crypto::Base64Decode(b.validDb);
                if (!db || !validDb || db->empty() || validDb->empty()) return refuse("badRequest");
                if (std::string why = CheckLogin(account, password); !why.empty()) return refuse(why);
                std::lock_guard lock(storageMutex_);
                InTransaction(storage_, [&] { storage_.PutBackup(account, b); });
                return a;
            }
            case kRestore: {
                const std::string account = r.Str("account", kMaxAccountLength * 4),
                                  password = r.Str("password", kMaxPasswordLength * 4);
                if (std::string why = CheckLogin(account, password); !why.empty()) return refuse(why);
                std::lock_guard lock(storageMutex_);
                auto b = InTransaction(storage_, [&] { return storage_.GetBackup(account); });
                if (!b) return refuse("noBackup");
                a["db"] = b->db;
                a["validDb"] = b->validDb;
                return a;
            }
            case kPkRefresh: {
                r.Int("pkVersion");
                std::lock_guard lock(storageMutex_);
                return InTransaction(storage_, [&] {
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
                        m += std::to_string(++place) + ". (" + std::to_string(p.pid) + ") Lv" + std::to_string(p.level) +
                             " " + PlainName(p.name) + "  " + std::to_string(p.wins) + " " + Say("pkWins", language) + " " +
                             std::to_string(p.losses) + " " + Say("pkLosses", language) + "\n";
                    }
                    a["message"] = m;
                    return a;
                });
            }
            case kPkBegin: {
                r.Int("pkVersion");
                const int targetPid = r.Int("targetPid");
                nlohmann::ordered_json snapshot;
                for (const char* f : kSnapshotInts) snapshot[f] = r.Int(f);
                for (const char* f : kSnapshotTexts) snapshot[f] = r.Str(f);
                for (const char* f : kPkBeginOtherInts) r.Int(f);
                std::lock_guard lock(storageMutex_);
                return InTransaction(storage_, [&] {
                    const int pid = storage_.PutPkPlayer(uid, snapshot["mName"].get<std::string>(),
                                                         snapshot["mLevel"].get<int>(), snapshot.dump());
                    std::optional<PkPlayer> target;
                    if (targetPid != 0 && targetPid != pid) {
                        target = storage_.PkPlayerByPid(targetPid);
                        if (!target) {
                            refuse("pkNoPlayer");
                            return a;
                        }
                        storage_.OpenBout(pid, targetPid);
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
                const int pid = r.Int("pid"), targetPid = r.Int("targetPid");
                const std::string fightResult = r.Str("fightResult");
                if (fightResult != "win" && fightResult != "lost") return refuse("badRequest");
                const bool won = fightResult == "win";
                std::lock_guard lock(storageMutex_);
                return InTransaction(storage_, [&] {
                    auto me = storage_.PkPlayerByUid(uid);
                    if (!me || me->pid != pid) {
                        refuse("pkNotYours");
                        return a;
                    }
                    if (!storage_.CloseBout(pid, targetPid, won)) {
                        refuse("pkNoBout");
                        return a;
                    }
                    storage_.AddPkResult(pid, won, won ? limits_.pkWinReward : 0);
                    return a;
                });
            }
            default:
                return refuse("unknownCode");
        }
    } catch (const BadRequest&) {
        return refuse("badRequest");
    } catch (const std::exception&) {
        return refuse("busy");
    }
}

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
