// The long game's main road, played through the scene: a veteran one kill short of 500 reaches
// an achievement, claims it and wears a title; a kill hands out missions that are worked off,
// handed in and exchanged; hard kills win a hero's loyalty, the hero is unlocked, its gift
// claimed and the hero fielded; a restart keeps all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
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

constexpr int kKill500 = 79, kLevel10 = 25;
const std::string kMissions = "MissionPanel/AScrollView/Viewport/Content/";
const std::string kHeroGift = "HeroPanel/HeroGiftScrollView/Viewport/Content/1";

bool Has(const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
}

std::vector<std::string> LogLines(Game& game) {
    std::vector<std::string> out;
    for (const auto& n : game.Find("FightPanel/FightScrollView/Viewport/Content")->Children())
        if (auto* t = n->Get<eng::Text>()) out.push_back(t->GetText());
    return out;
}

// The role panel's line of one total ("shenming:" for life), or "".
std::string RoleLine(Game& game, const std::string& key) {
    for (const auto& n : game.Find("RolePanel/ScrollView/Viewport/Content")->Children()) {
        if (n->MarkedForDestroy()) continue;
        auto* t = n->Get<eng::Text>();
        if (t && t->GetText().rfind(key + ":", 0) == 0) return t->GetText();
    }
    return "";
}

}  // namespace

