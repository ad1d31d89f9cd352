// The stages played through the scene: dungeons, the tower, expeditions, the chest panel, the
// unattended-play question and mounts, on the virtual clock, with saved state after a restart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

// Node paths are joined by plain concatenation, so prefixes that get a child name appended end in
// a slash. A path used as a node in itself, such as kBeasts further down, has none.
const std::string kDungeon = "DungeonPanel/";
const std::string kNormalRows = kDungeon + "NormalScrollView/Viewport/Content/";
const std::string kHardRows = kDungeon + "HardScrollView/Viewport/Content/";

// Each test gets its own Game. A test starts with MakePlayer, presses widgets through game, lets
// RunSeries drain the fight, then compares the saved fields from S(), the G:: globals and the
// texts on screen. Where a test changes a field directly behind an already filled panel, it calls
// that panel's Update method before reading the labels.
struct Stages : ::testing::Test {
    Game game;

    GameController& C() { return game.Controller(); }
    // Looked up through G::P on each call, so it follows whatever player is current after a
    // Restart. Call it anew rather than keeping the reference across one.
    CharacterSave& S() { return G::P->S; }

    // A player of `level` whose every hit kills, with `tickets` of each stage ticket, saved
    // through the real store and loaded again.
    void MakePlayer(int level, int tickets) {
        game.StartAndLoad();
        S().mLevel = level;
        S().mAtk = 10000000;
        S().mLife = 100000000;
        // With 0 tickets no stack is created at all. Hard-dungeon tickets are not handed out here,
        // so a test that needs one adds it itself.
        for (int id : {ITEMID::NormalDungeonTick, ITEMID::TowerTick})
            if (tickets > 0) C().PacketAddItem(C().CreateItem(id, tickets, 0, "n"));
        // Restart loads from the store, so the edits above must be written first or they would be
        // lost.
        G::D->SaveTables();
        game.Restart();
        // A fatal assertion inside a helper ends only the helper. If the level did not come back,
        // the calling test would go on with the two settings below left undone.
        ASSERT_EQ(S().mLevel, level);
        // This rate sits on the player object and not in the saved S(), so it is set after the
        // reload. Tests that restart or call UpdateProperty and then fight set it to 0 again.
        G::P->mHideRate = 0;
        G::fightSpeed = 100;
    }

    // An item the player has no stack of counts as 0, so tests can compare counts without a null
    // check.
    int Count(int itemId) {
        auto stack = C().PacketGetItem(itemId);
        return stack ? stack->mCount : 0;
    }
    // Returns the fight log in child order, so back() is the newest line. Rows marked for
    // destruction can still sit among the children and are left out, as are children without a
    // Text.
    std::vector<std::string> LogLines() {
        std::vector<std::string> out;
        for (const auto& n : game.Find("FightPanel/FightScrollView/Viewport/Content")->Children())
            if (!n->MarkedForDestroy())
                if (auto* t = n->Get<eng::Text>()) out.push_back(t->GetText());
        return out;
    }
    // Compares the whole line, colour markup included. Lines with a variable tail are matched by
    // prefix in the tests instead.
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
    // Gives an empty string when no toast is up, so a test expecting a message fails on the
    // comparison instead of calling back() on an empty vector.
    std::string LastToast() {
        auto t = Toasts();
        return t.empty() ? "" : t.back();
    }
    // The mount the "BestMount" widget shows, by its picture.
    int BestMount() {
        // The widget exposes only a picture, so the id is found backwards: the path each mount's
        // image loads from is compared with the path shown. The result is 0 if no mount matches,
        // and the first match wins if two share a picture.
        const std::string shown = game.Find("MountPanel/BestMount")->Get<eng::Image>("ItemImage")->SpritePath();
        for (const auto& [id, info] : G::ItemInfos)
            if (info.type == "m" && C().loadItemImage(info.image).path == shown) return id;
        return 0;
    }
    // Frames until every routine (the fight and its repeats) has ended.
    void RunSeries(float seconds = 900) {
        // The limit counts seconds of the virtual clock, so a fight that never ends fails the
        // assertion below instead of hanging the test run.
        const double end = game.App().Time() + seconds;
        while (game.App().GetRoutines().Count() > 0 && game.App().Time() < end) game.Frame();
        ASSERT_EQ(game.App().GetRoutines().Count(), 0) << "the series did not end";
    }
};

// ---- dungeons ----

