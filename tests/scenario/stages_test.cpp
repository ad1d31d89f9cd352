// The stages played through the scene: dungeons, the tower, expeditions, the chest panel, the
// unattended-play question and mounts, on the virtual clock, with saved state after a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

const std::string kDungeon = "DungeonPanel/";
const std::string kNormalRows = kDungeon + "NormalScrollView/Viewport/Content/";
const std::string kHardRows = kDungeon + "HardScrollView/Viewport/Content/";

struct Stages : ::testing::Test {
    Game game;

    GameController& C() { return game.Controller(); }
    CharacterSave& S() { return G::P->S; }

    // A player of `level` whose every hit kills, with `tickets` of each stage ticket, saved
    // through the real store and loaded again.
    void MakePlayer(int level, int tickets) {
        game.StartAndLoad();
        S().mLevel = level;
        S().mAtk = 10000000;
        for (int id : {ITEMID::NormalDungeonTick, ITEMID::TowerTick})
            if (tickets > 0) C().PacketAddItem(C().CreateItem(id, tickets, 0, "n"));
        G::D->SaveTables();
        game.Restart();
        ASSERT_EQ(S().mLevel, level);
        G::P->mHideRate = 0;
        G::fightSpeed = 100;
    }

    int Count(int itemId) {
        auto stack = C().PacketGetItem(itemId);
        return stack ? stack->mCount : 0;
    }
    std::vector<std::string> LogLines() {
        std::vector<std::string> out;
        for (const auto& n : game.Find("FightPanel/FightScrollView/Viewport/Content")->Children())
            if (!n->MarkedForDestroy())
                if (auto* t = n->Get<eng::Text>()) out.push_back(t->GetText());
        return out;
    }
    bool Logged(const std::string& line) {
        for (const auto& l : LogLines())
            if (l == line) return true;
        return false;
    }
    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        for (const auto& n : game.Find("ToastPanel")->Children())
            if (!n->MarkedForDestroy())
                if (auto* t = n->Get<eng::Text>("ToastText")) out.push_back(t->GetText());
        return out;
    }
    std::string LastToast() {
        auto t = Toasts();
        return t.empty() ? "" : t.back();
    }
    // Frames until every routine (the fight and its repeats) has ended.
    void RunSeries(float seconds = 900) {
        const double end = game.App().Time() + seconds;
        while (game.App().GetRoutines().Count() > 0 && game.App().Time() < end) game.Frame();
        ASSERT_EQ(game.App().GetRoutines().Count(), 0) << "the series did not end";
    }
};

// ---- dungeons ----

TEST_F(Stages, DungeonEntrySpendsATicketRunsFiveEnemiesAndRepeatsWhileTheToggleIsOn) {
    MakePlayer(30, 3);
    ASSERT_EQ(game.Press("MainPanel/DungeonButton"), "");
    EXPECT_TRUE(game.Shown("DungeonPanel"));
    EXPECT_EQ(game.Text(kDungeon + "NormalScrollView/Normal/CountText"), "x3");
    EXPECT_EQ(game.Text(kDungeon + "HardScrollView/Hard/CountText"), "x0");
    EXPECT_TRUE(game.Shown(kNormalRows + "1"));
    EXPECT_EQ(game.Text(kNormalRows + "1/LevelText"), "DengJi10");
    EXPECT_FALSE(game.Active(kNormalRows + "7")) << "a level-40 dungeon at level 30";

    // One run: a ticket and the marker go, five enemies are fought, the reward line is logged.
    C().ShowNew(NEW_TYPE::DungeonNormal, true);
    ASSERT_EQ(game.Press(kNormalRows + "1/EnterButton"), "");
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 2);
    EXPECT_EQ(game.Text(kDungeon + "NormalScrollView/Normal/CountText"), "x2");
    EXPECT_FALSE(game.Active(kDungeon + "ToggleGroup/NormalToggle/MarkRed"));
    EXPECT_EQ(G::Enemys.size(), 5u);
    EXPECT_EQ(G::fightType, FIGHT_TYPE::NormalDungeon);
    const int dungeonsBefore = S().mDungeon;
    RunSeries();
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "5/5");
    EXPECT_EQ(S().mDungeon, dungeonsBefore + 1);
    bool rewardLine = false;
    for (const auto& l : LogLines()) rewardLine |= l.rfind("fubenshenli  ", 0) == 0;
    EXPECT_TRUE(rewardLine);
    EXPECT_TRUE(game.Active("FightPanel/ExitButton"));
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");

    // With the repeat toggle on and fight count 3: 1/3 and 2/3, then the chain ends at the
    // third run although a ticket would be left for a fourth.
    C().PacketAddItem(C().CreateItem(ITEMID::NormalDungeonTick, 2, 0, "n"));
    ASSERT_EQ(game.Toggle(kDungeon + "AutoToggle", true), "");
    G::fightCount = 3;
    EXPECT_TRUE(game.Shown("DungeonPanel")) << "the fight panel lies over the dungeon panel";
    ASSERT_EQ(game.Press(kNormalRows + "1/EnterButton"), "");
    RunSeries();
    EXPECT_TRUE(Logged(GameController::Green("1") + GameController::Black("/3")));
    EXPECT_TRUE(Logged(GameController::Green("2") + GameController::Black("/3")));
    EXPECT_FALSE(Logged(GameController::Green("3") + GameController::Black("/3")));
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 1);
    EXPECT_EQ(S().mDungeon, dungeonsBefore + 4);
    EXPECT_EQ(LogLines().back(), "zhandoushenli" + GameController::White("dianjipingmutuichu！"));
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
    EXPECT_EQ(G::autoFightCount, 0);

    // A chain whose next entry finds no ticket ends with the refusal and the victory line.
    G::fightCount = 5;
    ASSERT_EQ(game.Press(kNormalRows + "1/EnterButton"), "");
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 0);
    RunSeries();
    EXPECT_EQ(LastToast(), "zhaobinlinbuzu");
    EXPECT_TRUE(Logged(GameController::Green("1") + GameController::Black("/5")));
    EXPECT_FALSE(Logged(GameController::Green("2") + GameController::Black("/5")));
    EXPECT_TRUE(game.Active("FightPanel/ExitButton"));
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
    EXPECT_EQ(game.Text(kDungeon + "NormalScrollView/Normal/CountText"), "x0");

    game.Restart();
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 0);
    EXPECT_EQ(S().mDungeon, dungeonsBefore + 5);
}

