// What each answer does: one handler per request code. Every handler reads and checks all of
// its fields before it changes anything; grants are saved at once so that a quit keeps them.
#include "game/online/server_messages.h"

#include <climits>
#include <cstdint>

#include "engine/components.h"
#include "engine/credentials.h"
#include "engine/log.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/online/restore_pair.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"

namespace {

constexpr const char* kMissionToast = "任务点x";
constexpr const char* kBackupAccountPref = "BackupAccount";
constexpr const char* kBackupPasswordName = "BackupPassword";

// Typed reads of answer fields; any miss marks the whole answer malformed.
struct Fields {
    const nlohmann::ordered_json& a;
    // Once false it stays false, so a handler can read all its fields in a row and test this once
    // before acting.
    bool ok = true;
    int Int(const char* name) {
        auto it = a.find(name);
        if (it == a.end() || !it->is_number_integer()) return Bad();
        // Values the library holds as unsigned are compared as such; read as int64_t, a very large
        // one could turn negative and be judged wrongly.
        if (it->is_number_unsigned() ? it->get<uint64_t>() > INT_MAX
                                     : (it->get<int64_t>() < INT_MIN || it->get<int64_t>() > INT_MAX))
            return Bad();
        return it->get<int>();
    }
    // An amount: an int that is not negative.
    int Amount(const char* name) {
        int v = Int(name);
        if (v < 0) ok = false;
        return v;
    }
    std::string Str(const char* name) {
        auto it = a.find(name);
        if (it == a.end() || !it->is_string()) {
            ok = false;
            return "";
        }
        return it->get<std::string>();
    }
    int Bad() {
        ok = false;
        return 0;
    }
};

bool KnownItem(int itemId) { return G::ItemInfos.count(itemId) != 0; }

void SaveGrant() { G::D->SaveTables(); }

std::string ZhuanShi(int n) { return WithCount(L("zhuanshi"), n); }

// Mission points as the other gains: a sum beyond the int range is dropped.
void GainMissionPoints(GameControllerCore& gc, int points) {
    // Added in 64 bits so the test itself cannot overflow: 2147483640 + 10 exceeds INT_MAX, and
    // the whole gain is dropped rather than capped. Saving is left to the caller.
    int64_t sum = int64_t{G::P->S.mMissionPoint} + points;
    if (sum > INT_MAX) {
        eng::Log("mission points beyond the limit dropped: " + IntToText(points));
        return;
    }
    G::P->S.mMissionPoint = static_cast<int>(sum);
    // The panel and its label are optional; the points count even when there is nothing to redraw.
    if (gc.missionPanel)
        if (auto* t = gc.missionPanel->TryFind("CountText"))
            if (auto* text = t->Get<eng::Text>()) text->SetText(IntToText(G::P->S.mMissionPoint));
    gc.DisplayToast(L(kMissionToast) + IntToText(points));
}

// The item grant of a gift code or a board reward (red items come at four stars, grade "b").
void GrantItem(GameControllerCore& gc, int itemId, int count) {
    // at() throws for an unknown id, so callers check KnownItem first.
    const bool red = G::ItemInfos.at(itemId).color == "r";
    auto item = gc.CreateItem(itemId, count, red ? 4 : 0, red ? "b" : "n");
    gc.PacketAddItem(item);
    gc.DisplayItemToast(*item);
}

bool OnNotice(GameControllerCore& gc, Fields& f) {
    std::string notice = f.Str("notice");
    if (!f.ok) return false;
    gc.ShowMessage(notice);
    return true;
}

// A refusal text from the server or a code other than the one sent ends the call with a message,
// before anything is recorded. Both return true, because the player has been told and the general
// error would only add a second message.
bool OnCdkey(GameControllerCore& gc, const SentRequest& sent, Fields& f) {
    const std::string cdkeyResult = f.Str("cdkeyResult"), cdkey = f.Str("cdkey"), type = f.Str("type");
    const int gold = f.Int("gameGold"), goldExt = f.Int("gameGoldExt"), itemId = f.Int("itemId"),
              itemCount = f.Int("itemCount");
    if (!f.ok) return false;
    if (!cdkeyResult.empty()) {
        gc.ShowMessage(cdkeyResult);
        return true;
    }
    if (cdkey != sent.cdkey) {
        gc.ShowMessage("Key error!");
        return true;
    }
    // The rules depend on the type. An item with id 0 or count 0 passes without a table lookup, as
    // it grants nothing. A type not named here also passes: the code is recorded and saved, with
    // no grant.
    bool valid = true;
    if (type == "normal" || type == "mission") valid = gold >= 0;
    if (type == "vip" || type == "ad") valid = gold >= 0 && goldExt >= 0;
    if (type == "item") valid = itemId >= 0 && itemCount >= 0 && (itemId == 0 || itemCount == 0 || KnownItem(itemId));
    // The server has used the code up: it is recorded either way (in memory when nothing is
    // granted, with the grant's save otherwise).
    G::D->CdkeyAdd(cdkey);
    if (!valid) return false;
    if (type == "vip") {
        // The vip branch returns early because GainGoldPay does the saving, so the bonus has to be
        // credited before it.
        const std::string toast = "vip " + ZhuanShi(gold) + "\n" + ZhuanShi(goldExt);
        gc.GainGoldAh(goldExt);
        // The credit's own save stores the code and the bonus with it.
        if (int64_t{G::P->S.mGold} + gold > INT_MAX) SaveGrant();
        gc.GainGoldPay(gold);
        gc.DisplayToast(toast);
        return true;
    }
    if (type == "normal") {
        gc.GainGoldAh(gold);
        gc.DisplayToast(ZhuanShi(gold));
    } else if (type == "ad") {
        gc.GainGoldAd(gold);
        gc.GainGoldAh(goldExt);
        gc.DisplayToast("ad " + ZhuanShi(gold) + "\n" + ZhuanShi(goldExt));
    } else if (type == "item") {
        // Both must be positive, which is also the case in which the id was looked up above.
        if (itemId > 0 && itemCount > 0) GrantItem(gc, itemId, itemCount);
    } else if (type == "mission") {
        GainMissionPoints(gc, gold);
    }
    // Stores the recorded code along with whatever the branches above granted.
    SaveGrant();
    return true;
}

// Grants nothing itself: an accepted receipt leads to a CheckPay request, and the answer to that
// one brings the gold.
bool OnCheckReceipt(GameControllerCore& gc, Fields& f) {
    std::string errorStr = f.Str("errorStr");
    if (!f.ok) return false;
    if (!errorStr.empty()) {
        gc.ShowMessage(errorStr);
        return true;
    }
    gc.AppPayFinish("");
    gc.HttpPost(Code::CheckPay, nlohmann::ordered_json::object());
    return true;
}

bool OnCheckPay(GameControllerCore& gc, Fields& f) {
    const int sale = f.Int("sale"), exist = f.Int("exist"), gold = f.Int("gameGold"), goldExt = f.Int("gameGoldExt");
    const std::string saleInfo = f.Str("saleInfo"), orderId = f.Str("orderId");
    // Amounts and order id matter only when an order exists. An empty id is refused because the id
    // is what keeps an order from being credited twice.
    if (!f.ok || (exist == 1 && (gold < 0 || goldExt < 0 || orderId.empty()))) return false;
    // The sale label is refreshed whether or not there is an order to credit.
    if (gc.shopPanel)
        if (auto* n = gc.shopPanel->TryFind("RechargeScrollView/Viewport/Content/Sale/Text"))
            if (auto* t = n->Get<eng::Text>()) t->SetText(sale < 1 ? L("ChongZhi") : saleInfo);
    if (exist != 1) return true;
    // The same order can be reported again; it then counts as handled and credits nothing.
    if (G::D->PayIdContains(orderId)) {
        eng::Log("pay orderId used");
        return true;
    }
    // The order id and the bonus go first, so that the credit's save stores them together.
    G::D->PayIdAdd(orderId);
    gc.GainGoldAh(goldExt);
    // As with vip codes, the order id and bonus are saved here when the sum is too large for the
    // credit that would otherwise save them.
    if (int64_t{G::P->S.mGold} + gold > INT_MAX) SaveGrant();
    gc.GainGoldPay(gold);
    gc.DisplayToast("vip " + ZhuanShi(gold) + "\n" + ZhuanShi(goldExt));
    return true;
}

// Reads no answer field: the account and password are those kept from the request, so they match
// what was backed up. The account goes to the preferences, the password to the credential store.
bool OnBackup(GameControllerCore& gc, const SentRequest& sent) {
    gc.ShowMessage(L("chengong"));
    G::ifBackupSuccess = true;
    gc.app.GetPrefs().SetString(kBackupAccountPref, sent.account);
    eng::CredentialStore(CredentialFile(gc.app)).Set(kBackupPasswordName, sent.password);
    return true;
}

bool OnRestore(GameControllerCore& gc, Fields& f) {
    const std::string db = f.Str("db"), validDb = f.Str("validDb");
    if (!f.ok) return false;
    std::string why;
    // The current identifier is passed on so that the restored record keeps it. On refusal the
    // player's files are unchanged and play goes on.
    if (!InstallRestoredPair(db, validDb, G::P->S.mUID, why)) {
        eng::Log("restore refused: " + why);
        return false;
    }
    // Nothing may save the old progress over the restored files before the reload: what else is
    // under way (a fight, another answer) stops now, as the reload would stop it.
    gc.app.GetRoutines().StopAll();
    gc.app.RequestReload();
    gc.ShowMessage(L("chengong"));
    return true;
}

bool OnPkRefresh(GameControllerCore& gc, Fields& f) {
    const std::string type = f.Str("rewardType"), message = f.Str("message");
    const int rewardId = f.Int("rewardId"), count = f.Int("rewardCount");
    if (!f.ok) return false;
    if ((type == "normal" || type == "mission") && count < 0) return false;
    // An unknown id is a fault only when something would be granted; id 0 or count 0 simply means
    // no item.
    if (type == "item" && (rewardId < 0 || count < 0 || (rewardId > 0 && count > 0 && !KnownItem(rewardId))))
        return false;
    bool granted = true;
    if (type == "normal") {
        gc.GainGoldAh(count);
        gc.DisplayToast(ZhuanShi(count));
    } else if (type == "item" && rewardId > 0 && count > 0) {
        GrantItem(gc, rewardId, count);
    } else if (type == "mission") {
        GainMissionPoints(gc, count);
    } else {
        // Covers unknown types and empty item rewards; nothing changed, so no save is made.
        granted = false;
    }
    if (granted) SaveGrant();
    // The board text is shown with or without a reward.
    if (gc.pkPanel)
        if (auto* t = gc.pkPanel->Get<eng::Text>("ScrollView/Viewport/Text")) t->SetText(message);
    return true;
}

bool OnPkBegin(GameControllerCore& gc, Fields& f) {
    const int pid = f.Int("pid"), targetPid = f.Int("targetPid");
    if (!f.ok) return false;
    std::optional<BoutOpponent> o;
    // A target of 0 or the player's own pid means there is no fight, so no snapshot is needed.
    const bool bout = targetPid != 0 && targetPid != pid;
    std::string why;
    // The snapshot fields lie in the answer itself, beside the pids. The check runs before any
    // global is touched, so a refused opponent leaves the previous bout state as it was.
    if (bout && !(o = ReadBoutOpponent(f.a, {G::HeroInfos, G::SkillInfos, G::COMMON->LevelLimit,
                                              G::COMMON->redHeroAwakeLevel}, &why))) {
        eng::Log("bout refused: " + why);
        // No bout with a snapshot that cannot be fought: the board comes back instead.
        gc.HttpPost(Code::PkRefresh, {{"pkVersion", G::COMMON->pkVersion}});
        // False also makes the protocol routine show its general error message, in addition to the
        // board request just sent.
        return false;
    }
    G::pkPid = pid;
    G::pkTargetPid = targetPid;
    if (gc.pkPanel)
        if (auto* t = gc.pkPanel->Get<eng::Text>("PidText")) t->SetText(IntToText(pid));
    // The pids are already stored and shown by now; only the fight is left out.
    if (!bout) {
        gc.HttpPost(Code::PkRefresh, {{"pkVersion", G::COMMON->pkVersion}});
        return true;
    }
    G::Enemys.clear();
    G::Enemys.emplace(0, Enemy(o->level, o->hero));
    Character& e = *G::E;
    // Defaults go in first so that the snapshot's values written below have the last word.
    e.SetDefault();
    e.S.mName = PlainName(o->name);
    e.S.mLevel = o->level;
    e.S.mHero = o->hero;
    e.mSkills = o->skills;
    // Names and values pair by index, since the reader filled totals in kPkTotals order: totals[0]
    // goes to "mLife".
    for (size_t i = 0; i < kPkTotals.size(); ++i) e.SetInt(kPkTotals[i], o->totals[i]);
    gc.app.GetRoutines().Start(gc.StartFight(FIGHT_TYPE::Pk));
    return true;
}

// Each accepted answer is worth ten mission points, whatever else it contains. They are saved
// before the board is requested.
bool OnPkEnd(GameControllerCore& gc) {
    GainMissionPoints(gc, 10);
    SaveGrant();
    gc.HttpPost(Code::PkRefresh, {{"pkVersion", G::COMMON->pkVersion}});
    return true;
}

}  // namespace