TEST_F(Stages, DungeonEntrySpendsATicketRunsFiveEnemiesAndRepeatsWhileTheToggleIsOn) {
    // Ticket count through this test: 3, less 1 for the single run, plus 2 added, less 3 for the
    // chain leaves 1, and the last chain uses that one. The dungeon counter rises by 1, 3 and 1,
    // five in total.
    MakePlayer(30, 3);
    // Press, Toggle and Type return an empty string on success. Any other text means the driver
    // could not operate the control.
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
    // Read before RunSeries, so these checks cover what entry itself does: it takes the ticket,
    // refreshes the label, clears the marker and fills G::Enemys.
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 2);
    EXPECT_EQ(game.Text(kDungeon + "NormalScrollView/Normal/CountText"), "x2");
    EXPECT_FALSE(game.Active(kDungeon + "ToggleGroup/NormalToggle/MarkRed"));
    EXPECT_EQ(G::Enemys.size(), 5u);
    EXPECT_EQ(G::fightType, FIGHT_TYPE::NormalDungeon);
    // Taken after the entry press, so the +1 below shows that the counter moves as the run is
    // completed and not when the ticket is spent.
    const int dungeonsBefore = S().mDungeon;
    RunSeries();
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "5/5");
    EXPECT_EQ(S().mDungeon, dungeonsBefore + 1);
    bool rewardLine = false;
    // rfind(prefix, 0) == 0 tests whether the line starts with the prefix. What follows it is not
    // compared.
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
    // A progress line is logged when another run is to follow. The last run logs the closing
    // victory line instead, so 3/3 must not appear.
    EXPECT_FALSE(Logged(GameController::Green("3") + GameController::Black("/3")));
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 1);
    EXPECT_EQ(S().mDungeon, dungeonsBefore + 4);
    EXPECT_EQ(LogLines().back(), "zhandoushenli" + GameController::White("dianjipingmutuichu！"));
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
    // Leaving the fight clears the chain counter, which is why the next chain counts from 1 again.
    EXPECT_EQ(G::autoFightCount, 0);

    // A chain whose next entry finds no ticket ends with the refusal and the victory line.
    G::fightCount = 5;
    // One ticket is left for a limit of five: the first run spends it and logs 1/5, the second
    // entry is refused before it can fight, so 2/5 is never logged.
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
    // The test has not called SaveTables since MakePlayer, so these values survive only because
    // the game saved them during play.
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 0);
    EXPECT_EQ(S().mDungeon, dungeonsBefore + 5);
}

// Level 120 is exactly 40 + 80, the lowest level at which the Hell variant of a level-40 dungeon
// is still listed.
TEST_F(Stages, HardDungeonsNeedTheirOwnTicketAndHellRaisesThemByEighty) {
    MakePlayer(120, 1);
    ASSERT_EQ(game.Press("MainPanel/DungeonButton"), "");
    ASSERT_EQ(game.Toggle(kDungeon + "ToggleGroup/HardToggle", true), "");
    EXPECT_TRUE(game.Shown(kDungeon + "HardScrollView"));
    EXPECT_FALSE(game.Shown(kDungeon + "NormalScrollView"));

    // The first hard dungeon of level 40 and its Hell variant.
    int hardId = 0;
    // Ids from 100 up are the hard dungeons, and 0 stands for none found.
    for (const auto& [id, d] : G::DungeonInfos)
        if (id >= 100 && d.level == 40) hardId = id;
    ASSERT_GT(hardId, 0);
    const std::string row = kHardRows + IntToText(hardId);
    EXPECT_EQ(game.Text(row + "/LevelText"), "DengJi40");
    EXPECT_FALSE(game.Active(row + "/card"));

    // No hard ticket: refused, nothing spent, no fight.
    ASSERT_EQ(game.Press(row + "/EnterButton"), "");
    EXPECT_EQ(LastToast(), "mingjianglingbuzu");
    // The player does hold a normal ticket. It must stay untouched, since a hard entry may not
    // fall back on the other kind.
    EXPECT_EQ(Count(ITEMID::NormalDungeonTick), 1);
    EXPECT_EQ(game.App().GetRoutines().Count(), 0);

    ASSERT_EQ(game.Toggle(kDungeon + "HardScrollView/HellToggle", true), "");
    EXPECT_EQ(game.Text(row + "/LevelText"), "DengJi120");
    EXPECT_TRUE(game.Active(row + "/card"));
    EXPECT_TRUE(game.Shown(row));
    // The Hell switch raises only the hard rows, so the first normal row keeps its level of 10.
    EXPECT_EQ(game.Text(kNormalRows + "1/LevelText"), "DengJi10") << "normal dungeons stay";

    C().PacketAddItem(C().CreateItem(ITEMID::HardDungeonTick, 1, 0, "n"));
    ASSERT_EQ(game.Press(row + "/EnterButton"), "");
    const DungeonInfo& d = G::DungeonInfos.at(hardId);
    ASSERT_FALSE(G::Enemys.empty());
    // The table keeps the base levels. Hell adds its 80 when the enemies are set up, so the fight
    // must match the label on the row.
    EXPECT_EQ(G::Enemys.begin()->second.levelOrItemId, d.enemyLevel[0] + 80);
    EXPECT_EQ(G::fightType, FIGHT_TYPE::HardDungeon);
    RunSeries();
}

