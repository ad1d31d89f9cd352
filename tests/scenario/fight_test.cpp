// Totals and the automatic fight in the running game: the player's totals, the enemy's
// scaling, and adventure series played on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

// Plays automatic fights inside a loaded game and checks the totals, panel, log and global state
// they leave. A fight test usually changes saved values in P().S, has UpdateProperty turn them
// into totals, overrides single totals after that, fills G::Enemys through Queue and hands the
// StartFight routine to the app through Start. Frames then drive the routine on the app's clock,
// by Advance for a fixed span or by RunSeries to the end. Draws that decide an outcome are forced
// beforehand, in the order the fight makes them.
class FightTest : public ::testing::Test {
protected:
    // Speed, effects and the random generator are global, so a value changed by one test would
    // otherwise reach the next: the speed test, for example, leaves fightSpeed at 200.
    void SetUp() override {
        game.StartAndLoad();
        eng::Random::Instance().ClearForced();
        G::fightSpeed = 100;
        G::battleEffect = 1;
        G::autoFightCount = 0;
    }
    // A forced draw that a fight never reached stays queued in the shared generator and would
    // answer some later, unrelated draw.
    void TearDown() override { eng::Random::Instance().ClearForced(); }

    GameController& C() { return game.Controller(); }
    Character& P() { return *G::P; }

    // Replaces the whole queue with copies of the entries under keys 1, 2, 3 and so on, in the
    // order given.
    void Queue(std::vector<Enemy> enemies) {
        G::Enemys.clear();
        int slot = 1;
        for (auto& e : enemies) G::Enemys.emplace(slot++, e);
    }
    // The routine runs up to its first wait inside this call, so tests can read the panel, the
    // first enemy and G::reliveCount right after it without a frame in between.
    void Start(int type) { game.App().GetRoutines().Start(C().StartFight(type)); }
    int LogLines() { return game.Find("FightPanel/FightScrollView/Viewport/Content")->ChildCount(); }
    // Walks back from the newest line and skips lines already marked for destruction, which stay
    // in the list until a later frame. Gives an empty string when no live line is left.
    std::string LastLog() {
        eng::Node* list = game.Find("FightPanel/FightScrollView/Viewport/Content");
        for (int i = list->ChildCount() - 1; i >= 0; --i)
            if (!list->Child(i)->MarkedForDestroy()) return list->Child(i)->Get<eng::Text>()->GetText();
        return "";
    }
    // Unlike LastLog, this also matches lines that are marked for destruction but still in the
    // list.
    bool AnyLogContains(const std::string& s) {
        eng::Node* list = game.Find("FightPanel/FightScrollView/Viewport/Content");
        for (int i = 0; i < list->ChildCount(); ++i)
            if (list->Child(i)->Get<eng::Text>()->GetText().find(s) != std::string::npos) return true;
        return false;
    }
    // Runs frames until the fight routine has ended or `seconds` passed.
    void RunSeries(float seconds = 600) {
        // The limit is in game time, not real time. The loop waits for every routine of the app,
        // not just the fight, and a failed ASSERT leaves this helper alone: the calling test goes
        // on.
        const double end = game.App().Time() + seconds;
        while (game.App().GetRoutines().Count() > 0 && game.App().Time() < end) game.Frame();
        ASSERT_EQ(game.App().GetRoutines().Count(), 0) << "the series did not end";
    }

    Game game;
};

// ---- totals ----

TEST_F(FightTest, NewPlayerTotalsAreLevelGrowthBookAndHeroProperty) {
    C().UpdateProperty(TARGET::Player);
    const HeroInfo& h = G::HeroInfos.at(P().S.mHero);
    const std::string prop = G::D->GetHeroProperty(P().S.mHero);
    ASSERT_NE(prop, "n");
    const int amount = G::T->colorInfos.at(h.color).heroPInfos.at(prop);
    Character expect;
    expect.SetDefault();
    expect.mLife = 60;
    expect.mAtk = 60;
    expect.mDef = 6;
    expect.mCrt = 4;
    expect.mCrtDamage = 6;
    const std::string field = G::T->secondPInfos.at(prop).field;
    // The hero's property lands on top of whatever the fixed numbers above already put in that
    // field, so the expectation holds whichever field the hero's property maps to.
    expect.SetInt(field, expect.GetInt(field) + amount);
    // Comparing the full field table also catches a total that should have stayed at its default.
    for (const auto& f : Character::Fields().Fields())
        EXPECT_EQ(P().GetInt(f.name), expect.GetInt(f.name)) << f.name;
    EXPECT_EQ(P().mSkills[0], h.skill[0]);
}