std::string PlainName(const std::string& name) {
    std::string out;
    // Working byte by byte is enough: in UTF-8 the bytes of '<' and '>' never occur inside a
    // longer character. "<b>Al" becomes "＜b＞Al".
    for (char c : name) {
        if (c == '<')
            out += "＜";
        else if (c == '>')
            out += "＞";
        else
            out += c;
    }
    return out;
}

// Runs after the protocol routine has checked the envelope. That routine answers false with a
// general error message, so handlers that have shown their own message return true.
bool HandleServerAnswer(GameControllerCore& gc, const SentRequest& sent, const nlohmann::ordered_json& answer) {
    // Fields only refers to the answer, which therefore has to outlive the handler call.
    Fields f{answer};
    switch (sent.code) {
        case Code::Notice: return OnNotice(gc, f);
        case Code::Cdkey: return OnCdkey(gc, sent, f);
        case Code::CheckReceipt: return OnCheckReceipt(gc, f);
        case Code::CheckPay: return OnCheckPay(gc, f);
        // The answer has nothing to read or grant, so the message is the whole handling.
        case Code::Signup: gc.ShowMessage(L("chengong")); return true;
        case Code::Backup: return OnBackup(gc, sent);
        case Code::Restore: return OnRestore(gc, f);
        case Code::PkRefresh: return OnPkRefresh(gc, f);
        case Code::PkBegin: return OnPkBegin(gc, f);
        case Code::PkEnd: return OnPkEnd(gc);
        default: eng::Log("Unknow code"); return true;
    }
}
