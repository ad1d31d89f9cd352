// One kill's rewards: experience, coins, drops, loyalty, new missions, the hidden merchant and
// the adventure map.
#include <cmath>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/combat/reward_lookups.h"
#include "game/shell/game_controller.h"

using rewards::ColorRate;
using rewards::Draw;
using rewards::FindItem;

namespace {

// FightWinOne applies this to the drop chance in Adventure fights only: a base rate of 0.3 becomes
// 0.321 on Normal and 0.345 on Hard. KillBase carries the same two factors for experience and
// coins, so a change of balance has to touch both places.
float DifficultyFactor() {
    switch (G::difficulty) {
        case DIFFICULTY::Normal: return 1.07f;
        case DIFFICULTY::Hard: return 1.15f;
        default: return 1.0f;
    }
}

// Experience and coins of one kill share their shape; only the rate and the hard-dungeon
// multiplier differ.
float KillBase(int level, int rate) {
    // In a mount fight the number passed in is the mount's item id, not a level, so it is swapped
    // for that item's level first. An id missing from the item table counts as level 0 and leaves
    // only the random part.
    if (G::fightType == FIGHT_TYPE::Mount) {
        const ItemInfo* mount = FindItem(level);
        level = mount ? mount->level : 0;
    }
    float u = Draw();
    // The rate is a percentage, with 100 as neutral. Level 20 at rate 150 gives 20 * 10 * 1.5 =
    // 300 plus a random part of up to 10; a Hard adventure raises the 300 to 345.
    float b = u * 10.0f + static_cast<float>(level * 10) * (static_cast<float>(rate) / 100.0f);
    if (G::fightType == FIGHT_TYPE::Adventure) {
        if (G::difficulty == DIFFICULTY::Normal) b = b * 1.07f;
        if (G::difficulty == DIFFICULTY::Hard) b = b * 1.15f;
    }
    return b;
}

int KillAmount(float b) {
    int v = TruncToInt(b);
    return v < 2 ? 1 : v;
}

}  // namespace

int GameControllerCore::GetFightExp(int level) { return KillAmount(KillBase(level, G::P->mExpRate)); }

int GameControllerCore::GetFightMoney(int level) {
    float b = KillBase(level, G::P->mMoneyDropRate);
    if (G::fightType == FIGHT_TYPE::HardDungeon) {
        float v = Draw();
        // One draw picks the upper bound for the factor: 11 in 10% of kills, 8 in the next 20%, 6
        // in the next 30% and 4 in the remaining 40%. The factor itself is then drawn from 2
        // upwards, so large multiples stay rare.
        int m = v < 0.1f ? 11 : (v < 0.3f ? 8 : (v < 0.6f ? 6 : 4));
        b = b * static_cast<float>(eng::Random::Instance().Range(2, m));
    }
    return KillAmount(b);
}

