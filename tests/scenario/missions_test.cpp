// Missions on the mission panel: the random generator under forced draws, progress that follows
// the bag, hand-in, the exchange, and new batches from kills.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

eng::Random& R() { return eng::Random::Instance(); }

const std::string kRows = "MissionPanel/AScrollView/Viewport/Content/";

// The forced uniform value that makes the kind draw pick MISSION_TYPE `type`.
float KindDraw(int type) { return (static_cast<float>(type - 1) + 0.5f) / 5.0f; }

std::string FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Missions : ::testing::Test {
    Game game;
    void SetUp() override {
        game.StartAndLoad();
        R().ClearForced();
        ASSERT_EQ(game.Press("MenuPanel/Buttons/MissionButton"), "");
    }
    void TearDown() override { R().ClearForced(); }
    GameController& C() { return game.Controller(); }
    void SetLevel(int level) { G::P->S.mLevel = level; }
    // One random mission with the kind and the level draw(s) forced; the mission or null.
    std::shared_ptr<Mission> Draw(int type, std::vector<int> levels) {
        R().ForceValue(KindDraw(type));
        for (int d : levels) R().ForceRange(d);
        const size_t before = G::Missions.size();
        const bool added = C().CreateMission(0, 0, 0, "n", 0);
        EXPECT_EQ(added, G::Missions.size() == before + 1);
        return added ? G::Missions.rbegin()->second : nullptr;
    }
};

}  // namespace

TEST_F(Missions, TheGeneratorFollowsTheLevel) {
    // Below level 15 only Adventure and Mount missions appear.
    SetLevel(14);
    for (int type : {MISSION_TYPE::Prop, MISSION_TYPE::Dungeon, MISSION_TYPE::Hide}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Draw(type, {14}), nullptr);
    }
    EXPECT_NE(Draw(MISSION_TYPE::Adventure, {14}), nullptr);
    EXPECT_NE(Draw(MISSION_TYPE::Mount, {14}), nullptr);
    R().ClearForced();
    G::Missions.clear();

    // Prop: the first drop of the general one stage back, counted by its colour. At level 15,
    // d = 6 points at stage 1 level 1, where two generals stand: the later one wins.
    SetLevel(15);
    const AdventureInfo& first = G::AdventureInfos.at(1);
    ASSERT_EQ(first.enemyLevel[0], 1);
    ASSERT_EQ(first.enemyLevel[1], 1);
    const int laterDrop = G::HeroInfos.at(first.enemy[1]).item[0];
    ASSERT_NE(G::HeroInfos.at(first.enemy[0]).item[0], laterDrop);
    auto prop = Draw(MISSION_TYPE::Prop, {6});
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->targetId, laterDrop);
    EXPECT_EQ(prop->count, 10);  // a white material
    // Level 40, d = 35: stage 6 level 30, a green material asks for 5.
    SetLevel(40);
    auto green = Draw(MISSION_TYPE::Prop, {1, 35});
    ASSERT_NE(green, nullptr);
    ASSERT_EQ(G::ItemInfos.at(green->targetId).color, "g");
    EXPECT_EQ(green->count, 5);
    G::Missions.clear();

    // Level 40 (d drawn twice: 1..40, then 35..40).
    SetLevel(40);
    for (auto [d, count] : {std::pair{35, 24}, std::pair{38, 12}, std::pair{40, 4}}) {
        SCOPED_TRACE(d);
        auto m = Draw(MISSION_TYPE::Adventure, {1, d});
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->count, count);
        // One stage back: the general of stage f - 1 at level d - 5.
        const AdventureInfo& back = G::AdventureInfos.at(CeilToInt(d / 5.0f) - 1);
        bool found = false;
        for (int k = 0; k < 6; ++k)
            found = found || (back.enemy[k] == m->heroIndex && back.enemyLevel[k] == d - 5);
        EXPECT_TRUE(found) << m->heroIndex << " " << m->level;
        EXPECT_EQ(m->level, d - 5);
    }
    auto dungeon = Draw(MISSION_TYPE::Dungeon, {1, 40});
    ASSERT_NE(dungeon, nullptr);
    EXPECT_EQ(dungeon->count, 8);
    EXPECT_EQ(dungeon->targetId, 8 - 1 - 1);
    auto hide = Draw(MISSION_TYPE::Hide, {1, 40});
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->count, 2);
    EXPECT_EQ(hide->level, 35);
    EXPECT_EQ(hide->heroIndex, C().redHeroIndexs[7]);
    EXPECT_EQ(game.Text(kRows + IntToText(hide->mId) + "/NameText"),
              "xiaomieyincanwujiang " +
                  GameController::Red("Lv35" + G::HeroInfos.at(hide->heroIndex).name) + "(" +
                  G::AdventureInfos.at(7).name + ")");

    // Level 99: the dungeon of d = 99 (stage 20) is 18.
    G::Missions.clear();
    SetLevel(99);
    auto top = Draw(MISSION_TYPE::Dungeon, {1, 99});
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->targetId, 18);
    auto many = Draw(MISSION_TYPE::Adventure, {1, 94});
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->count, 60);
}