TEST(ProgressionRoad, AchievementsMissionsAndHeroesFromOneKillToARestart) {
    Game game;
    game.StartAndLoad();
    // The veteran's save, written by the real store.
    G::P->S.mLevel = 20;
    G::P->S.mKillEnemy = 499;
    G::D->SaveTables();
    game.Restart();
    auto* s = &G::P->S;
    ASSERT_EQ(s->mKillEnemy, 499);
    R().ClearForced();
    s->mExp = 0;
    s->mMaxExp = 1000000000;  // no level-up in between
    ASSERT_TRUE(G::Missions.empty());

    // An adventure kill on hard difficulty of the stage-2 boss, every draw forced.
    const AdventureInfo stage2 = G::AdventureInfos.at(2);
    ASSERT_EQ(stage2.enemyLevel[5], 10);
    const Enemy enemy(10, stage2.enemy[5]);
    const HeroInfo hero = G::HeroInfos.at(enemy.index);
    ASSERT_NE(hero.wType, G::HeroInfos.at(s->mHero).wType);
    G::fightType = FIGHT_TYPE::Adventure;
    G::difficulty = DIFFICULTY::Hard;
    game.Find("FightPanel")->SetActive(true);
    R().ForceValue(0.5f);  // experience
    R().ForceValue(0.5f);  // coins
    for (int k = 0; k < 4; ++k) R().ForceValue(1.0f);  // no stone, food or tickets
    for (int id : hero.item)
        if (id > 0) R().ForceValue(1.0f);  // no drops of the general
    R().ForceValue(0.0f);                  // a loyalty point
    R().ForceValue(0.1f);                  // new missions
    // The first of the ten: kill this general at level 10 (d = 15, one stage back).
    R().ForceValue(0.3f);
    R().ForceRange(1);
    R().ForceRange(15);
    game.Controller().FightWinOne(enemy, false);
    R().ClearForced();

    // Achievement 79 is reached: toast, red log line, markers on its button and tab.
    const std::string reached = "xinchenjiu【xiaomie 500 gediren】";
    EXPECT_EQ(s->mKillEnemy, 500);
    EXPECT_TRUE(Has(game.Toasts(), reached));
    EXPECT_TRUE(Has(LogLines(game), GameController::Red(reached)));
    EXPECT_TRUE(game.Active("MainPanel/AhButton/MarkRed"));
    EXPECT_TRUE(game.Active("AhPanel/ToggleGroup/AhToggle6/MarkRed"));
    EXPECT_EQ(G::D->GetHeroPoint(enemy.index), 1);

    // The batch: announced with its count; the forced mission counts this kill already.
    const size_t batch = G::Missions.size();
    ASSERT_GE(batch, 1u);
    const std::string announced = GameController::Red("huode" + IntToText(static_cast<int>(batch)) + "xinrenwu！");
    EXPECT_TRUE(Has(game.Toasts(), announced));
    EXPECT_TRUE(Has(LogLines(game), announced));
    const std::shared_ptr<Mission> target = G::Missions.begin()->second;
    ASSERT_EQ(target->type, MISSION_TYPE::Adventure);
    ASSERT_EQ(target->heroIndex, enemy.index);
    ASSERT_EQ(target->level, 10);
    ASSERT_EQ(target->count, 12);  // (20 - 15 + 1) x 2
    const std::string row = kMissions + IntToText(target->mId);
    EXPECT_EQ(game.Text(row + "/CountText"), GameController::GetStr("1", "r") + GameController::White("/12"));

    // Eleven more kills finish it; no new batch comes while missions are open.
    for (int k = 0; k < 11; ++k) game.Controller().FightWinOne(enemy, false);
    EXPECT_EQ(game.Text(row + "/CountText"), GameController::GetStr("12", "g") + GameController::White("/12"));
    EXPECT_EQ(G::Missions.size(), batch);

    // The achievement panel: claim 79 and the level-10 achievement; 20 points open title 1.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Press("MainPanel/AhButton"), "");
    ASSERT_EQ(game.Toggle("AhPanel/ToggleGroup/AhToggle6", true), "");
    const int gold = s->mGold, vip = s->mVipLevel;
    ASSERT_EQ(game.Press("AhPanel/AhScrollView6/Viewport/Content/" + IntToText(kKill500) + "/Button"), "");
    EXPECT_EQ(s->mGold, gold + 10);
    EXPECT_EQ(s->mVipLevel, vip);
    EXPECT_EQ(s->mAhPoint, 10);
    EXPECT_EQ(game.Text("AhPanel/CountText"), "10");
    EXPECT_FALSE(game.Active("AhPanel/ToggleGroup/AhToggle6/MarkRed"));
    ASSERT_EQ(game.Toggle("AhPanel/ToggleGroup/AhToggle3", true), "");
    ASSERT_EQ(game.Press("AhPanel/AhScrollView3/Viewport/Content/" + IntToText(kLevel10) + "/Button"), "");
    EXPECT_EQ(s->mAhPoint, 20);
    EXPECT_EQ(game.Toasts().back(), "xinchenghao：xinbin");
    ASSERT_EQ(game.Toggle("AhPanel/ToggleGroup/TitleToggle", true), "");
    game.Controller().UpdateProperty("Player");
    const int life = G::P->mLife, atk = G::P->mAtk;
    ASSERT_EQ(game.Toggle("AhPanel/TitleScrollView/Viewport/Content/1", true), "");
    EXPECT_EQ(s->mTitle, 1);
    EXPECT_EQ(RoleLine(game, "shenming"), "shenming:" + IntToText(life + 50));
    EXPECT_EQ(RoleLine(game, "gongji"), "gongji:" + IntToText(atk + 50));
    EXPECT_EQ(game.Text("MenuPanel/Property/TitleText"), "<color=#ffffffff>xinbin</color>");

    // Hand-in: experience and mission points; then an exchange row buys its item.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MissionButton"), "");
    const int exp = s->mExp, reward = game.Controller().GetMissionExp(target->type);
    ASSERT_EQ(game.Press(row + "/Button"), "");
    EXPECT_EQ(s->mExp, exp + reward);
    EXPECT_EQ(s->mMissionPoint, 10);
    EXPECT_EQ(game.Text("MissionPanel/CountText"), "10");
    ASSERT_EQ(game.Toggle("MissionPanel/ToggleGroup/BToggle", true), "");
    const int bought = G::T->exchangeInfos.at(5).itemId;
    ASSERT_EQ(game.Press("MissionPanel/BScrollView/Viewport/Content/5/Button"), "");
    EXPECT_EQ(s->mMissionPoint, 0);
    ASSERT_NE(game.Controller().PacketGetItem(bought), nullptr);
    EXPECT_EQ(game.Controller().PacketGetItem(bought)->mCount, 30);

    // Hard kills until the general's loyalty reaches its cap; then it is unlocked.
    const int cap = G::T->colorInfos.at(hero.color).heroPoint;
    for (int k = 0; k < 500 && G::D->GetHeroPoint(enemy.index) < cap; ++k)
        game.Controller().FightWinOne(enemy, false);
    ASSERT_EQ(G::D->GetHeroPoint(enemy.index), cap);
    const std::string heroRow = "HeroPanel/" + hero.color + "ScrollView/Viewport/Content/" + enemy.index;
    ASSERT_EQ(game.Press("MenuPanel/Buttons/OtherButton"), "");
    EXPECT_TRUE(game.Active("HeroPanel/ToggleGroup/WToggle/MarkRed"));
    ASSERT_EQ(game.Press(heroRow + "/Button"), "");
    EXPECT_EQ(s->mHeroCount, 2);
    EXPECT_EQ(game.Text("HeroPanel/CountText"), "2/120");
    EXPECT_EQ(game.Toasts().back(), "jiesuowujinag【" + hero.name + "】");
    ASSERT_EQ(game.Toggle("HeroPanel/ToggleGroup/HeroGiftToggle", true), "");
    ASSERT_EQ(game.Press(kHeroGift + "/Button"), "");
    EXPECT_TRUE(G::D->IsHeroGiftDone(1));

    // Wearing a sword, the player fields the blade general: the sword comes off with the toast.
    int sword = 0;
    for (const auto& [id, info] : G::ItemInfos)
        if (!sword && info.type == "w" && info.wType == G::HeroInfos.at(s->mHero).wType && info.level <= 20)
            sword = id;
    ASSERT_NE(sword, 0);
    game.Controller().PacketAddItem(game.Controller().CreateItem(sword, 1, 0, "n"));
    s->mWeapon = G::Items.rbegin()->first;
    ASSERT_EQ(game.Toggle("HeroPanel/ToggleGroup/WToggle", true), "");
    ASSERT_EQ(game.Press(heroRow), "");
    EXPECT_EQ(s->mWeapon, 0);
    EXPECT_EQ(s->mHero, enemy.index);
    EXPECT_EQ(game.Toasts().back(), "qingzhuangbei" + G::T->wTypeInfos.at(hero.wType).name + "！");
    EXPECT_TRUE(game.Active(heroRow + "/MarkText"));

    // The town tab saves; a restart keeps it all.
    const int missions = static_cast<int>(G::Missions.size());
    const int kills = s->mKillEnemy, stack = game.Controller().PacketGetItem(bought)->mCount;
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    game.Restart();
    s = &G::P->S;
    EXPECT_EQ(s->mKillEnemy, kills);
    EXPECT_EQ(G::D->IsAhPointDone(kKill500), true);
    EXPECT_EQ(s->mAhPoint, 20);
    EXPECT_EQ(s->mTitle, 1);
    EXPECT_TRUE(game.Find("AhPanel/TitleScrollView/Viewport/Content/1")->Get<eng::Toggle>()->IsOn());
    EXPECT_EQ(game.Text("MenuPanel/Property/TitleText"), "<color=#ffffffff>xinbin</color>");
    EXPECT_EQ(s->mMissionPoint, 0);
    EXPECT_EQ(static_cast<int>(G::Missions.size()), missions);
    EXPECT_EQ(game.Controller().PacketGetItem(bought)->mCount, stack);
    EXPECT_EQ(s->mHeroCount, 2);
    EXPECT_TRUE(G::D->IsHeroDone(enemy.index));
    EXPECT_EQ(s->mHero, enemy.index);
    EXPECT_EQ(s->mWeapon, 0);
    EXPECT_TRUE(G::D->IsHeroGiftDone(1));
    EXPECT_EQ(game.Find(kHeroGift), nullptr);
    EXPECT_TRUE(game.Active(heroRow + "/MarkText"));
}