TEST_F(FightTest, CriticalOverflowTurnsIntoAttackOnlyAboveTheCap) {
    // Level growth adds 4 critical points at level 1.
    P().S.mCrt = 1996;
    C().UpdateProperty(TARGET::Player);
    const int atk = P().mAtk;
    const int rate = P().mCrtRate;
    // One point further: 1997 + 4 = 2001, where the step before stood at 2000. The rate no longer
    // moves and the extra point comes out as one attack.
    P().S.mCrt = 1997;
    C().UpdateProperty(TARGET::Player);
    EXPECT_EQ(P().mAtk, atk + 1);
    EXPECT_EQ(P().mCrtRate, rate);
    P().S.mCrt = 0;
}

TEST_F(FightTest, RebornBeyondHundredCountsAsHundred) {
    P().S.mRebornCount = 100;
    C().UpdateProperty(TARGET::Player);
    const int life100 = P().mLife;
    P().S.mRebornCount = 150;
    C().UpdateProperty(TARGET::Player);
    EXPECT_EQ(P().mLife, life100);
    P().S.mRebornCount = 0;
    C().UpdateProperty(TARGET::Player);
    // The first hundred rebirths are worth 10000 life in total, and the fifty beyond them added
    // nothing above.
    EXPECT_EQ(P().mLife, life100 - 10000);
}

TEST_F(FightTest, HelmetAndArmourOfConsecutiveIdsAddTheirSuits) {
    // Starts from an existing item so that the fields not set here hold usable values, then blanks
    // the properties, leaving the suit as the bonus under test.
    auto add = [](int id, const char* type, const char* suit) {
        ItemInfo info = G::ItemInfos.begin()->second;
        info.id = id;
        info.type = type;
        info.color = "w";
        info.level = 10;
        info.hero = "n";
        info.suit = suit;
        info.property.fill("n");
        G::ItemInfos[id] = info;
        auto it = std::make_shared<Item>();
        it->mId = id;
        it->mItemId = id;
        G::Items[id] = it;
    };
    add(90120, "h", "er");
    add(90121, "a", "idr");
    add(90122, "a", "idr");
    P().S.mHelmet = 90120;
    // 90122 is two above the helmet's 90120, so the pair is not consecutive and gives the
    // baseline. Both armours are built alike, so swapping in 90121 changes nothing but the
    // distance between the ids.
    P().S.mArmor = 90122;
    const std::string er = G::T->secondPInfos.at("er").field;
    const std::string idr = G::T->secondPInfos.at("idr").field;
    C().UpdateProperty(TARGET::Player);
    const int erBefore = P().GetInt(er), idrBefore = P().GetInt(idr);
    P().S.mArmor = 90121;
    C().UpdateProperty(TARGET::Player);
    // Each piece brings its own suit: the helmet's er and the armour's idr both appear once the
    // ids are neighbours.
    EXPECT_EQ(P().GetInt(er), erBefore + C().GetPopertyValue(G::ItemInfos.at(90120), 0, "er", 0));
    EXPECT_EQ(P().GetInt(idr), idrBefore + C().GetPopertyValue(G::ItemInfos.at(90121), 0, "idr", 0));
    P().S.mHelmet = P().S.mArmor = 0;
    // The slots are zeroed first, so no worn slot still names an id when its entries leave the
    // global tables.
    for (int id : {90120, 90121, 90122}) G::Items.erase(id), G::ItemInfos.erase(id);
}

TEST_F(FightTest, RedHeroEnemyWakesItsSkillsOnlyWithAStrongPlayer) {
    G::E->S.mHero = "ShenLvBu";
    G::E->S.mLevel = 150;
    G::fightType = FIGHT_TYPE::Adventure;
    C().UpdateProperty(TARGET::Enemy);
    EXPECT_NE(G::E->mSkills[0], "n");
    EXPECT_EQ(G::E->mSkills[1], "n");
    EXPECT_EQ(G::E->mSkills[2], "n");
    P().S.mLevel = 90;
    // No recomputation of the player is asked for here: the enemy's own update has to take the
    // player's saved level into account.
    C().UpdateProperty(TARGET::Enemy);
    EXPECT_EQ(G::E->mSkills[1], G::HeroInfos.at("ShenLvBu").skill[1]);
    P().S.mLevel = 1;
}