TEST_F(Stages, HellCannotBeSwitchedBelowItsLevelAndHidesRowsAboveThePlayer) {
    MakePlayer(100, 0);
    // Here a refusal is the expected result: at level 100 the driver cannot operate the toggle,
    // while at 110 further down it can.
    EXPECT_NE(game.Toggle(kDungeon + "HardScrollView/HellToggle", true), "");
    S().mLevel = 110;
    // The level was written straight into the save, so the panel has to be refreshed by hand
    // before the toggle follows it.
    C().UpdateDungeonPanel();
    ASSERT_EQ(game.Press("MainPanel/DungeonButton"), "");
    ASSERT_EQ(game.Toggle(kDungeon + "ToggleGroup/HardToggle", true), "");
    ASSERT_EQ(game.Toggle(kDungeon + "HardScrollView/HellToggle", true), "");
    for (const auto& [id, d] : G::DungeonInfos) {
        if (id < 100) continue;
        SCOPED_TRACE(id);
        // Checks both directions. At level 110 a level-30 dungeon gives 30 + 80 = 110 and stays
        // listed, while a level-40 one gives 120 and must be hidden.
        EXPECT_EQ(game.Active(kHardRows + IntToText(id)), 110 >= d.level + 80);
    }
}

// ---- tower ----

const std::string kTower = "TowerPanel/";

// Wins floors 1 and 2, loses on floor 3, then resets. The later checks rest on that sequence: the
// record stays at 2 while the current floor goes back to 0.
TEST_F(Stages, TowerClimbPaysFixedRewardsAndADefeatWaitsForAReset) {
    MakePlayer(30, 0);
    ASSERT_EQ(game.Press("MainPanel/TowerButton"), "");
    EXPECT_TRUE(game.Shown("TowerPanel"));
    EXPECT_EQ(game.Text(kTower + "CurrentTowerText"), "danqiancengshu:0");
    EXPECT_EQ(game.Text(kTower + "RewardTowerText"), "2 cengjiangli");
    EXPECT_EQ(game.Text(kTower + "TowerTick/CountText"), "x0");
    const TowerInfo& floor1 = G::TowerInfos.at(1);
    const HeroInfo& first = G::HeroInfos.at(floor1.enemy[0]);
    // The enemy text is one string with a line per enemy. Only its beginning is compared: level,
    // colour tag and name of the floor's first enemy, closed by the line break.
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
    // Old reward widgets may still be children until they are destroyed, so those marked are
    // skipped before counting.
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
    // With floor 2 cleared, the next rewarded floor shown is 4.
    EXPECT_EQ(game.Text(kTower + "RewardTowerText"), "4 cengjiangli");

    // A defeat marks the tower failed at once (saved) and hides the next-floor button.
    S().mAtk = 0;
    S().mLife = 0;
    // The order matters: the saved fields are edited first, UpdateProperty then carries them into
    // the fighting values, and the hide rate is put back to 0 last.
    C().UpdateProperty(TARGET::Player);
    G::P->mHideRate = 0;
    ASSERT_EQ(game.Press(kTower + "NextButton"), "");
    RunSeries();
    // Read before the exit button is pressed, so the mark is set by the defeat and not by leaving
    // the fight.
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
    // The tickets were added without going through the panel, so its label has to be refreshed
    // here. The reset below updates it by itself.
    C().UpdateTowerPanel();
    EXPECT_EQ(game.Text(kTower + "TowerTick/CountText"), "x2");
    ASSERT_EQ(game.Press(kTower + "ResetButton"), "");
    EXPECT_EQ(game.Text(kTower + "TowerTick/CountText"), "x1");
    EXPECT_EQ(S().mCurrentTower, 0);
    // The reset clears the current floor and the failure mark but keeps the record from the two
    // floors won.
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
    // The panel names the next even floor above the current one: 0 and 1 give 2, 58 and 59 give
    // 60. At 60 there is nothing higher, so it stays at 60. The last case also leaves the player
    // on floor 60, which the rest of the test depends on.
    for (Case c : {Case{0, 2}, Case{1, 2}, Case{58, 60}, Case{59, 60}, Case{60, 60}}) {
        SCOPED_TRACE(c.current);
        S().mCurrentTower = c.current;
        C().UpdateTowerPanel();
        EXPECT_EQ(game.Text(kTower + "RewardTowerText"), IntToText(c.rewardFloor) + " cengjiangli");
    }
    const TowerInfo& top = G::TowerInfos.at(60);
    // Index 4 is the fifth enemy of floor 60. On the top floor the text lists that floor's own
    // enemies, as there is no next floor to preview.
    EXPECT_NE(game.Text(kTower + "EnemyText").find("Lv" + IntToText(top.enemyLevel[4]) + " "), std::string::npos);
    ASSERT_EQ(game.Press("MainPanel/TowerButton"), "");
    ASSERT_EQ(game.Press(kTower + "NextButton"), "");
    EXPECT_EQ(LastToast(), "daodazuigao");
    EXPECT_EQ(game.App().GetRoutines().Count(), 0);
    // Called directly as well, because the handler reports the refusal through its return value
    // besides the toast.
    EXPECT_FALSE(C().OnClickNextTowerButton());
}

