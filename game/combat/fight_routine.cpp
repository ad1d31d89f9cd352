// The automatic fight: one series of duels over the enemy queue, in half-turns with a fixed
// wait between steps.
#include <algorithm>
#include <iterator>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/custom_audio.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {
// Runs a whole series of duels as one coroutine, pausing between steps so the player can follow.
// Each round takes an entry from G::Enemys, may put a hidden opponent in front of it, prepares
// both sides through UpdateEnemy and UpdateFightPanel, and then alternates half-turns until one
// side's life falls below 1. The result decides whether the queue moves on, the entry is repeated
// or the series ends. The queue must be filled before the start, and the duels share their state
// through G::P and G::E.
struct HiddenBeast {
    int itemId;
    int Character::*rate;
};
constexpr HiddenBeast kBeasts[] = {
    {ITEMID::MountXuanWu, &Character::mHideXuanWuRate},
    {ITEMID::MountZhuQue, &Character::mHideZhuQueRate},
    {ITEMID::MountBaiHu, &Character::mHideBaiHuRate},
    {ITEMID::MountQingLong, &Character::mHideQingLongRate},
    {ITEMID::MountQiLin, &Character::mHideQiLinRate},
};

// The comparison is strict, so a chance of 0 does not succeed.
bool Chance(float p) { return eng::Random::Instance().Value01() < p; }

// The opponent's totals of a player-against-player bout, as one log line.
std::string OpponentLine(const Character& e) {
    const auto& L = *G::L;
    std::string w;
    // An unknown hero leaves the weapon type empty, and the four weapon rows then all show 0.
    if (auto it = G::HeroInfos.find(e.S.mHero); it != G::HeroInfos.end()) w = it->second.wType;
    const std::string bonus = F0(static_cast<double>(G::COMMON->WeaponRate * 100.0f));
    // Only the row matching the hero's weapon type gets the bonus: a WeaponRate of 0.2 shows as 20
    // there and 0 in the others.
    auto weapon = [&](const char* type) { return w == type ? bonus : std::string("0"); };
    struct Row {
        const char* key;
        std::string value;
        const char* sep;
    };
    const Row rows[] = {
        {"shenming", IntToText(e.mLife), " "},
        {"gongji", IntToText(e.mAtk), " "},
        {"fanyu", IntToText(e.mDef), "\n"},
        {"baoji", IntToText(e.mCrt), " "},
        {"baosan", IntToText(e.mCrtDamage), " "},
        {"shenminghuifu", IntToText(e.mRegeneration), "\n"},
        {"jichushenmingjia", IntToText(e.mBasicLifeRate), "% "},
        {"jichugongjijia", IntToText(e.mBasicAtkRate), "%\n"},
        {"jichufanyujia", IntToText(e.mBasicDefRate), "%\n"},
        {"baojilv", IntToText(e.mCrtRate), "% "},
        {"baosanlv", IntToText(e.mCrtDamageRate), "% "},
        {"shengminghuifulv", IntToText(e.mRegenerationRate), "%\n"},
        {"jinyanhuode", IntToText(e.mExpRate), "% "},
        {"wupingdiaoluo", IntToText(e.mItemDropRate), "% "},
        {"jinbidiaoluo", IntToText(e.mMoneyDropRate), "%\n"},
        {"jinengfadonggailv", IntToText(e.mSkillRate), "% "},
        {"zhandousudu", IntToText(e.mFightSpeedRate), "% "},
        {"zhandoucishu", IntToText(e.mFightCount), "\n"},
        {"fuhuocishu", IntToText(e.mReliveCount), " "},
        {"duidirenzengjiasanhai", IntToText(e.mDamageIncreaseRate), "%\n"},
        {"jianshaosoudaode", IntToText(e.mDamageReduceRate), "% "},
        {"shenjiangchuxian", IntToText(e.mHideRate), "%\n"},
        {"duidaoxizengjia", weapon("q"), "% "},
        {"duigongxizengjia", weapon("d"), "%\n"},
        {"duijianxizengjia", weapon("g"), "% "},
        {"duiqiangxizengjia", weapon("j"), "%"},
    };
    std::string line;
    for (const Row& r : rows) line += L.Text(r.key) + Mark(":") + r.value + r.sep;
    return line;
}
}  // namespace