TEST_F(FightTest, UnknownExpeditionTriplesTheEnemyFactor) {
    G::E->S.mHero = "LiuBei";
    G::E->S.mLevel = 40;
    G::E->F.mColor = "w";
    G::fightType = FIGHT_TYPE::Other;
    C().UpdateProperty(TARGET::Enemy);
    const int life = G::E->mLife;
    G::fightType = FIGHT_TYPE::Expedition;
    G::expeditionId = 9;
    C().UpdateProperty(TARGET::Enemy);
    // Life is a whole number, so up to one point of rounding in the base grows to three when
    // tripled, hence the tolerance.
    EXPECT_NEAR(G::E->mLife, 3 * life, 3);
    G::expeditionId = 1;
    C().UpdateProperty(TARGET::Enemy);
    EXPECT_NEAR(G::E->mLife, 1.3 * life, 2);
}

// ---- the fight ----

TEST_F(FightTest, SeriesShowsBothSidesAndEndsInVictory) {
    P().S.mLevel = 1;
    P().S.mAtk = 100000;  // every hit kills
    C().UpdateProperty(TARGET::Player);
    // This is a computed total, not a saved value, so it is set after UpdateProperty, which would
    // rebuild it.
    P().mHideRate = 0;
    Queue({Enemy(1, "LiuBei"), Enemy(1, "LiuBei"), Enemy(1, "LiuBei")});
    Start(FIGHT_TYPE::Adventure);
    EXPECT_TRUE(game.Shown("FightPanel"));
    EXPECT_TRUE(game.Shown("FightPanel/Player"));
    EXPECT_TRUE(game.Shown("FightPanel/Enemy"));
    EXPECT_FALSE(game.Active("FightPanel/ExitButton"));
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "1/3");
    // A player of level 5 or less meets white enemies.
    EXPECT_EQ(game.Text("FightPanel/Enemy/NameText"), "<color=#ffffffff>Lv1 " +
                                                          G::HeroInfos.at("LiuBei").name + "</color>");
    EXPECT_EQ(game.Text("FightPanel/Player/NameText"), "Lv.1 " + P().S.mName);
    EXPECT_EQ(game.Text("FightPanel/Enemy/Slider/Text"),
              std::to_string(G::E->mLife) + "/" + std::to_string(G::E->mLife));
    EXPECT_FLOAT_EQ(game.Find("FightPanel/Enemy/Slider")->Get<eng::Slider>()->Value(), 1.0f);

    // Nothing happens before the first wait of 0.4 s is over.
    const int lifeBefore = G::E->F.mLifeFight;
    game.Advance(0.3f);
    EXPECT_EQ(G::E->F.mLifeFight, lifeBefore);
    // 0.3 + 0.5 = 0.8 s covers two steps of 0.4 s: BeforeAttack at 0.4 and the attack at 0.8.
    game.Advance(0.5f);  // the player's BeforeAttack, then the attack
    EXPECT_EQ(G::E->F.mLifeFight, 0);
    EXPECT_EQ(game.Text("FightPanel/Enemy/Slider/Text"), "0/" + std::to_string(G::E->mLife));
    EXPECT_GT(game.Find("FightPanel/Enemy")->ChildCount(), 6) << "a floating number over the enemy";

    RunSeries();
    EXPECT_TRUE(game.Active("FightPanel/ExitButton"));
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "3/3");
    P().S.mAtk = 0;
}

TEST_F(FightTest, HalfTurnsFollowTheSpeed) {
    // A sturdy pair: count the half-turns in a fixed span at two speeds.
    P().S.mLevel = 3;
    P().S.mLife = 1000000;
    C().UpdateProperty(TARGET::Player);
    auto turnsIn = [&](int speed, float seconds) {
        G::fightSpeed = speed;
        Queue({Enemy(150, "LiuBei")});
        int changes = 0;
        Start(FIGHT_TYPE::NormalDungeon);
        int last = P().F.mLifeFight + G::E->F.mLifeFight;
        const double end = game.App().Time() + seconds;
        while (game.App().Time() < end) {
            game.Frame();
            // The sum of both lives moves whichever side is hit, so one number is enough to notice
            // a half-turn.
            int now = P().F.mLifeFight + G::E->F.mLifeFight;
            if (now != last) ++changes, last = now;
        }
        // The pair is too sturdy to finish in the span, so the series is cut off here before the
        // next measurement starts its own.
        game.App().GetRoutines().StopAll();
        game.Frame();
        return changes;
    };
    // 8 s hold 20 steps of 0.4 s. A half-turn takes two of them, BeforeAttack and the attack,
    // which makes about 10 hits; regeneration or ticks can add changes between them.
    const int normal = turnsIn(100, 8.0f);
    const int fast = turnsIn(200, 8.0f);
    EXPECT_GE(normal, 10);
    EXPECT_LE(normal, 20);  // at most one change per 0.4 s step
    // The bound uses integer division: 11 changes at normal speed ask for more than 16 at double
    // speed.
    EXPECT_GT(fast, normal * 3 / 2);
    P().S.mLife = 0;
    P().S.mLevel = 1;
}