// ---- expeditions ----

const std::string kExpeditionRows = "ExpeditionPanel/ScrollView/Viewport/Content/";

TEST_F(Stages, ExpeditionCostsCoinsCarriesLifeOverAndRepeatsWhileCoinsLast) {
    MakePlayer(110, 0);
    G::ifBackupSuccess = true;
    ASSERT_EQ(game.Press("MainPanel/ExpeditionButton"), "");
    EXPECT_TRUE(game.Shown("ExpeditionPanel"));
    EXPECT_TRUE(game.Shown(kExpeditionRows + "1"));
    EXPECT_FALSE(game.Active(kExpeditionRows + "2")) << "a level-120 expedition at level 110";
    EXPECT_EQ(game.Text(kExpeditionRows + "1/card/CountText"), "x0");

    // One coin short of the price of 100000: refused, with no part of the money taken.
    S().mMoney = 99999;
    ASSERT_EQ(game.Press(kExpeditionRows + "1/EnterButton"), "");
    EXPECT_EQ(LastToast(), "jinbibuzu");
    EXPECT_EQ(S().mMoney, 99999);
    EXPECT_EQ(game.App().GetRoutines().Count(), 0);

    // 100000 coins exactly: all spent, 25 enemies, life carried from one duel to the next.
    S().mMoney = 100000;
    ASSERT_EQ(game.Press(kExpeditionRows + "1/EnterButton"), "");
    EXPECT_EQ(S().mMoney, 0);
    EXPECT_EQ(G::Enemys.size(), 25u);
    EXPECT_EQ(G::fightType, FIGHT_TYPE::Expedition);
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "1/25");
    // Life is halved by hand during the first duel, so that a refill between duels would show: the
    // second would then start above half.
    const int half = G::P->mLife / 2;
    G::P->F.mLifeFight = half;
    while (game.Text("FightPanel/FightCountText") == "1/25" && game.App().GetRoutines().Count() > 0) game.Frame();
    // The loop above also stops when no routine is left, so a fight that ended early fails here
    // and does not spin forever.
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "2/25");
    EXPECT_LE(G::P->F.mLifeFight, half) << "the next duel starts with the life the last one left";
    RunSeries();
    bool line = false;
    for (const auto& l : LogLines()) line |= l.rfind("yuanzhengshengli  ", 0) == 0;
    EXPECT_TRUE(line);
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");

    // The repeat pays each run and stops at the first run it cannot pay.
    ASSERT_EQ(game.Toggle("ExpeditionPanel/AutoToggle", true), "");
    // The limit allows three runs but 200000 coins pay for only two. Both log their progress, and
    // the third entry is refused for lack of coins.
    G::fightCount = 3;
    S().mMoney = 200000;
    ASSERT_EQ(game.Press(kExpeditionRows + "1/EnterButton"), "");
    RunSeries();
    EXPECT_TRUE(Logged(GameController::Green("1") + GameController::Black("/3")));
    EXPECT_TRUE(Logged(GameController::Green("2") + GameController::Black("/3")));
    EXPECT_EQ(LastToast(), "jinbibuzu");
    // An upper bound instead of 0: what matters is that the balance no longer covers another run.
    EXPECT_LT(S().mMoney, 100000);
    EXPECT_EQ(LogLines().back(), "zhandoushenli" + GameController::White("dianjipingmutuichu！"));
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
}