TEST_F(Missions, MountMissionsWalkTheMountsUpToTenLevelsBelow) {
    // Level 15: mounts of level 5 or less, in id order, until the first above it.
    SetLevel(15);
    std::vector<int> expected;
    for (const auto& [id, info] : G::ItemInfos) {
        if (info.type != "m" || id < 21 || id > 401) continue;
        if (info.level > 5) break;
        expected.push_back(id);
    }
    ASSERT_GE(expected.size(), 2u);
    for (size_t pick : {size_t{0}, expected.size() - 1}) {
        G::Missions.clear();
        R().ForceValue(KindDraw(MISSION_TYPE::Mount));
        R().ForceRange(15);
        R().ForceRange(static_cast<int>(pick));
        ASSERT_TRUE(C().CreateMission(0, 0, 0, "n", 0));
        EXPECT_EQ(G::Missions.begin()->second->targetId, expected[pick]);
        EXPECT_EQ(G::Missions.begin()->second->count, 1);
    }
    // Level 5: no mount is at level -5 or below, so the mission asks for item 201.
    G::Missions.clear();
    SetLevel(5);
    auto m = Draw(MISSION_TYPE::Mount, {5});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->targetId, 201);
    EXPECT_FALSE(R().HasForced());
}

TEST_F(Missions, DuplicatesAreDroppedAndPropMissionsFollowTheBag) {
    const int stone = ITEMID::EnhanceStone1;
    C().PacketAddItem(C().CreateItem(stone, 25, 0, "n"));
    ASSERT_TRUE(C().CreateMission(MISSION_TYPE::Prop, stone, 10, "n", 0));
    EXPECT_FALSE(C().CreateMission(MISSION_TYPE::Prop, stone, 10, "n", 0));
    ASSERT_TRUE(C().CreateMission(MISSION_TYPE::Prop, stone, 20, "n", 1));
    ASSERT_EQ(G::Missions.size(), 2u);
    const int first = G::Missions.begin()->first, second = G::Missions.rbegin()->first;

    // Created finished: 25 of 10, green, its button shown; the widget of the material.
    EXPECT_EQ(G::Missions.at(first)->currentCount, 25);
    EXPECT_EQ(game.Text(kRows + IntToText(first) + "/CountText"),
              GameController::GetStr("25", "g") + GameController::White("/10"));
    EXPECT_TRUE(game.Shown(kRows + IntToText(first) + "/Button"));
    EXPECT_TRUE(game.Active("MissionPanel/ToggleGroup/AToggle/MarkRed"));
    EXPECT_NE(game.Find(kRows + IntToText(first) + "/" + IntToText(stone)), nullptr);
    EXPECT_EQ(game.Text(kRows + IntToText(first) + "/NameText"),
              "shoujicailiao " + GameController::White(G::ItemInfos.at(stone).name));
    EXPECT_EQ(game.Text(kRows + IntToText(first) + "/ExpText"), "EXP:" + IntToText(C().GetMissionExp(1)));

    // A shrinking stack hides the button again; a growing one shows it.
    C().PacketReduceItem(stone, 20, 0);
    EXPECT_FALSE(game.Active(kRows + IntToText(first) + "/Button"));
    EXPECT_EQ(game.Text(kRows + IntToText(first) + "/CountText"),
              GameController::GetStr("5", "r") + GameController::White("/10"));
    ASSERT_EQ(game.Press(kRows + IntToText(first) + "/Button"), "mainCanvas/" + kRows + IntToText(first) +
                                                                   "/Button is not active");
    C().OnClickMissionDoneButton(first);
    EXPECT_EQ(game.Toasts().back(), "tiaojianweimanzu");
    C().PacketAddItem(C().CreateItem(stone, 20, 0, "n"));
    ASSERT_TRUE(game.Shown(kRows + IntToText(first) + "/Button"));

    // Hand-in: points, experience, the materials; the other mission follows the new stack.
    auto& s = G::P->S;
    const int exp = s.mExp, reward = C().GetMissionExp(1);
    ASSERT_EQ(game.Press(kRows + IntToText(first) + "/Button"), "");
    EXPECT_EQ(s.mMissionPoint, 10);
    EXPECT_EQ(game.Text("MissionPanel/CountText"), "10");
    EXPECT_EQ(s.mExp, exp + reward);
    EXPECT_EQ(C().PacketGetItem(stone)->mCount, 15);
    EXPECT_EQ(G::Missions.at(second)->currentCount, 15);
    EXPECT_EQ(G::Missions.count(first), 0u);
    EXPECT_EQ(s.mMission, 1);
    game.Frame();
    EXPECT_EQ(game.Find(kRows + IntToText(first)), nullptr);
    EXPECT_FALSE(game.Active("MissionPanel/ToggleGroup/AToggle/MarkRed"));
}