GameControllerCore::FightRoutine GameControllerCore::StartFight(int fightType) {
    // Set-up.
    Show(fightPanel, "CancelButton", true);
    // Clears a stop request left from an earlier series, which would otherwise end this one before
    // its first duel.
    G::isFightStoping = false;
    if (G::battleEffect == 1) Show(fightPanel, "Player", true);
    fightPanel->SetActive(true);
    // Set before any duel is prepared, because UpdateEnemy and UpdateFightPanel choose their
    // branches by it.
    G::fightType = fightType;
    // The speed is read once per series; a speed of 0 or less counts as normal speed.
    const int speed = G::fightSpeed > 0 ? G::fightSpeed : 100;
    // Speed 100 waits 0.4 seconds per step and speed 200 waits 0.2.
    const float fightInterval = 0.4f * (100.0f / static_cast<float>(speed));
    // The exit button stays hidden during the series and is shown again at the end of this
    // routine, after a final defeat.
    Show(fightPanel, "ExitButton", false);
    if (G::autoFightCount < 1) FightLogClear();
    // Every adventure series starts from the player's own relive total.
    if (fightType == FIGHT_TYPE::Adventure) G::reliveCount = std::max(0, G::P->mReliveCount);

    const int count = static_cast<int>(G::Enemys.size());
    // i is the position in the queue, while currentFightCount is the number shown to the player.
    // They move together, so a change to one needs the same change to the other.
    int i = 0;
    int currentFightCount = 0;
    bool isHideHero = false;
    Enemy enemy(0, "n");

    for (;;) {
        // Next enemy.
        if (i >= count) {
            FightWinAll();
            co_return;
        }
        // A stop is honoured here, between duels, and not in the middle of one. It closes the
        // series through FightWinAll, as an emptied queue does; other fight types ignore it.
        if (G::isFightStoping &&
            (fightType == FIGHT_TYPE::Adventure || fightType == FIGHT_TYPE::Mount)) {
            G::isFightStoping = false;
            FightWinAll();
            co_return;
        }
        if (G::battleEffect == 1) Show(fightPanel, "Enemy", true);
        isHideHero = false;
        // Entries are taken by position and not by key, so the keys only need to be in fighting
        // order.
        enemy = std::next(G::Enemys.begin(), std::max(i, 0))->second;
        currentFightCount += 1;

        if (fightType == FIGHT_TYPE::Adventure) {
            const Character& p = *G::P;
            const bool drawn = Chance(static_cast<float>(p.mHideRate) / 100.0f);
            // At level 5 a hidden hero is certain while fewer than 50 experience points are
            // missing: with 260 of 300 the gap is 40, so the draw does not matter.
            if (drawn || (p.S.mLevel == 5 && p.S.mMaxExp - p.S.mExp < 50)) {
                // Tiers beyond the table take its nearest end.
                const int n = std::clamp(CeilToInt(static_cast<float>(enemy.levelOrItemId) / 5.0f), 1, 20);
                // Stepping back keeps the replaced entry: at i = 2 it drops to 1, and the step
                // after the duel, won or lost, returns it to 2.
                i -= 1;
                currentFightCount -= 1;
                // Levels go up to the next multiple of five: an enemy of level 37 gives n = 8, so
                // the hidden hero has level 40.
                enemy = Enemy(n * 5, redHeroIndexs[n]);
                isHideHero = true;
                FightLog("<color=#ff0000ff>" + G::L->Text("faxianyincanwujiang") + " Lv" +
                         IntToText(n * 5) + " " + G::HeroInfos.at(enemy.index).name + "</color>");
            }
        }
        if (fightType == FIGHT_TYPE::Mount) {
            bool found = false;
            for (const HiddenBeast& b : kBeasts) {
                // Rates are percentages read from the player through the member pointer in the
                // table; one below 1 is passed over without a draw.
                const int rate = (*G::P).*(b.rate);
                if (rate >= 1 && Chance(static_cast<float>(rate) / 100.0f)) {
                    enemy = Enemy(b.itemId, "n");
                    const ItemInfo& info = G::ItemInfos.at(b.itemId);
                    FightLog("<color=#ff0000ff>" + G::L->Text("faxianyincanshensou") + " Lv" +
                             IntToText(info.level) + " " + info.name + "</color>");
                    found = true;
                }
            }
            // The step back is taken once, after all the draws, because a single duel is put in
            // front of the queue entry.
            if (found) {
                i -= 1;
                currentFightCount -= 1;
            }
        }

        if (auto* t = fightPanel->Get<eng::Text>("FightCountText"))
            t->SetText(IntToText(currentFightCount) + "/" + IntToText(count));

        // In a player fight G::E must already hold the opponent when the routine starts;
        // UpdateEnemy would overwrite it with a queue entry.
        if (fightType == FIGHT_TYPE::Pk)
            FightLog(OpponentLine(*G::E));
        else
            UpdateEnemy(enemy);
        UpdateFightPanel(currentFightCount);

        // First strike.
        bool isFirstAttack = true;
        // In a player fight the faster side strikes first and a tie is an even draw; a slower
        // player leaves this false.
        bool isPlayer = false;
        if (fightType == FIGHT_TYPE::Pk) {
            if (G::P->mFightSpeedRate > G::E->mFightSpeedRate)
                isPlayer = true;
            else if (G::P->mFightSpeedRate == G::E->mFightSpeedRate)
                isPlayer = Chance(0.5f);
        } else {
            // Speed 100 gives a 15% chance to strike first and speed 200 gives 30%.
            isPlayer = Chance(static_cast<float>(G::fightSpeed) / 100.0f * 0.15f);
        }
        // Comes last so that it overrides the draw in every fight type: up to level 2 the player
        // strikes first.
        if (G::P->S.mLevel <= 2) isPlayer = true;
        co_await eng::Wait(fightInterval);

        // The duel, half-turn by half-turn, until a kill or a defeat.
        bool killed = false;
        for (;;) {
            // Turn start.
            bool enemyTurn = false;
            // Taken at most once per duel, when the enemy won the first strike: the player's
            // half-turn is skipped and the flag cleared, so the following rounds start with the
            // player.
            if (isFirstAttack && !isPlayer) {
                isFirstAttack = false;
                BeforeAttack(TARGET::Player);
                co_await eng::Wait(fightInterval);
                enemyTurn = true;
            } else {
                // BeforeAttack is given the side about to be attacked. Life is tested after it and
                // the wait, so an enemy already below 1 ends the duel without another blow.
                BeforeAttack(TARGET::Enemy);
                co_await eng::Wait(fightInterval);
                // Player's turn.
                if (G::E->F.mLifeFight < 1) {
                    killed = true;
                    break;
                }
                CharacterFight& f = G::P->F;
                bool can = f.mFrozen < 1;
                // Each dizzy point costs one turn, so 2 skips two of them. Being frozen also stops
                // the attack, but that counter is not lowered here.
                if (f.mDizzy >= 1) {
                    f.mDizzy -= 1;
                    AddOneAndCheckAh(AH_TYPE::mDizzyCount);
                    can = false;
                }
                // A block point takes the place of the attack even when the player could strike.
                // It is also used up on a dizzy turn, so both counters can fall together.
                if (f.mBlock >= 1) {
                    f.mBlock -= 1;
                    AddOneAndCheckAh(AH_TYPE::mBlockCount);
                } else if (can) {
                    Attack(TARGET::Enemy);
                    co_await eng::Wait(fightInterval);
                    if (G::E->F.mLifeFight < 1) {
                        killed = true;
                        break;
                    }
                }
                isFirstAttack = false;
                BeforeAttack(TARGET::Player);
                co_await eng::Wait(fightInterval);
                enemyTurn = true;
            }
            if (!enemyTurn) continue;
            // Enemy's turn.
            if (G::P->F.mLifeFight < 1) break;
            // The same rules as in the player's turn, but without the achievement counts.
            CharacterFight& f = G::E->F;
            bool can = f.mFrozen < 1;
            if (f.mDizzy >= 1) {
                f.mDizzy -= 1;
                can = false;
            }
            if (f.mBlock >= 1) {
                f.mBlock -= 1;
            } else if (can) {
                Attack(TARGET::Player);
                co_await eng::Wait(fightInterval);
                // Leaving the loop with killed still false is what marks the duel as lost.
                if (G::P->F.mLifeFight < 1) break;
            }
            // Back to the turn start at once.
        }

        if (killed) {
            FightWinOne(enemy, isHideHero);
            co_await eng::Wait(fightInterval);
            i += 1;
            continue;
        }

        FightLost();
        co_await eng::Wait(fightInterval);
        // Defeat and relive.
        if (currentFightCount < count &&
            (fightType == FIGHT_TYPE::Mount || (fightType == FIGHT_TYPE::Adventure && isHideHero))) {
            if (G::battleEffect == 1) Show(fightPanel, "Player", true);
            // A lost mount duel or a lost hidden hero does not end the series. After a hidden
            // opponent this step only returns to the entry it replaced; otherwise it moves on to
            // the next one.
            i += 1;
            continue;
        }
        if (fightType == FIGHT_TYPE::Adventure && G::reliveCount >= 1) {
            // i is left alone, so the same entry is fought again. The log shows what remains after
            // this one: with 3 relives it says 2.
            G::reliveCount -= 1;
            // The same queue entry is prepared again; the next-enemy step counts it anew.
            currentFightCount -= 1;
            FightLog(G::L->Text("manxuefuhuo") + Green(IntToText(G::reliveCount)));
            AddOneAndCheckAh(AH_TYPE::mAdventureRelive);
            if (G::battleEffect == 1) {
                if (const eng::Node* tmpl = GetSkillTemplate(61))
                    if (eng::Node* fx = fightPanel->Find("Player/Effects")) {
                        eng::Node* copy = app.GetScene().Instantiate(*tmpl, fx);
                        copy->localPosition = {0, 0, 0};
                        copy->localScale = {1, 1, 1};
                    }
                Show(fightPanel, "Player", true);
            }
            // The next round goes through UpdateFightPanel again, which sets both fighters up
            // afresh.
            continue;
        }
        // A final defeat ends the series here without FightWinAll, and the player leaves by the
        // exit button. The sound is skipped when there is no audio object.
        if (G::A) G::A->PlayEffect("Lost", true);
        FightLog(G::L->Text("qing") + White(G::L->Text("dianjipingmutuichu") + Mark("！")));
        Show(fightPanel, "ExitButton", true);
        co_return;
    }
}