TEST_F(Stages, ExpeditionBossTakesItsTicketAndIsASingleDuel) {
    MakePlayer(110, 0);
    const ExpeditionInfo& e = G::ExpeditionInfos.at(1);
    G::ifBackupSuccess = true;
    ASSERT_EQ(game.Press("MainPanel/ExpeditionButton"), "");
    ASSERT_EQ(game.Press(kExpeditionRows + "1/BossButton"), "");
    EXPECT_EQ(LastToast(), e.name + "yuanzhenlinbuzu");
    EXPECT_EQ(game.App().GetRoutines().Count(), 0);

    C().PacketAddItem(C().CreateItem(e.card, 1, 0, "n"));
    // The ticket went straight into the bag, so the row's count needs a refresh. On entry the
    // count drops without one.
    C().UpdateExpeditionPanelTickCount();
    EXPECT_EQ(game.Text(kExpeditionRows + "1/card/CountText"), "x1");
    ASSERT_EQ(game.Press(kExpeditionRows + "1/BossButton"), "");
    EXPECT_EQ(game.Text(kExpeditionRows + "1/card/CountText"), "x0");
    EXPECT_EQ(Count(e.card), 0);
    ASSERT_EQ(G::Enemys.size(), 1u);
    // Slots 0 to 24 of the expedition hold the 25 ordinary enemies, and slot 25 is the boss,
    // fought alone.
    EXPECT_EQ(G::Enemys.at(0).index, e.enemy[25]);
    EXPECT_EQ(G::Enemys.at(0).levelOrItemId, e.enemyLevel[25]);
    EXPECT_EQ(G::fightType, FIGHT_TYPE::ExpeditionBoss);
    RunSeries();
    EXPECT_EQ(game.Text("FightPanel/FightCountText"), "1/1");
    EXPECT_TRUE(game.Active("FightPanel/ExitButton"));
}

// ---- chest panel ----

const std::string kChest = "ChestPanel/";
const std::string kChestRows = kChest + "AScrollView/Viewport/Content/";

TEST_F(Stages, ChestClaimEmptiesAFullBarAndTheLevelUpButtonRaisesTheLevel) {
    MakePlayer(15, 0);
    S().mExp = S().mMaxExp;  // held at the level gate
    ASSERT_EQ(game.Press("MainPanel/ChestButton"), "");
    EXPECT_EQ(game.Text(kChest + "CountText"), "yiwancheng：0/10");
    EXPECT_EQ(game.Text(kChestRows + "1/Button/Text"), "LianJin");
    EXPECT_EQ(game.Text(kChestRows + "2/VipLevelText"), "VIP6");

    ASSERT_EQ(game.Press(kChestRows + "1/Button"), "");
    // A claim takes the whole bar and raises the claim count without changing the level. It also
    // lowers the VIP level chest 2 asks for, from 6 to 5.
    EXPECT_EQ(S().mExp, 0);
    EXPECT_EQ(S().mChestMissionCount, 1);
    EXPECT_EQ(game.Text(kChest + "CountText"), "yiwancheng：1/10");
    EXPECT_EQ(Count(35), 1);
    EXPECT_EQ(LastToast(), "huodeyige" + G::ItemInfos.at(35).name);
    EXPECT_EQ(game.Text(kChestRows + "2/VipLevelText"), "VIP5");

    // A bar one point short: neither a claim nor the level-up button does anything.
    S().mExp = S().mMaxExp - 1;
    ASSERT_EQ(game.Press(kChestRows + "1/Button"), "");
    EXPECT_EQ(LastToast(), "jinyanwei！");
    // This is the level-up button of the panel itself. The claim buttons sit inside the rows under
    // kChestRows.
    ASSERT_EQ(game.Press(kChest + "Button"), "");
    EXPECT_EQ(LastToast(), "jinyanweiman！");
    EXPECT_EQ(S().mLevel, 15);

    S().mExp = S().mMaxExp;
    ASSERT_EQ(game.Press(kChest + "Button"), "");
    EXPECT_EQ(S().mLevel, 16);
    // Levelling up starts the claim count afresh, so ten claims are open again at the new level.
    EXPECT_EQ(S().mChestMissionCount, 0);
    EXPECT_EQ(game.Text(kChest + "CountText"), "yiwancheng：0/10");
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");  // saves
    game.Restart();
    EXPECT_EQ(S().mLevel, 16);
    EXPECT_EQ(Count(35), 1);
}

