// The end of a series: stage rewards, the stage repeat, the victory line, a lost duel and the
// fight panel's two buttons.
#include <array>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/custom_audio.h"
#include "game/combat/reward_lookups.h"
#include "game/combat/stage_panels.h"
#include "game/shell/game_controller.h"

using rewards::ColorRate;
using rewards::Draw;
using rewards::FindItem;
using stages::ToggleOn;

namespace {

// The item pair of a cleared tower floor; none below floor 5.
std::array<int, 2> TowerPair(int floor) {
    // The tests run from the highest floor down and the first match wins, so their order matters:
    // floor 47 gets 420 and 421, floor 12 gets 464 and 465.
    if (floor >= 45) return {420, 421};
    if (floor >= 40) return {416, 417};
    if (floor >= 35) return {412, 413};
    if (floor >= 30) return {408, 409};
    if (floor >= 25) return {404, 405};
    if (floor >= 20) return {400, 401};
    if (floor >= 15) return {466, 467};
    if (floor >= 10) return {464, 465};
    if (floor >= 5) return {462, 463};
    return {0, 0};
}

// Localizer keys, one of which FightLost picks at random. The stated size must match the list,
// since a shorter list would leave null pointers at the end for L to receive.
constexpr std::array<const char*, 31> kDefeatTips{
    "dadijiwujiang",     "qianghuazhuanbei",      "jinglianzhuanbei",     "fumozhuangbei",
    "zhuanbeitaozhuan",  "zhuanbeizhuanshu",      "qianghuajia",          "tiejianpudazao",
    "huodepingzhizui",   "zuochengjiu",           "lianjinhuode",         "yewaihuoqu",
    "yewaibuhuoshens",   "zhaobinfubenhuode",     "mingjiangfuben",       "migonghuode",
    "chuanguanjibai",    "zuinanchuanjibaishen",  "zuinanchuanguanjibaiwu", "chuanguanjibaite",
    "jiesuowujianggenghuan", "huodezhongchengwujiang", "shenqishenxinxixing", "shenjibaowutigao",
    "shenjitianshujihuo", "genghuangaojitianshu", "xiuliantigao",         "shoujixinwuping",
    "xuzhangheidianshanren", "wanduihuanbaowu",   "wanduihuanvipzhuan"};

}  // namespace