// Experience and coins are paid first, then the drops for the fight type, then missions,
// achievements and stage progress. The log line grows through the drop branches and is written
// once, after the last of them. In mount fights enemy.levelOrItemId holds an item id, elsewhere a
// level.
void GameControllerCore::FightWinOne(const Enemy& enemy, bool isHideHero) {
    auto& s = G::P->S;
    const Common& c = *G::COMMON;
    // OnClickFightExitButton reads this count and resets it once it has reached 10.
    G::killEnemyCount += 1;
    if (G::battleEffect == 1 && fightPanel)
        if (eng::Node* e = fightPanel->Find("Enemy")) e->SetActive(false);

    const int exp = GetFightExp(enemy.levelOrItemId);
    const int coins = GetFightMoney(enemy.levelOrItemId);
    std::string line = L("jinyan") + White(IntToText(exp)) + L("jinbi") + " " +
                       White(IntToText(coins)) + " ";
    GainMoney(coins);
    GainExp(exp);

    float g = c.BaseDropRate;
    if (G::fightType == FIGHT_TYPE::Adventure) g = g * DifficultyFactor();
    // g is the chance before any colour factor. With a base of 0.3 and an item drop rate of 150 it
    // is 0.45. Each roll below multiplies in the rate of the item's colour.
    g = g * (static_cast<float>(G::P->mItemDropRate) / 100.0f);

    auto give = [&](int itemId) {
        PacketAddItem(CreateItem(itemId, 1, 0, "n"));
        if (const ItemInfo* info = FindItem(itemId)) line += GetStr(ListItem(info->name), info->color);
    };

    if (G::fightType == FIGHT_TYPE::Mount) {
        const int mountId = G::E->F.mMountId;
        const ItemInfo* mount = FindItem(mountId);
        // From here on g includes the mount's own colour rate, so the extra drops below are scaled
        // by it too. An unknown mount sets g to 0, and nothing can drop.
        g = g * (mount ? ColorRate(mount->color) : 0.0f);
        if (Draw() < g && mount) {
            PacketAddItem(CreateItem(mountId, 1, 0, "n"));
            line += L("buhuoyizhi") + GetStr(ListItem(mount->name), mount->color);
        }
        if (mountId == ITEMID::MountShiZi) {
            // These extras are rolled one by one and do not depend on whether the mount itself was
            // caught.
            for (int extra : {400, 401})
                if (g > Draw()) give(extra);
        }
        if (mountId == ITEMID::MountXuanWu || mountId == ITEMID::MountZhuQue ||
            mountId == ITEMID::MountBaiHu || mountId == ITEMID::MountQingLong ||
            mountId == ITEMID::MountQiLin) {
            // The possible extras are the three item ids directly after the mount's id, so those
            // ids in the item table must stay next to it.
            for (int k = 1; k <= 3; ++k)
                if (g > Draw()) give(mountId + k);
            AddOneAndCheckAh(AH_TYPE::mKillDragon);
        }
    } else {
        if (G::fightType == FIGHT_TYPE::Adventure) {
            for (int itemId : {ITEMID::EnhanceStone1, ITEMID::Food, ITEMID::NormalDungeonTick,
                               ITEMID::HardDungeonTick}) {
                const ItemInfo* info = FindItem(itemId);
                if (Draw() < g * (info ? ColorRate(info->color) : 0.0f)) give(itemId);
            }
        }
        auto hero = G::HeroInfos.find(enemy.index);
        if (hero != G::HeroInfos.end()) {
            for (int itemId : hero->second.item) {
                if (itemId <= 0) continue;
                const ItemInfo* info = FindItem(itemId);
                float u = Draw();
                if (!info) continue;
                // Item 422 ignores its roll while the player is at level 6 with less than 50
                // experience. The save is read here after GainExp has run for this kill.
                bool drops = u < g * ColorRate(info->color) ||
                             (itemId == 422 && s.mLevel == 6 && s.mExp < 50);
                if (!drops) continue;
                // A red item can still be withheld after a successful roll: a level 100 one until
                // the player reaches redHeroAwakeLevel, and any red one in expedition boss and
                // duel fights.
                if (info->color == "r" &&
                    ((info->level == 100 && s.mLevel < c.redHeroAwakeLevel) ||
                     G::fightType == FIGHT_TYPE::ExpeditionBoss || G::fightType == FIGHT_TYPE::Pk))
                    continue;
                give(itemId);
            }
        }
        if (isHideHero) {
            MissionCheck(MISSION_TYPE::Hide, 0, 0, enemy.index, enemy.levelOrItemId);
            AddOneAndCheckAh(AH_TYPE::mKillHide);
        }
    }
    FightLog(line);

    if (G::fightType == FIGHT_TYPE::Adventure && G::difficulty == DIFFICULTY::Hard) {
        auto hero = G::HeroInfos.find(enemy.index);
        const float rate = hero != G::HeroInfos.end() ? ColorRate(hero->second.color) : 0.0f;
        // g already contains the Hard factor here. The draw comes first in the condition, so it is
        // used up even when the hero is unknown.
        if (Draw() < g * rate && hero != G::HeroInfos.end()) {
            GainHeroPoint(enemy.index);
            FightLog(L("huode") + WordGap() + GetStr("[" + hero->second.name + "]" + L("zongchengdianshu"),
                                         hero->second.color));
        }
    }

    // New missions come only when the list is empty. Ten creations are tried, and the message
    // reports how many of them succeeded.
    if (G::Missions.empty() && s.mLevel <= 99 && Draw() < 0.4f) {
        int count = 0;
        for (int k = 0; k < 10; ++k)
            if (CreateMission(0, 0, 0, "n", 0)) ++count;
        const std::string text = Red(L("huode") + WordGap() + IntToText(count) + L("xinrenwu") + Mark("！"));
        FightLog(text);
        DisplayToast(text);
        G::D->SaveTables();
    }

    if (Draw() > 0.003f && UpdateHideShopPanel()) {
        FightLog(Red(L("faxianheishisanren") + Mark("！")));
        DisplayToast(L("faxianheishisanren") + Mark("！"));
    }

    MissionCheck(MISSION_TYPE::Adventure, 0, 0, enemy.index, enemy.levelOrItemId);
    AddOneAndCheckAh(AH_TYPE::mKillEnemy);

    if (G::fightType == FIGHT_TYPE::Adventure) {
        // A stage spans five levels: 1 to 5 belong to stage 1, and level 6 gives 6 / 5 = 1.2,
        // rounded up to stage 2. Slot 5 is the stage's boss, matched by both key and level.
        const int stageId = CeilToInt(static_cast<float>(enemy.levelOrItemId) / 5.0f);
        auto stage = G::AdventureInfos.find(stageId);
        if (stage != G::AdventureInfos.end() && stage->second.enemy[5] == enemy.index &&
            stage->second.enemyLevel[5] == enemy.levelOrItemId)
            AddOneAndCheckAh(AH_TYPE::mKillBoss);

        // mAdventurePassId is the last cleared stage and mAdventurePassEnemyId the slot to beat
        // next in the stage after it. Only a kill matching that slot's key and level moves
        // progress on, so repeating earlier enemies changes nothing.
        if (s.mAdventurePassId <= 19) {
            auto next = G::AdventureInfos.find(s.mAdventurePassId + 1);
            const int slot = s.mAdventurePassEnemyId;
            if (next != G::AdventureInfos.end() && slot >= 0 && slot <= 5 &&
                next->second.enemy[slot] == enemy.index &&
                next->second.enemyLevel[slot] == enemy.levelOrItemId) {
                s.mAdventurePassEnemyId += 1;
                if (s.mAdventurePassEnemyId > 5) {
                    s.mAdventurePassId += 1;
                    if (s.mAdventurePassId <= 19) {
                        auto after = G::AdventureInfos.find(s.mAdventurePassId + 1);
                        // A new stage starts at slot 0, or at slot 1 when its first slot is "n",
                        // because no kill could ever match an empty slot and progress would stop
                        // there.
                        s.mAdventurePassEnemyId =
                            after != G::AdventureInfos.end() && after->second.enemy[0] != "n" ? 0 : 1;
                    }
                }
                UpdateAdventurePanel();
            }
        }
    }

    // With the toggle on, about one kill in ten triggers the batch decompose, while leaving the
    // fight panel triggers it every time.
    if (batchDecomposePanel)
        if (auto* t = batchDecomposePanel->Get<eng::Toggle>("AutoDecomposeToggle"))
            if (t->IsOn() && Draw() < 0.1f) OnClickBatchDecomposeButton();

    if (G::fightType == FIGHT_TYPE::Pk) {
        FightLog(L("你击败") + " " + Red(G::E->S.mName + "(" + IntToText(G::pkTargetPid) + ")"));
        HttpPost(Code::PkEnd, {{"pkVersion", c.pkVersion},
                               {"pid", G::pkPid},
                               {"targetPid", G::pkTargetPid},
                               {"fightResult", "win"}});
    }
}
