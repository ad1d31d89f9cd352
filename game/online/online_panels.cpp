// The gift-code, server-address, backup and player-against-player panels: each checks its
// inputs, shows a refusal on the message panel, or sends its request. The answers are the
// handlers' (server_messages.cpp).
#include <regex>

#include "engine/atomic_file.h"
#include "engine/components.h"
#include "engine/credentials.h"
#include "engine/crypto.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/online/server_messages.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Counted in characters and asked for only at sign-up; backup and restore accept a shorter
// account.
constexpr size_t kAccountMinLength = 6;

// A missing field reads as empty text, so the callers' checks for empty input cover it too.
std::string InputText(eng::Node* parent, const char* path) {
    auto* f = parent->Get<eng::InputField>(path);
    return f ? f->GetText() : "";
}

// Characters as the player counts them (code points), not bytes.
size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: two Chinese characters take
    // six bytes but count as 2.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

bool PasswordAllowed(const std::string& password) {
    // Static, so the pattern is compiled once. It admits ASCII letters and digits only, and the +
    // refuses an empty password.
    static const std::regex rule("^[A-Za-z0-9]+$");
    return std::regex_match(password, rule);
}

std::string FileBase64(const std::filesystem::path& file) {
    auto bytes = eng::ReadWholeFile(file);
    // A file that cannot be read becomes an empty string, and the request is still sent with that
    // field empty.
    return bytes ? eng::crypto::Base64Encode(*bytes) : "";
}

// 0 covers both no weapon worn and a weapon whose item has no entry in the table.
int EquippedWeaponLevel() {
    auto w = GameControllerCore::GetEquipItem("w");
    if (!w) return 0;
    auto info = G::ItemInfos.find(w->mItemId);
    return info == G::ItemInfos.end() ? 0 : info->second.level;
}

int EquippedTreasureId() {
    auto t = GameControllerCore::GetEquipItem("t");
    // The item's table id, not the id of the owned copy; 0 means none is worn.
    return t ? t->mItemId : 0;
}

// The player's snapshot for a bout, in the request's order.
nlohmann::ordered_json PkBeginFields(int targetPid) {
    const Character& p = *G::P;
    const CharacterSave& s = p.S;
    // An ordered object keeps the order of insertion, so moving a line here changes the order of
    // the fields in the request.
    nlohmann::ordered_json j;
    j["pkVersion"] = G::COMMON->pkVersion;
    j["targetPid"] = targetPid;
    // Each name serves twice, as the save field to read and as the key sent, so renaming one
    // changes the request as well.
    for (const char* name : {"mGold", "mGoldPay", "mGoldAd", "mGoldExchange", "mGoldAh", "mMoney", "mVipLevel", "mBook"})
        j[name] = s.GetInt(name);
    j["weaponLevel"] = EquippedWeaponLevel();
    j["treasureId"] = EquippedTreasureId();
    for (const char* name : {"mAhPoint", "mManual", "mHeroCount", "mHighTower"}) j[name] = s.GetInt(name);
    j["mName"] = s.mName;
    j["mLevel"] = s.mLevel;
    j["mHero"] = s.mHero;
    // Skills come from the rebuilt fighter, not the save: a skill that UpdateProperty left asleep
    // goes out as "n".
    for (size_t i = 0; i < p.mSkills.size(); ++i) j["mSkill" + std::to_string(i)] = p.mSkills[i];
    // These are the computed totals on the character, with equipment and bonuses included, unlike
    // the raw save fields above.
    for (const char* name : kPkTotals) j[name] = p.GetInt(name);
    return j;
}

}  // namespace

// A code already recorded as used is refused locally without a request. Nothing here records the
// code when it is sent.
void GameControllerCore::OnStartCdkeyPanel() {
    OnClick(cdkeyPanel, "Button", [this] {
        const std::string code = InputText(cdkeyPanel, "InputField");
        if (code.empty())
            ShowMessage(L("bunengweikong"));
        else if (G::D->CdkeyContains(code))
            ShowMessage(L("yijinshiyongguole"));
        else
            HttpPost(Code::Cdkey, {{"cdkey", code}});
    });
}