TEST_F(Stages, ChestVipRequirementFallsWithEachClaimAndTheTenthClaimIsTheLast) {
    MakePlayer(20, 0);
    S().mVipLevel = 4;
    C().UpdateChestPanel();
    // Fills the bar before each press, because a successful claim empties it. That leaves the VIP
    // requirement or the claim limit as the reason for a refusal.
    auto claim = [&](int chest) {
        S().mExp = S().mMaxExp;
        EXPECT_EQ(game.Press(kChestRows + IntToText(chest) + "/Button"), "");
    };
    ASSERT_EQ(game.Press("MainPanel/ChestButton"), "");
    // Chest 2 asks for VIP6 at first and the player has 4, so the claim is refused and not
    // counted.
    claim(2);
    EXPECT_EQ(LastToast(), "vipdenwancheng");
    EXPECT_EQ(S().mChestMissionCount, 0);
    claim(1);
    claim(1);
    EXPECT_EQ(game.Text(kChestRows + "2/VipLevelText"), "VIP4");
    claim(2);  // the third claim: 6 - 2 = 4
    EXPECT_EQ(Count(23), 1);
    // Claims 4 to 10, seven in all, bring the count from 3 to the limit of 10.
    for (int i = 4; i <= 10; ++i) claim(1);
    EXPECT_EQ(S().mChestMissionCount, 10);
    EXPECT_EQ(game.Text(kChestRows + "3/VipLevelText"), "VIP0");
    claim(1);
    EXPECT_EQ(LastToast(), "lianjincishuda！");
    EXPECT_EQ(S().mChestMissionCount, 10);
    // The eleventh claim is refused before anything is spent, so the bar stays full.
    EXPECT_EQ(S().mExp, S().mMaxExp);
}

TEST_F(Stages, ChestAtTheLevelLimitHidesTheLevelUpButtonAndKeepsNoCount) {
    MakePlayer(150, 0);
    EXPECT_FALSE(game.Active(kChest + "Button"));
    EXPECT_EQ(game.Text(kChest + "CountText"), "");
    ASSERT_EQ(game.Press("MainPanel/ChestButton"), "");
    // Twelve claims go past the limit of ten that holds at lower levels. At level 150 none is
    // refused and none is counted.
    for (int i = 0; i < 12; ++i) {
        S().mExp = S().mMaxExp;
        ASSERT_EQ(game.Press(kChestRows + "1/Button"), "");
    }
    EXPECT_EQ(Count(35), 12);
    EXPECT_EQ(S().mChestMissionCount, 0);
    EXPECT_EQ(game.Text(kChest + "CountText"), "");
}

TEST_F(Stages, AutoLevelUpToggleIsKeptInThePreferences) {
    MakePlayer(15, 0);
    ASSERT_EQ(game.Press("MainPanel/ChestButton"), "");
    ASSERT_EQ(game.Toggle(kChest + "AutoToggle", true), "");
    EXPECT_EQ(G::autoLevelUp, 1);
    game.Restart();
    EXPECT_EQ(G::autoLevelUp, 1);
    // The widget is checked besides the global, since the kept setting must also reach the toggle
    // on screen.
    EXPECT_TRUE(game.Find(kChest + "AutoToggle")->Get<eng::Toggle>()->IsOn());
}

// ---- the unattended-play question ----

TEST_F(Stages, AfterAnHourOfPlayTheExitAsksASumThatOnlyTheRightAnswerCloses) {
    MakePlayer(30, 1);
    // An hour of play on the virtual clock: the first exit within the hour asks nothing.
    game.Advance(1800);
    ASSERT_EQ(game.Press("MainPanel/DungeonButton"), "");
    ASSERT_EQ(game.Press(kNormalRows + "1/EnterButton"), "");
    RunSeries();
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
    EXPECT_FALSE(game.Active("AntiRobotPanel"));
    // 1800 + 1801 = 3601 seconds, already past the hour of 3600 before the time spent fighting is
    // added.
    game.Advance(1801);
    C().PacketAddItem(C().CreateItem(ITEMID::NormalDungeonTick, 1, 0, "n"));
    ASSERT_EQ(game.Press(kNormalRows + "1/EnterButton"), "");
    RunSeries();
    G::killEnemyCount = 0;  // no advert draw before the question's
    // Forced values are handed out in order, so 3 becomes the first number of the sum and 4 the
    // second. HasForced being false afterwards shows that both were drawn.
    eng::Random::Instance().ForceRange(3);
    eng::Random::Instance().ForceRange(4);
    ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
    EXPECT_FALSE(eng::Random::Instance().HasForced());
    EXPECT_TRUE(game.Shown("AntiRobotPanel"));
    // Asking stores the current time, from which the next interval is measured.
    EXPECT_EQ(G::mathTime, G::DateTimeToUnixTimestamp(DateTime::Now()));
    EXPECT_EQ(game.Text("AntiRobotPanel/MathText"), "3 + 4 = ?");
    // Nothing beneath the question takes a press (the driver refuses it, the page holds it).
    eng::Scene& scene = game.App().GetScene();
    // BlockerAbove names the node that covers the given one, or null when it is free. The menu is
    // covered, while the question's own button is not.
    EXPECT_EQ(scene.BlockerAbove(*game.Find("MenuPanel/Buttons/MainButton")), game.Find("AntiRobotPanel"));
    EXPECT_EQ(scene.BlockerAbove(*game.Find("AntiRobotPanel/Button")), nullptr);

    // A wrong number, no input, a word, and the right value in a form that is not an integer. Each
    // attempt clears the field and leaves the question open.
    for (const char* wrong : {"8", "", "seven", "7.0"}) {
        SCOPED_TRACE(wrong);
        ASSERT_EQ(game.Type("AntiRobotPanel/InputField", wrong), "");
        ASSERT_EQ(game.Press("AntiRobotPanel/Button"), "");
        EXPECT_EQ(LastToast(), "qingzhengqueshuru");
        EXPECT_EQ(game.Text("AntiRobotPanel/InputField"), "");
        EXPECT_TRUE(game.Shown("AntiRobotPanel"));
    }
    // The answer is compared as a number and not as text, so a leading zero is accepted.
    ASSERT_EQ(game.Type("AntiRobotPanel/InputField", "07"), "");
    ASSERT_EQ(game.Press("AntiRobotPanel/Button"), "");
    EXPECT_FALSE(game.Shown("AntiRobotPanel"));
    EXPECT_EQ(game.Text("AntiRobotPanel/InputField"), "");
    EXPECT_EQ(scene.BlockerAbove(*game.Find("MenuPanel/Buttons/MainButton")), nullptr);
}