TEST_F(Stages, HardDungeonsNeedTheirOwnTicketAndHellRaisesThemByEighty) {
    MakePlayer(120, 1);
    ASSERT_EQ(game.Press("MainPanel/DungeonButton"), "");
    ASSERT_EQ(game.Toggle(kDungeon + "ToggleGroup/HardToggle", true), "");
    EXPECT_TRUE(game.Shown(kDungeon + "HardScrollView"));
    EXPECT_FALSE(game.Shown(kDungeon + "NormalScrollView"));

    // The first hard dungeon of level 40 and its Hell variant.
    int hardId = 0;
    for (const auto& [id, d] : G::DungeonInfos)
        if (id >= 100 && d.level == 40) hardId = id;
    ASSERT_GT(hardId, 0);
    const std::string row = kHardRows + IntToText(hardId);
    EXPECT_EQ(game.Text(row + "/LevelText"), "DengJi40");
    EXPECT_FALSE(game.Active(row + "/card"));

    // No hard ticket: refused, nothing spent, no fight.
    ASSERT_EQ(game.Press(row + "/EnterButton"), "");
    EXPECT_EQ(LastToast(), "mingjianglingbuzu");
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 1);
    EXPECT_EQ(game.App().GetRoutines().Count(), 0);

    ASSERT_EQ(game.Toggle(kDungeon + "HardScrollView/HellToggle", true), "");
    EXPECT_EQ(game.Text(row + "/LevelText"), "DengJi120");
    EXPECT_TRUE(game.Active(row + "/card"));
    EXPECT_TRUE(game.Shown(row));
    EXPECT_EQ(game.Text(kNormalRows + "1/LevelText"), "DengJi10") << "normal dungeons stay";

    C().PacketAddItem(C().CreateItem(ITEMID::HardDungeonTick, 1, 0, "n"));
    ASSERT_EQ(game.Press(row + "/EnterButton"), "");
    const DungeonInfo& d = G::DungeonInfos.at(hardId);
    ASSERT_FALSE(G::Enemys.empty());
    EXPECT_EQ(G::Enemys.begin()->second.levelOrItemId, d.enemyLevel[0] + 80);
    EXPECT_EQ(G::fightType, FIGHT_TYPE::HardDungeon);
    RunSeries();
}

TEST_F(Stages, HellCannotBeSwitchedBelowItsLevelAndHidesRowsAboveThePlayer) {
    MakePlayer(100, 0);
    EXPECT_NE(game.Toggle(kDungeon + "HardScrollView/HellToggle", true), "");
    S().mLevel = 110;
    C().UpdateDungeonPanel();
    ASSERT_EQ(game.Press("MainPanel/DungeonButton"), "");
    ASSERT_EQ(game.Toggle(kDungeon + "ToggleGroup/HardToggle", true), "");
    ASSERT_EQ(game.Toggle(kDungeon + "HardScrollView/HellToggle", true), "");
    for (const auto& [id, d] : G::DungeonInfos) {
        if (id < 100) continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(game.Active(kHardRows + IntToText(id)), 110 >= d.level + 80);
    }
}

// ---- tower ----

const std::string kTower = "TowerPanel/";