// Pays the stage by fight type, logs the line, then either starts the same stage again and
// returns, or ends the series with the victory message and the exit button.
void GameControllerCore::FightWinAll() {
    auto& s = G::P->S;
    const Common& c = *G::COMMON;
    // The difficulty factor of single kills plays no part here. An item drop rate of 200 turns the
    // base 0.3 into 0.6, before the colour rate that roll multiplies in.
    const float g = c.BaseDropRate * (static_cast<float>(G::P->mItemDropRate) / 100.0f);
    std::string line;
    // One roll for a stage reward; a dropped item is added and named on the line.
    auto roll = [&](int itemId, float chance) {
        const ItemInfo* info = FindItem(itemId);
        // An id missing from the item table costs no draw and adds nothing to the bag.
        if (!info) return;
        if (Draw() < chance * ColorRate(info->color)) {
            PacketAddItem(CreateItem(itemId, 1, 0, "n"));
            line += GetStr(ListItem(info->name), info->color);
        }
    };

    const int type = G::fightType;
    if (type == FIGHT_TYPE::NormalDungeon || type == FIGHT_TYPE::HardDungeon) {
        line = L("fubenshenli") + "  ";
        auto d = G::DungeonInfos.find(G::dungeonId);
        if (d != G::DungeonInfos.end()) {
            // The toggle is read when the series ends, not when it began, and decides whether the
            // fourth item slot is rolled at all.
            const bool hell = ToggleOn(dungeonPanel, "HardScrollView/HellToggle");
            for (int k = 0; k < 4; ++k) {
                const int id = d->second.itemId[k];
                if (id <= 0) continue;
                if (k == 3 && !hell) break;
                roll(id, g);
            }
        }
        MissionCheckDungeon(G::dungeonId);
        AddOneAndCheckAh(AH_TYPE::mDungeon);
    } else if (type == FIGHT_TYPE::Tower) {
        // mCurrentTower is the last cleared floor, so the floor just won is one higher. The save
        // moves on only after the rewards, which are looked up by f.
        const int f = s.mCurrentTower + 1;
        line = L("migongtongguo") + WordGap() + "(" + IntToText(f) + ") ";
        auto t = G::TowerInfos.find(f);
        if (t != G::TowerInfos.end()) {
            for (int k = 0; k < 3; ++k) {
                const int id = t->second.itemId[k];
                const ItemInfo* info = FindItem(id);
                if (id <= 0 || !info) continue;
                // Floor rewards from the table are certain and come in the listed count. Only the
                // TowerPair items after them depend on a roll.
                const int count = t->second.itemCount[k];
                PacketAddItem(CreateItem(id, count, 0, "n"));
                line += GetStr(ListItem(WithCount(info->name, count)), info->color);
            }
        }
        for (int id : TowerPair(f))
            if (id > 0) roll(id, g);
        // At the limit the floor stays where it is, and neither the record nor the tower count
        // grows. The record is touched only when the new floor exceeds it, so climbing again after
        // a reset leaves it alone.
        if (s.mCurrentTower < c.TowerLimit) {
            s.mCurrentTower += 1;
            if (s.mHighTower < s.mCurrentTower) {
                s.mHighTower = s.mCurrentTower;
                CheckAh(AH_TYPE::mHighTower);
            }
            AddOneAndCheckAh(AH_TYPE::mTowerCount);
        }
        // Redrawn after the floor has moved on, so that the panel shows the next enemies and
        // rewards.
        UpdateTowerPanel();
        // With a rate of 0.1 about one cleared floor in ten is saved here; OnClickFightExitButton
        // saves again when the player leaves the panel.
        if (Draw() < c.SaveTablesRate) G::D->SaveTables();
    } else if (type == FIGHT_TYPE::Expedition || type == FIGHT_TYPE::ExpeditionBoss) {
        line = L("yuanzhengshengli") + "  ";
        auto e = G::ExpeditionInfos.find(G::expeditionId);
        if (e != G::ExpeditionInfos.end()) {
            // Slots 0 to 3 belong to the ordinary expedition, slots 4 and 5 to its boss. With g at
            // 0.3 the chance before colour is 0.075, and for slot 5 it is 0.00075.
            const auto& ids = e->second.itemId;
            if (type == FIGHT_TYPE::Expedition) {
                for (int k = 0; k < 4; ++k)
                    if (ids[k] > 0) roll(ids[k], g * 0.25f);
            } else {
                if (ids[4] > 0) roll(ids[4], g * 0.25f);
                if (ids[5] > 0) roll(ids[5], g * 0.25f * 0.01f);
            }
        }
    }
    FightLog(line);

    // The stage repeat while its toggle is on.
    eng::Node* repeatPanel = nullptr;
    // Fight types not named here leave repeatPanel null and go straight to the victory message.
    if (type == FIGHT_TYPE::NormalDungeon || type == FIGHT_TYPE::HardDungeon) repeatPanel = dungeonPanel;
    if (type == FIGHT_TYPE::Tower) repeatPanel = towerPanel;
    if (type == FIGHT_TYPE::Expedition || type == FIGHT_TYPE::ExpeditionBoss) repeatPanel = expeditionPanel;
    if (repeatPanel && ToggleOn(repeatPanel, "AutoToggle") && !G::isFightStoping) {
        // The count includes the series just won. With fightCount at 3, the first two wins start
        // another series and log 1/3 and 2/3; the third falls through to the victory message.
        G::autoFightCount += 1;
        if (G::autoFightCount < G::fightCount) {
            FightLog(Green(IntToText(G::autoFightCount)) + Black("/" + IntToText(G::fightCount)));
            bool started = false;
            if (type == FIGHT_TYPE::NormalDungeon || type == FIGHT_TYPE::HardDungeon)
                started = OnClickEnterButton(G::dungeonId);
            else if (type == FIGHT_TYPE::Tower)
                started = OnClickNextTowerButton();
            else if (type == FIGHT_TYPE::Expedition)
                started = OnClickEnterExpeditionButton(G::expeditionId);
            else
                started = OnClickEnterExpeditionBossButton(G::expeditionId);
            // Returning here keeps the exit button and the victory message for the last series. A
            // start that is refused, for instance at the tower's top floor, falls through and ends
            // the run normally.
            if (started) return;
        }
    }

    // A cancel request holds for one series. Left set, it would block the repeat of the next run
    // as well.
    G::isFightStoping = false;
    if (G::A) G::A->PlayEffect("Win", true);
    FightLog(L("zhandoushenli") + White(L("dianjipingmutuichu") + Mark("！")));
    if (fightPanel)
        if (eng::Node* exit = fightPanel->Find("ExitButton")) exit->SetActive(true);
}