TEST_F(FightTest, DefeatWithRelivesLeftRevivesWithTheGreenCountThenLoses) {
    P().S.mLevel = 3;
    C().UpdateProperty(TARGET::Player);
    P().mReliveCount = 0;
    // The player's own relive total is what the series starts from.
    G::reliveCount = 7;
    P().mHideRate = 0;
    Queue({Enemy(150, "LiuBei")});
    Start(FIGHT_TYPE::Adventure);
    // Starting the series overwrites the leftover 7 with the player's total of 0, so the first
    // defeat is final.
    EXPECT_EQ(G::reliveCount, 0);
    RunSeries();
    EXPECT_TRUE(game.Active("FightPanel/ExitButton"));
    EXPECT_EQ(LastLog(), "qing<color=#ffffffff>dianjipingmutuichu！</color>");
    EXPECT_FALSE(AnyLogContains("manxuefuhuo"));
}

TEST_F(FightTest, ReliveRefightsTheSameEntryAtFullLife) {
    P().S.mLevel = 3;
    C().UpdateProperty(TARGET::Player);
    // Two relives through the player's total: a VIP-free way is to raise the total after
    // the computation, as an item would.
    P().mReliveCount = 2;
    P().mHideRate = 0;
    Queue({Enemy(150, "LiuBei")});
    Start(FIGHT_TYPE::Adventure);
    EXPECT_EQ(G::reliveCount, 2);
    const double end = game.App().Time() + 600;
    while (G::reliveCount == 2 && game.App().Time() < end) game.Frame();
    // The loop above also ends on timeout; this tells a spent relive from a fight that never
    // reached a defeat.
    ASSERT_EQ(G::reliveCount, 1);
    EXPECT_TRUE(AnyLogContains("manxuefuhuo<color=#7FFF00ff>1</color>"));
    // The count drops before the refight is set up; one more frame lets the routine restore the
    // life and the panel.
    game.Frame();
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "1/1");
    EXPECT_EQ(P().F.mLifeFight, P().mLife);
    EXPECT_GE(game.Find("FightPanel/Player/Effects")->ChildCount(), 1);
    RunSeries();
    // Two relives mean three fights against the same entry: 2, then 1, then 0, and the next defeat
    // ends the series.
    EXPECT_EQ(G::reliveCount, 0);
    EXPECT_TRUE(game.Active("FightPanel/ExitButton"));
}