TEST_F(Stages, TowerClimbPaysFixedRewardsAndADefeatWaitsForAReset) {
    MakePlayer(30, 0);
    ASSERT_EQ(game.Press("MainPanel/TowerButton"), "");
    EXPECT_TRUE(game.Shown("TowerPanel"));
    EXPECT_EQ(game.Text(kTower + "CurrentTowerText"), "danqiancengshu:0");
    EXPECT_EQ(game.Text(kTower + "RewardTowerText"), "2 cengjiangli");
    EXPECT_EQ(game.Text(kTower + "TowerTick/CountText"), "x0");
    const TowerInfo& floor1 = G::TowerInfos.at(1);
    const HeroInfo& first = G::HeroInfos.at(floor1.enemy[0]);
    EXPECT_EQ(game.Text(kTower + "EnemyText").rfind("Lv" + IntToText(floor1.enemyLevel[0]) + " " +
                                                        G::T->colorInfos.at(first.color).colorStr + first.name +
                                                        "</color>\n",
                                                    0),
              0u);

    ASSERT_EQ(game.Press(kTower + "NextButton"), "");
    EXPECT_EQ(G::fightType, FIGHT_TYPE::Tower);
    RunSeries();
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
    EXPECT_EQ(S().mCurrentTower, 1);
    EXPECT_EQ(S().mHighTower, 1);
    EXPECT_EQ(game.Text(kTower + "CurrentTowerText"), "danqiancengshu:1");
    EXPECT_EQ(game.Text(kTower + "HighTowerText"), "zuigaojilu:1");
    EXPECT_EQ(game.Text(kTower + "RewardTowerText"), "2 cengjiangli");
    // The reward list shows floor 2's fixed rewards.
    const TowerInfo& floor2 = G::TowerInfos.at(2);
    std::vector<std::string> shown;
    for (const auto& w : game.Find(kTower + "ScrollView/Viewport/Content")->Children())
        if (!w->MarkedForDestroy()) shown.push_back(w->Get<eng::Text>("CountText")->GetText());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], IntToText(floor2.itemCount[0]));

    // Floor 2 pays its fixed rewards without a roll.
    const int stones = Count(floor2.itemId[0]);
    ASSERT_EQ(game.Press(kTower + "NextButton"), "");
    RunSeries();
    EXPECT_EQ(Count(floor2.itemId[0]), stones + floor2.itemCount[0]);
    bool line = false;
    for (const auto& l : LogLines()) line |= l.rfind("migongtongguo(2) ", 0) == 0;
    EXPECT_TRUE(line);
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
    EXPECT_EQ(game.Text(kTower + "RewardTowerText"), "4 cengjiangli");

    // A defeat marks the tower failed at once (saved) and hides the next-floor button.
    S().mAtk = 0;
    S().mLife = 0;
    C().UpdateProperty(TARGET::Player);
    G::P->mHideRate = 0;
    ASSERT_EQ(game.Press(kTower + "NextButton"), "");
    RunSeries();
    EXPECT_EQ(S().mIsFailTower, 1);
    EXPECT_FALSE(game.Active(kTower + "NextButton"));
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
    game.Restart();
    EXPECT_EQ(S().mIsFailTower, 1);
    EXPECT_FALSE(game.Active(kTower + "NextButton"));

    // A reset without a ticket changes nothing; with one it goes back to floor 0.
    ASSERT_EQ(game.Press("MainPanel/TowerButton"), "");
    ASSERT_EQ(game.Press(kTower + "ResetButton"), "");
    EXPECT_EQ(LastToast(), "migonglingbuzu");
    EXPECT_EQ(S().mIsFailTower, 1);
    C().PacketAddItem(C().CreateItem(ITEMID::TowerTick, 2, 0, "n"));
    C().UpdateTowerPanel();
    EXPECT_EQ(game.Text(kTower + "TowerTick/CountText"), "x2");
    ASSERT_EQ(game.Press(kTower + "ResetButton"), "");
    EXPECT_EQ(game.Text(kTower + "TowerTick/CountText"), "x1");
    EXPECT_EQ(S().mCurrentTower, 0);
    EXPECT_EQ(S().mHighTower, 2);
    EXPECT_EQ(S().mTowerReset, 1);
    EXPECT_TRUE(game.Active(kTower + "NextButton"));
    game.Restart();
    EXPECT_EQ(S().mCurrentTower, 0);
    EXPECT_EQ(S().mIsFailTower, 0);
    EXPECT_EQ(Count(ITEMID::TowerTick), 1);
}

TEST_F(Stages, TowerTopRefusesTheNextFloorAndShowsItsOwnEnemies) {
    MakePlayer(150, 0);
    struct Case {
        int current, rewardFloor;
    };
    for (Case c : {Case{0, 2}, Case{1, 2}, Case{58, 60}, Case{59, 60}, Case{60, 60}}) {
        SCOPED_TRACE(c.current);
        S().mCurrentTower = c.current;
        C().UpdateTowerPanel();
        EXPECT_EQ(game.Text(kTower + "RewardTowerText"), IntToText(c.rewardFloor) + " cengjiangli");
    }
    const TowerInfo& top = G::TowerInfos.at(60);
    EXPECT_NE(game.Text(kTower + "EnemyText").find("Lv" + IntToText(top.enemyLevel[4]) + " "), std::string::npos);
    ASSERT_EQ(game.Press("MainPanel/TowerButton"), "");
    ASSERT_EQ(game.Press(kTower + "NextButton"), "");
    EXPECT_EQ(LastToast(), "daodazuigao");
    EXPECT_EQ(game.App().GetRoutines().Count(), 0);
    EXPECT_FALSE(C().OnClickNextTowerButton());
}

}  // namespace