TEST_F(Missions, TheExchangeSpendsPointsAndSavesButKeepsThemForAFullBag) {
    const std::string rows = "MissionPanel/BScrollView/Viewport/Content/";
    ASSERT_EQ(game.Toggle("MissionPanel/ToggleGroup/BToggle", true), "");
    EXPECT_FALSE(game.Active("MissionPanel/AScrollView"));
    const ExchangeInfo stones = G::T->exchangeInfos.at(5);  // 30 of item 30 for 10 points
    EXPECT_EQ(game.Text(rows + "5/PointText"), "renwudianshu:10");
    EXPECT_EQ(game.Text(rows + "5/NameText"), G::ItemInfos.at(stones.itemId).name);
    EXPECT_EQ(game.Text(rows + "10/NameText"), "shuijishenqishux");
    EXPECT_EQ(game.Text(rows + "5/Button/Text"), "DuiHuan");

    auto& s = G::P->S;
    s.mMissionPoint = 9;
    ASSERT_EQ(game.Press(rows + "5/Button"), "");
    EXPECT_EQ(game.Toasts().back(), "renwudianshubuzu！");
    EXPECT_EQ(C().PacketGetItem(stones.itemId), nullptr);

    // A full bag of equipment: props still come in; equipment is refused before paying.
    for (int i = C().PacketEquipmentRows(); i < 300; ++i) C().PacketAddItem(C().CreateItem(101, 1, 0, "n"));
    s.mMissionPoint = 30;
    ASSERT_EQ(game.Press(rows + "19/Button"), "");
    EXPECT_EQ(game.Toasts().back(), "beibaoyimanwufa");
    EXPECT_EQ(s.mMissionPoint, 30);
    s.mMissionPoint = 10;
    ASSERT_EQ(game.Press(rows + "5/Button"), "");
    EXPECT_EQ(s.mMissionPoint, 0);
    EXPECT_EQ(game.Text("MissionPanel/CountText"), "0");
    ASSERT_NE(C().PacketGetItem(stones.itemId), nullptr);
    EXPECT_EQ(C().PacketGetItem(stones.itemId)->mCount, 30);

    // The exchange saved: a restart keeps it.
    const size_t owned = G::Items.size();
    game.Restart();
    EXPECT_EQ(G::Items.size(), owned);
    EXPECT_EQ(G::P->S.mMissionPoint, 0);
    ASSERT_NE(game.Controller().PacketGetItem(stones.itemId), nullptr);
    EXPECT_EQ(game.Controller().PacketGetItem(stones.itemId)->mCount, 30);
}

TEST_F(Missions, KillsHandOutOneBatchAndSaveOnlyThen) {
    G::fightType = FIGHT_TYPE::Adventure;
    G::difficulty = DIFFICULTY::Easy;
    game.Find("FightPanel")->SetActive(true);
    const AdventureInfo& stage1 = G::AdventureInfos.at(1);
    const Enemy enemy(stage1.enemyLevel[1], stage1.enemy[1]);
    ASSERT_TRUE(G::Missions.empty());

    int batches = 0;
    for (int kill = 0; kill < 40; ++kill) {
        const std::string before = FileBytes(G::D->MainPath());
        const size_t toasts = game.Toasts().size();
        const bool open = !G::Missions.empty();
        C().FightWinOne(enemy, false);
        std::vector<std::string> now = game.Toasts();
        bool announced = false;
        for (size_t i = toasts; i < now.size(); ++i) {
            if (now[i].find("xinrenwu") == std::string::npos) continue;
            announced = true;
            EXPECT_EQ(now[i].find("huode0xinrenwu"), std::string::npos) << now[i];
        }
        batches += announced;
        // Open missions stop new batches; without an announcement nothing is saved.
        if (open) {
            EXPECT_FALSE(announced);
        }
        if (!announced) {
            EXPECT_EQ(FileBytes(G::D->MainPath()), before) << kill;
        }
        game.Frame();
    }
    EXPECT_EQ(batches, 1);
    EXPECT_FALSE(G::Missions.empty());
    // The batch's Adventure missions for this general count its kills.
    for (const auto& [id, m] : G::Missions)
        if (m->type == MISSION_TYPE::Adventure && m->heroIndex == enemy.index &&
            m->level == enemy.levelOrItemId) {
            EXPECT_GT(m->currentCount, 0);
        }
}