void GameControllerCore::OnStartIpPanel() {
    OnClick(ipPanel, "Button", [this] {
        const std::string text = InputText(ipPanel, "InputField");
        // Only a host (and port) is taken: anything that could change the address's path is refused.
        auto endpoint = ParseServerHost(text);
        // Empty text and an unusable address get the same message, and the server address in use
        // stays unchanged.
        if (text.empty() || !endpoint) {
            ShowMessage(L("bunengweikong"));
            return;
        }
        // The port is added only if one was typed, and then from its parsed number: "host:8080"
        // stays so, while a bare "host" gets no port. Only G::serverIp is set here; nothing is
        // written to the preferences.
        G::serverIp = endpoint->host + (text.find(':') == std::string::npos ? "" : ":" + std::to_string(endpoint->port));
        ShowMessage(L("chengong") + "!!!");
    });
}

// Fills in the remembered account from the preferences and the password from the credential store,
// each empty if none is stored. The confirmation field is not filled, so signing up needs it
// typed.
void GameControllerCore::OnStartBackupPanel() {
    if (auto* f = backupPanel->Get<eng::InputField>("AccountInputField"))
        f->SetText(app.GetPrefs().GetString("BackupAccount", ""));
    if (auto* f = backupPanel->Get<eng::InputField>("PasswordInputField"))
        f->SetText(eng::CredentialStore(CredentialFile(app)).Get("BackupPassword").value_or(""));
    // Reads the fields at each click, so the handlers see the current text. They capture this
    // local lambda by copy because they outlive the method.
    auto inputs = [this] {
        return std::array<std::string, 3>{InputText(backupPanel, "AccountInputField"),
                                          InputText(backupPanel, "PasswordInputField"),
                                          InputText(backupPanel, "ComfirmPasswordInputField")};
    };
    // The checks of backing up and restoring; true when the request may go.
    auto accountOk = [this](const std::string& account, const std::string& password) {
        // Empty input is tested first, so it gets its own message; the password pattern would
        // refuse an empty password too, but with the wrong one.
        if (account.empty() || password.empty()) {
            ShowMessage(L("bunengweikong"));
            return false;
        }
        if (!PasswordAllowed(password)) {
            ShowMessage(L("mimazhineng"));
            return false;
        }
        return true;
    };
    // The first failing check decides the single message shown, so the order runs from empty
    // fields through length and allowed characters to the comparison of the two passwords.
    OnClick(backupPanel, "SignupButton", [this, inputs] {
        auto [account, password, confirm] = inputs();
        if (account.empty() || password.empty() || confirm.empty())
            ShowMessage(L("bunengweikong"));
        else if (CharacterCount(account) < kAccountMinLength)
            ShowMessage(L("zhanghaochangdubuzu"));
        else if (!PasswordAllowed(password))
            ShowMessage(L("mimazhineng"));
        else if (password != confirm)
            ShowMessage(L("mimabuyizhi"));
        else
            HttpPost(Code::Signup, {{"account", account}, {"password", password}});
    });
    OnClick(backupPanel, "BackupButton", [this, inputs, accountOk] {
        // The confirmation is read but not tested; backing up needs only account and password.
        auto [account, password, confirm] = inputs();
        if (!accountOk(account, password)) return;
        const CharacterSave& s = G::P->S;
        // The level and gold figures come from the running game, while the two database files are
        // read from disk as last written, so the figures can be ahead of the files.
        HttpPost(Code::Backup, {{"account", account},
                                {"password", password},
                                {"level", s.mLevel},
                                {"vipLevel", s.mVipLevel},
                                {"gold", s.mGold},
                                {"goldPay", s.mGoldPay},
                                {"goldAd", s.mGoldAd},
                                {"goldExchange", s.mGoldExchange},
                                {"goldAh", s.mGoldAh},
                                {"db", FileBase64(G::D->MainPath())},
                                {"validDb", FileBase64(G::D->IntegrityPath())}});
    });
    OnClick(backupPanel, "RestoreButton", [this, inputs, accountOk] {
        auto [account, password, confirm] = inputs();
        // Sends only the credentials; nothing local is changed by the click itself.
        if (accountOk(account, password)) HttpPost(Code::Restore, {{"account", account}, {"password", password}});
    });
}

void GameControllerCore::OnStartPkPanel() {
    OnClick(pkPanel, "RefreshButton", [this] { HttpPost(Code::PkRefresh, {{"pkVersion", G::COMMON->pkVersion}}); });
    OnClick(pkPanel, "PkButton", [this] {
        const std::string text = InputText(pkPanel, "InputField");
        // An empty field sends target 0. Text that is not a 32-bit number sends nothing and shows
        // no message.
        std::optional<int32_t> target = text.empty() ? std::optional<int32_t>(0) : ParseInt32(text);
        if (!target) return;
        HttpPost(Code::PkBegin, PkBeginFields(*target));
    });
}
