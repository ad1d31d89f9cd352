// One half-turn at a time: regeneration and ticks before an attack, then the attack itself with
// its skills, critical hits and timed effects, each draw forced in the order the rules make it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

// A forced draw: a range answer (the damage roll) or a uniform value.
struct Draw {
    bool range;
    float value;
};
Draw Roll(int n) { return {true, static_cast<float>(n)}; }
Draw U(float u) { return {false, u}; }

class FightTurnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.StartAndLoad();
        Reset();
    }
    void Reset() {
        G::battleEffect = 0;  // no floating texts, so no position draws between the rules' own
        G::fightType = FIGHT_TYPE::NormalDungeon;
        // Both sides level 1 with the same weapon: a plain hit of 100 attack on 10 defence is
        // 35 plus the roll.
        for (Character* c : {G::P.get(), G::E.get()}) {
            c->S.mLevel = 1;
            c->S.mHero = "LiuBei";
            c->SetDefault();
            c->mLife = 100000;
            c->mAtk = 100;
            c->mDef = 10;
            c->mCrtDamageRate = 150;
            c->FightInit();
        }
    }
    void TearDown() override {
        eng::Random::Instance().ClearForced();
        G::battleEffect = 1;
    }
    static void Force(const std::vector<Draw>& draws) {
        for (const Draw& d : draws) {
            if (d.range)
                eng::Random::Instance().ForceRange(static_cast<int>(d.value));
            else
                eng::Random::Instance().ForceValue(d.value);
        }
    }
    std::string Status(const char* side) { return game.Text(std::string("FightPanel/") + side + "/BufferText"); }
    std::string L(const char* key) { return G::L->Text(key); }

    Game game;
};