TEST_F(Stages, QuestionSumsRunFromOnePlusOneToNinetyNinePlusNinetyNine) {
    MakePlayer(1, 0);
    for (auto [a, b] : {std::pair{1, 1}, std::pair{99, 99}}) {
        eng::Random::Instance().ForceRange(a);
        eng::Random::Instance().ForceRange(b);
        C().ShowAntiRobotPanel();
        EXPECT_EQ(game.Text("AntiRobotPanel/MathText"), IntToText(a) + " + " + IntToText(b) + " = ?");
        EXPECT_EQ(G::mathResult, a + b);
    }
    // A clock that went back asks at the next exit.
    G::mathTime = G::DateTimeToUnixTimestamp(DateTime::Now()) + 100;
    // The loop left the question on screen. It is hidden here, or the last check would pass
    // without the exit handler doing anything.
    game.Find("AntiRobotPanel")->SetActive(false);
    C().OnClickFightExitButton();
    EXPECT_TRUE(game.Shown("AntiRobotPanel"));
}

// ---- mounts ----

const std::string kMount = "MountPanel/";
const std::string kBeasts = kMount + "AScrollView/Viewport/Content";

// Food through the test: 9 is too little for a ten-scout, five single scouts leave 4, 6 more make
// 10, and the ten-scout takes them all. That gives 5 + 10 = 15 beasts.
TEST_F(Stages, MountScoutingPaysFoodAndTheHuntFightsTheScoutedBeasts) {
    MakePlayer(12, 0);
    C().PacketAddItem(C().CreateItem(ITEMID::Food, 9, 0, "n"));
    C().UpdateMountPanel();
    ASSERT_EQ(game.Press("MainPanel/MountButton"), "");
    EXPECT_EQ(game.Text(kMount + "Food/CountText"), "x9");
    // The best mount: the last one in id order before the first above the player's level.
    EXPECT_EQ(G::ItemInfos.at(BestMount()).level, 10);

    ASSERT_EQ(game.Press(kMount + "AttackButton"), "");
    EXPECT_EQ(LastToast(), "weifaxianyesou！");
    EXPECT_EQ(game.App().GetRoutines().Count(), 0);

    // Also the limit on beasts in the list. With 5 there the ten-scout still starts and overshoots
    // to 15, after which even a single scout is refused.
    G::fightCount = 6;
    ASSERT_EQ(game.Press(kMount + "TenButton"), "");
    EXPECT_EQ(LastToast(), "cailiaobuzu");
    EXPECT_EQ(Count(ITEMID::Food), 9);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(game.Press(kMount + "OneButton"), "");
    EXPECT_EQ(game.Text(kMount + "Food/CountText"), "x4");
    C().PacketAddItem(C().CreateItem(ITEMID::Food, 6, 0, "n"));
    ASSERT_EQ(game.Press(kMount + "TenButton"), "");
    EXPECT_EQ(game.Text(kMount + "Food/CountText"), "x0");
    eng::Node* beasts = game.Find(kBeasts);
    ASSERT_EQ(beasts->ChildCount(), 15) << "the limit is tested once, before scouting";
    for (const auto& row : beasts->Children()) {
        // Each row is named after the item id of its mount, which is how the beast is identified
        // here and in the hunt below.
        const int id = ParseInt32(row->Name()).value_or(0);
        EXPECT_EQ(G::ItemInfos.at(id).type, "m");
        EXPECT_LE(G::ItemInfos.at(id).level, 12);
    }
    C().PacketAddItem(C().CreateItem(ITEMID::Food, 1, 0, "n"));
    ASSERT_EQ(game.Press(kMount + "OneButton"), "");
    EXPECT_EQ(LastToast(), "yesouyijinchuxianhenduo！");

    game.Restart();
    // The single food added after the last payment was not written, so the count read back is the
    // 0 that the ten-scout saved.
    EXPECT_EQ(Count(ITEMID::Food), 0) << "the paid food was saved";
    EXPECT_EQ(game.Find(kBeasts)->ChildCount(), 0) << "scouted beasts are not saved";
    C().PacketAddItem(C().CreateItem(ITEMID::Food, 1, 0, "n"));

    G::P->mHideRate = 0;
    G::fightCount = 6;
    ASSERT_EQ(game.Press("MainPanel/MountButton"), "");
    ASSERT_EQ(game.Press(kMount + "OneButton"), "");
    // Copied before the attack, because the hunt empties the list and the row goes with it.
    const std::string beast = game.Find(kBeasts)->Child(0)->Name();
    ASSERT_EQ(game.Press(kMount + "AttackButton"), "");
    EXPECT_EQ(G::fightType, FIGHT_TYPE::Mount);
    ASSERT_EQ(G::Enemys.size(), 1u);
    // In a mount hunt this field carries the mount's item id, whereas in dungeons and expeditions
    // it holds the enemy's level.
    EXPECT_EQ(IntToText(G::Enemys.at(0).levelOrItemId), beast);
    EXPECT_EQ(G::Enemys.at(0).index, "n");
    // One frame lets rows marked for destruction leave the child list, since ChildCount is read
    // without filtering them.
    game.Frame();
    EXPECT_EQ(game.Find(kBeasts)->ChildCount(), 0);
    RunSeries();
}