TEST_F(FightTest, HiddenHeroIsFoughtBeforeTheQueuedEntry) {
    P().S.mLevel = 1;
    // No level-up during the series: the forced draw below must reach the hidden-hero roll.
    P().S.mMaxExp = 1000000000;
    P().S.mAtk = 100000;
    P().S.mLife = 100000;  // survives whoever strikes first, whatever draws loading made
    C().UpdateProperty(TARGET::Player);
    // The third entry has level 12 while the others have level 1, so it is recognisable later and
    // gives the hidden hero a tier of its own.
    Queue({Enemy(1, "LiuBei"), Enemy(1, "LiuBei"), Enemy(12, "LiuBei"), Enemy(1, "LiuBei"),
           Enemy(1, "LiuBei")});
    P().mHideRate = 0;
    Start(FIGHT_TYPE::Adventure);
    // Entries die at the first attack; before the third, a hidden hero is sure to appear.
    auto until = [&](auto done) {
        const double end = game.App().Time() + 60;
        while (!done() && game.App().Time() < end) game.Frame();
        ASSERT_TRUE(done());
    };
    // Once the second entry's kill reward has run (it hides the enemy), the next draw is the
    // hidden-hero roll of the third.
    auto rewarded = [&] { return !game.Active("FightPanel/Enemy"); };
    until([&] { return game.Text("FightPanel/FightCountText") == "2/5" && rewarded(); });
    // Queued only now, because the kill reward makes draws of its own and would use up a value
    // forced earlier. A draw of 0 brings the hidden hero even at a hide rate of 0.
    eng::Random::Instance().ForceValue(0.0f);
    until([&] { return G::E->S.mHero != "LiuBei"; });
    // The hidden hero is an extra opponent, so the counter does not advance for it.
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "2/5");
    // Tier ceil(12 / 5) = 3.
    EXPECT_EQ(G::E->S.mHero, C().redHeroIndexs[3]);
    // Five levels per tier: 3 x 5 = 15, not the level 12 of the entry it came before.
    EXPECT_EQ(G::E->S.mLevel, 15);
    EXPECT_TRUE(AnyLogContains("<color=#ff0000ff>faxianyincanwujiang Lv15 "));
    until(rewarded);
    // A high draw keeps a second hidden hero away, so the entry that was held back finally appears
    // with its own level.
    eng::Random::Instance().ForceValue(0.99f);
    until([&] { return G::E->S.mHero == "LiuBei"; });
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "3/5");
    EXPECT_EQ(G::E->S.mLevel, 12);
    RunSeries();
    P().S.mAtk = 0;
}

TEST_F(FightTest, HiddenHeroTierStaysInsideTheTable) {
    P().S.mLevel = 1;
    P().S.mAtk = 100000;
    C().UpdateProperty(TARGET::Player);
    P().mHideRate = 100;
    Queue({Enemy(150, "LiuBei")});
    Start(FIGHT_TYPE::Adventure);
    EXPECT_EQ(G::E->S.mHero, "ShenLvBu");
    // By the same sums level 150 would mean tier 30; the result stops at level 100, which is 5 x
    // 20.
    EXPECT_EQ(G::E->S.mLevel, 100);
    game.App().GetRoutines().StopAll();
    P().S.mAtk = 0;
}

TEST_F(FightTest, StopRequestEndsAnAdventureAtTheNextEnemy) {
    P().S.mLevel = 1;
    P().S.mAtk = 100000;
    C().UpdateProperty(TARGET::Player);
    P().mHideRate = 0;
    Queue({Enemy(1, "LiuBei"), Enemy(1, "LiuBei"), Enemy(1, "LiuBei")});
    Start(FIGHT_TYPE::Adventure);
    // Set after the first enemy is already on the panel. That fight is played out, and the request
    // is honoured and cleared when the second enemy is due, so the counter stays at 1/3.
    G::isFightStoping = true;
    RunSeries();
    EXPECT_FALSE(G::isFightStoping);
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "1/3");
    P().S.mAtk = 0;
}

TEST_F(FightTest, BattleEffectsOffLeaveTheSameStateWithoutCopies) {
    P().S.mLevel = 3;
    P().S.mLife = 5000;
    C().UpdateProperty(TARGET::Player);
    auto play = [&](int effects) {
        G::battleEffect = effects;
        // The same seed gives both runs the same draws, so a difference in state could come only
        // from the effects.
        eng::Random::Instance().Seed(42);
        Queue({Enemy(20, "LiuBei")});
        // Floating texts draw their positions only with effects on, so the streams part after
        // the first hit's numbers: compare the state up to there.
        Start(FIGHT_TYPE::NormalDungeon);
        // Just past the first attack at 0.8 s and well before the next step at 1.2 s.
        game.Advance(0.85f);
        std::vector<int> s{P().F.mLifeFight, G::E->F.mLifeFight};
        int copies = 0;
        for (const char* side : {"FightPanel/Enemy", "FightPanel/Player", "FightPanel/Enemy/Effects",
                                 "FightPanel/Player/Effects"})
            for (const auto& child : game.Find(side)->Children())
                if (child->Name().find("(Clone)") != std::string::npos) ++copies;
        game.App().GetRoutines().StopAll();
        game.Frame();
        return std::make_pair(s, copies);
    };
    // The run without effects goes first, so copies left by the other run cannot spoil its count
    // of zero.
    auto off = play(0);
    auto on = play(1);
    EXPECT_EQ(on.first, off.first);
    EXPECT_GT(on.second, 0);
    EXPECT_EQ(off.second, 0);
    P().S.mLife = 0;
}