TEST_F(FightTurnsTest, PlayerAttacks) {
    struct Case {
        const char* name;
        std::function<void(Character& p, Character& e)> before;
        std::vector<Draw> draws;
        int dealt;
        std::function<void(Character& p, Character& e)> after;
        int crtCount, skillCount, atkUpCount;
    };
    auto skills = [](Character& p, const char* key) { p.mSkills = {key, key, key}; };
    const std::vector<Case> cases = {
        {"plain hit", nullptr, {Roll(5), U(0.99f), U(0.99f)}, 40, nullptr, 0, 0, 0},
        {"critical plain hit", nullptr, {Roll(5), U(0.99f), U(0.0f)}, 60, nullptr, 1, 0, 0},
        {"skill roll on an empty slot is a plain hit",
         nullptr, {Roll(5), U(0.0f), U(0.0f), U(0.99f)}, 40, nullptr, 0, 0, 0},
        // 70 % of 40 is 28, twice, each hit with its own critical roll (not counted).
        {"two hits, the first critical",
         [&](Character& p, Character&) { skills(p, "Flurry1"); },
         {Roll(5), U(0.0f), U(0.0f), U(0.0f), U(0.99f)}, 42 + 28, nullptr, 0, 1, 0},
        // The bonus still counts in its last attack and is gone right after the roll.
        {"last attack of an attack bonus",
         [](Character& p, Character&) { p.F.mAtkUp = 50; p.F.mAtkUpCount = 1; },
         {Roll(5), U(0.99f), U(0.99f)}, 57,
         [](Character& p, Character&) {
             EXPECT_EQ(p.F.mAtkUpCount, 0);
             EXPECT_EQ(p.F.mAtkUp, 0);
         },
         0, 0, 0},
        // A bonus given now is not spent by the attack that gives it.
        {"attack bonus given",
         [&](Character& p, Character&) { skills(p, "Rally1"); },
         {Roll(5), U(0.0f), U(0.0f)}, 40,
         [](Character& p, Character&) {
             EXPECT_EQ(p.F.mAtkUp, 20);
             EXPECT_EQ(p.F.mAtkUpCount, 2);
         },
         0, 1, 1},
        // A new freeze replaces the turns and tick size already there.
        {"freeze on a frozen enemy",
         [&](Character& p, Character& e) {
             skills(p, "Frost2");
             e.F.mFrozen = 2;
             e.F.mIceHurt = 60;
         },
         {Roll(5), U(0.0f), U(0.0f)}, 44,
         [](Character&, Character& e) {
             EXPECT_EQ(e.F.mFrozen, 1);
             EXPECT_EQ(e.F.mIceHurt, 50);
         },
         0, 1, 0},
        {"defence malus on the enemy runs down as it is hit",
         [](Character&, Character& e) { e.F.mDefDown = 50; e.F.mDefDownCount = 2; },
         {Roll(5), U(0.99f), U(0.99f)}, 75,
         [](Character&, Character& e) {
             EXPECT_EQ(e.F.mDefDownCount, 1);
             EXPECT_EQ(e.F.mDefDown, 50);
         },
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Character& p = *G::P;
        Character& e = *G::E;
        if (c.before) c.before(p, e);
        const int crt = p.S.mCrtCount, skill = p.S.mSkillCount, up = p.S.mAtkUpCount;
        Force(c.draws);
        game.Controller().Attack(TARGET::Enemy);
        EXPECT_FALSE(eng::Random::Instance().HasForced()) << "a forced draw was not made";
        EXPECT_EQ(e.mLife - e.F.mLifeFight, c.dealt);
        if (c.after) c.after(p, e);
        EXPECT_EQ(p.S.mCrtCount - crt, c.crtCount);
        EXPECT_EQ(p.S.mSkillCount - skill, c.skillCount);
        EXPECT_EQ(p.S.mAtkUpCount - up, c.atkUpCount);
        eng::Random::Instance().ClearForced();
    }
}

TEST_F(FightTurnsTest, TicksAndRegenerationBeforeAnAttack) {
    Character& p = *G::P;
    Character& e = *G::E;
    // The player acts: it regenerates (7 flat, then 10 % of 100000), the enemy takes its ticks
    // from one fresh roll of 40.
    p.mRegeneration = 7;
    p.mRegenerationRate = 10;
    p.F.mLifeFight = 50000;
    e.F.mFrozen = 1;
    e.F.mIceHurt = 50;
    e.F.mBurnCount = 2;
    e.F.mBurn = 30;
    Force({Roll(5)});
    game.Controller().BeforeAttack(TARGET::Enemy);
    EXPECT_EQ(p.F.mLifeFight, 50000 + 7 + 10000);
    EXPECT_EQ(e.mLife - e.F.mLifeFight, 20 + 12);
    // The last frozen turn takes its tick size with it; the burn keeps its size.
    EXPECT_EQ(e.F.mFrozen, 0);
    EXPECT_EQ(e.F.mIceHurt, 0);
    EXPECT_EQ(e.F.mBurnCount, 1);
    EXPECT_EQ(e.F.mBurn, 30);
    EXPECT_EQ(Status("Enemy"), "<color=#ff0000ff>[" + L("saoshang") + "1]</color>");

    // The enemy acts on a burning player: the tick counts for the player, and no regeneration
    // in a bout against another player, where a life above the total is still capped.
    G::fightType = FIGHT_TYPE::Pk;
    e.mRegeneration = 500;
    e.F.mLifeFight = e.mLife + 3;
    p.F.mBurnCount = 1;
    p.F.mBurn = 50;
    p.F.mLifeFight = 1000;
    const int burns = p.S.mBurnCount;
    Force({Roll(5)});
    game.Controller().BeforeAttack(TARGET::Player);
    EXPECT_EQ(e.F.mLifeFight, e.mLife);
    EXPECT_EQ(p.F.mLifeFight, 1000 - 20);
    EXPECT_EQ(p.F.mBurnCount, 0);
    EXPECT_EQ(p.F.mBurn, 0);
    EXPECT_EQ(p.S.mBurnCount, burns + 1);
    EXPECT_EQ(Status("Player"), "");
}

TEST_F(FightTurnsTest, EnemyRankAndHero) {
    struct Case {
        const char* name;
        int fightType, playerLevel;
        Enemy entry;
        std::vector<Draw> draws;
        const char* color;
        const char* hero;
    };
    // Rank weights 350, 200, 200, 150, 100 out of 1000; a mount hunt first draws which hero of
    // the mount's colour (in key order) stands behind it.
    const std::vector<Case> cases = {
        {"rolled rank", FIGHT_TYPE::NormalDungeon, 6, Enemy(30, "CaiMao"), {U(0.4f)}, "g", "CaiMao"},
        {"red hero is always red", FIGHT_TYPE::NormalDungeon, 6, Enemy(30, "ShenCaoCao"), {U(0.0f)},
         "r", "ShenCaoCao"},
        {"a new player meets only white", FIGHT_TYPE::NormalDungeon, 5, Enemy(30, "ShenCaoCao"),
         {U(0.96f)}, "w", "ShenCaoCao"},
        {"red mount", FIGHT_TYPE::Mount, 6, Enemy(418, "n"), {Roll(3), U(0.0f)}, "r", "ShenDiaoCan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G::fightType = c.fightType;
        G::P->S.mLevel = c.playerLevel;
        Force(c.draws);
        game.Controller().UpdateEnemy(c.entry);
        EXPECT_FALSE(eng::Random::Instance().HasForced());
        EXPECT_EQ(G::E->F.mColor, c.color);
        EXPECT_EQ(G::E->S.mHero, c.hero);
        if (c.fightType == FIGHT_TYPE::Mount) {
            EXPECT_EQ(G::E->F.mMountId, 418);
            EXPECT_EQ(G::E->S.mLevel, G::ItemInfos.at(418).level);
            EXPECT_EQ(G::E->S.mName, G::ItemInfos.at(418).name);
        } else {
            EXPECT_EQ(G::E->S.mLevel, 30);
        }
        eng::Random::Instance().ClearForced();
    }
}

}  // namespace