// The player is level 5 and the target mount level 110, so an open mission overrides the usual
// level bound. All ten rows must match, which keeps a lucky draw from passing the test.
TEST_F(Stages, AnOpenMountMissionDecidesEveryScoutedBeast) {
    MakePlayer(5, 0);
    C().PacketAddItem(C().CreateItem(ITEMID::Food, 10, 0, "n"));
    auto mission = std::make_shared<Mission>();
    mission->mId = 900;
    mission->type = MISSION_TYPE::Mount;
    mission->targetId = 229;  // a level-110 mount
    mission->count = 1;
    G::Missions.emplace(mission->mId, mission);
    // A limit of 1 does not cut the ten-scout short, because the list is still empty when it is
    // tested.
    G::fightCount = 1;
    ASSERT_EQ(game.Press("MainPanel/MountButton"), "");
    ASSERT_EQ(game.Press(kMount + "TenButton"), "");
    eng::Node* beasts = game.Find(kBeasts);
    ASSERT_EQ(beasts->ChildCount(), 10);
    for (const auto& row : beasts->Children()) EXPECT_EQ(row->Name(), "229");
}

TEST_F(Stages, BestMountStopsAtTheFirstRedMount) {
    MakePlayer(150, 0);
    // Every mount up to the level-115 one is shown before the first red one ends the walk,
    // although a red mount of level 50 comes later in id order.
    EXPECT_EQ(G::ItemInfos.at(BestMount()).color, "o");
    EXPECT_EQ(G::ItemInfos.at(BestMount()).level, 115);
}

// The browser test's player: level 30, strong, with tickets, written through the real store
// into the folder TH_STAGES_SAVE_OUT names (skipped without it).
TEST_F(Stages, WritesTheBrowserTestPlayer) {
    const char* out = std::getenv("TH_STAGES_SAVE_OUT");
    // An unset variable and an empty one are treated alike, so an ordinary run writes nothing
    // outside the test's own data.
    if (!out || !*out) GTEST_SKIP() << "TH_STAGES_SAVE_OUT is not set";
    MakePlayer(30, 3);
    S().mMoney = 150000;
    C().PacketAddItem(C().CreateItem(ITEMID::Food, 10, 0, "n"));
    // The money and food were added after MakePlayer had saved, so they need a second write before
    // the folder is copied.
    G::D->SaveTables();
    // The app is shut down before the copy, so the files are no longer in use by the running game.
    game.App().Shutdown();
    // An existing folder is not an error, and overwrite_existing lets a repeated run replace the
    // earlier files. Files in the target that have no counterpart in the source stay there.
    std::filesystem::create_directories(out);
    std::filesystem::copy(game.DataDir(), out,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