TEST_F(FightTest, LogKeepsItsLastThirtyLines) {
    for (int n = 1; n <= 30; ++n) C().FightLog("line" + std::to_string(n));
    // Destroyed lines leave the list with a frame, so counts are read after one.
    game.Frame();
    EXPECT_EQ(LogLines(), 30);
    C().FightLog("line31");
    game.Frame();
    eng::Node* list = game.Find("FightPanel/FightScrollView/Viewport/Content");
    ASSERT_EQ(list->ChildCount(), 30);
    EXPECT_EQ(list->Child(0)->Get<eng::Text>()->GetText(), "line2");
    EXPECT_EQ(list->Child(29)->Get<eng::Text>()->GetText(), "line31");
    // Within one frame the dying first line still counts: two more lines overshoot by one.
    C().FightLog("a");
    C().FightLog("b");
    game.Frame();
    // Both calls find the same dying line at the top and mark it again, so two lines come in and
    // one goes: 30 + 2 - 1 = 31.
    EXPECT_EQ(list->ChildCount(), 31);
    C().FightLogClear();
    game.Frame();
    EXPECT_EQ(list->ChildCount(), 0);
}

TEST_F(FightTest, DizzyAndBlockAreSpentTogetherInOneSkippedHalfTurn) {
    P().S.mLevel = 3;
    P().S.mLife = 100000;
    C().UpdateProperty(TARGET::Player);
    Queue({Enemy(150, "LiuBei")});
    eng::Random::Instance().ForceValue(0.0f);  // rank colour
    eng::Random::Instance().ForceValue(0.0f);  // the player strikes first
    Start(FIGHT_TYPE::NormalDungeon);
    P().F.mDizzy = 1;
    P().F.mBlock = 1;
    // These are running totals kept in the save, so the test compares the increase, not the value.
    const int dizzy = P().S.mDizzyCount, block = P().S.mBlockCount;
    const int enemyLife = G::E->F.mLifeFight;
    game.Advance(0.45f);  // BeforeAttack("Enemy") ran
    game.Advance(0.4f);   // the skipped half-turn
    EXPECT_EQ(P().F.mDizzy, 0);
    EXPECT_EQ(P().F.mBlock, 0);
    // One lost half-turn uses up both states, and each still counts once in its own total.
    EXPECT_EQ(P().S.mDizzyCount, dizzy + 1);
    EXPECT_EQ(P().S.mBlockCount, block + 1);
    EXPECT_EQ(G::E->F.mLifeFight, enemyLife);
    game.App().GetRoutines().StopAll();
    P().S.mLife = 0;
}

TEST_F(FightTest, FirstStrikeAtNormalSpeedIsFifteenPercent) {
    P().S.mLevel = 3;
    P().S.mLife = 100000;
    C().UpdateProperty(TARGET::Player);
    auto firstIsPlayer = [&](float u) {
        Queue({Enemy(150, "LiuBei")});
        eng::Random::Instance().ForceValue(0.0f);  // rank colour
        eng::Random::Instance().ForceValue(u);     // first strike
        Start(FIGHT_TYPE::NormalDungeon);
        const int playerLife = P().F.mLifeFight;
        game.Advance(0.45f);  // first half-turn's BeforeAttack
        game.Advance(0.4f);   // first attack
        // A fresh fight starts the enemy at full life, so anything below the total means the
        // player struck first.
        const bool playerHit = G::E->F.mLifeFight < G::E->mLife;
        const bool enemyHit = P().F.mLifeFight < playerLife;
        game.App().GetRoutines().StopAll();
        game.Frame();
        // One attack has run at this point, so exactly one side may be hurt; both or neither would
        // mean the timing is off.
        EXPECT_NE(playerHit, enemyHit);
        return playerHit;
    };
    // The two draws sit on either side of 0.15, which fixes the threshold to within 0.001.
    EXPECT_TRUE(firstIsPlayer(0.149f));
    EXPECT_FALSE(firstIsPlayer(0.151f));
    P().S.mLevel = 2;
    C().UpdateProperty(TARGET::Player);
    // At level 2 the player opens the fight even with 0.99, so the fifteen percent does not apply
    // to so new a player.
    EXPECT_TRUE(firstIsPlayer(0.99f));
    P().S.mLife = 0;
    P().S.mLevel = 1;
}

}  // namespace