void GameControllerCore::FightLost() {
    std::string line;
    // About 70% of defeats log the plain message, the others a random tip from kDefeatTips.
    if (Draw() < 0.7f)
        line = L("shibai");
    else
        line = L("zhandoushibaixian") + " " +
               L(kDefeatTips[eng::Random::Instance().Range(0, static_cast<int>(kDefeatTips.size()))]) +
               Mark("！");
    FightLog(Gray(line));
    if (G::fightType == FIGHT_TYPE::Tower) {
        // The flag makes UpdateTowerPanel hide the next button until OnClickResetTowerButton
        // clears it. It is saved at once, not left to a later save.
        G::P->S.mIsFailTower = 1;
        UpdateTowerPanel();
        G::D->SaveTables();
    }
    AddOneAndCheckAh(AH_TYPE::mLostCount);
    if (G::battleEffect == 1 && fightPanel)
        if (eng::Node* p = fightPanel->Find("Player")) p->SetActive(false);
    if (G::fightType == FIGHT_TYPE::Pk) {
        FightLog(L("你被") + " " + Red(G::E->S.mName + "(" + IntToText(G::pkTargetPid) + ")") + " " + L("击败"));
        HttpPost(Code::PkEnd, {{"pkVersion", G::COMMON->pkVersion},
                               {"pid", G::pkPid},
                               {"targetPid", G::pkTargetPid},
                               {"fightResult", "lost"}});
    }
}

void GameControllerCore::OnStartFightPanel() {
    // Without a panel there is nothing to wire. The handlers capture this, so the controller has
    // to outlive the buttons.
    if (!fightPanel) return;
    if (auto* b = fightPanel->Get<eng::Button>("ExitButton"))
        b->AddOnClick([this] { OnClickFightExitButton(); });
    if (auto* b = fightPanel->Get<eng::Button>("CancelButton"))
        b->AddOnClick([this] { OnClickFightCancelButton(); });
}

void GameControllerCore::OnClickFightExitButton() {
    if (fightPanel) fightPanel->SetActive(false);
    if (G::A) G::A->StopEffect();
    // The next repeat run must count from zero, otherwise it would end too early.
    G::autoFightCount = 0;
    if (batchDecomposePanel)
        if (auto* t = batchDecomposePanel->Get<eng::Toggle>("AutoDecomposeToggle"))
            if (t->IsOn()) OnClickBatchDecomposeButton();
    G::D->SaveTables();
    if (G::killEnemyCount >= 10) {
        // The kill count starts over whether or not the advertisement is shown, so each further
        // chance of 20% needs at least ten more kills.
        G::killEnemyCount = 0;
        if (Draw() < 0.2f) ADShowInterstitial();
    }
    const int64_t now = G::DateTimeToUnixTimestamp(DateTime::Now());
    // Every 10 diamonds bought lengthen the interval by a minute.
    const int64_t interval = static_cast<int64_t>(G::P->S.mGoldPay / 10) * 60 + 3600;
    // The second test covers a clock that was set back, where the difference would be negative and
    // the check would stay away until the clock caught up.
    if (now - G::mathTime > interval || now < G::mathTime) {
        G::mathTime = now;
        ShowAntiRobotPanel();
    }
}

// Only a request: nothing here stops the running series. FightWinAll reads the flag at the end and
// then does not repeat the stage. The button is hidden so that it cannot be pressed twice.
void GameControllerCore::OnClickFightCancelButton() {
    if (G::isFirstAttack) return;
    if (fightPanel)
        if (eng::Node* b = fightPanel->Find("CancelButton")) b->SetActive(false);
    G::isFightStoping = true;
}
