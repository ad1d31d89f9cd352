// A fresh player's first adventure series, kill by kill with forced draws, then the exit
// button and a restart; and the kill rules that only show in a fight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

eng::Random& R() { return eng::Random::Instance(); }

// The experience or coins of one kill of an adventure enemy on easy difficulty.
int KillAmount(int level, int rate, float u) {
    float b = u * 10.0f + static_cast<float>(level * 10) * (static_cast<float>(rate) / 100.0f);
    int v = TruncToInt(b);
    return v < 2 ? 1 : v;
}

std::vector<std::string> LogLines(Game& game) {
    std::vector<std::string> out;
    for (const auto& n : game.Find("FightPanel/FightScrollView/Viewport/Content")->Children())
        if (!n->MarkedForDestroy())
            if (auto* t = n->Get<eng::Text>()) out.push_back(t->GetText());
    return out;
}

int HeroDropCount(const std::string& hero) {
    int n = 0;
    for (int id : G::HeroInfos.at(hero).item) n += id > 0;
    return n;
}

struct Road : ::testing::Test {
    Game game;
    void SetUp() override {
        game.StartAndLoad();
        R().ClearForced();
        G::fightType = FIGHT_TYPE::Adventure;
        G::difficulty = DIFFICULTY::Easy;
        game.Find("FightPanel")->SetActive(true);
    }
    void TearDown() override { R().ClearForced(); }
    GameController& C() { return game.Controller(); }
};

}  // namespace

TEST_F(Road, FirstSeriesGrantsStacksAdvancesTheMapAndSurvivesARestart) {
    auto& s = G::P->S;
    ASSERT_EQ(s.mLevel, 1);
    ASSERT_EQ(s.mAdventurePassId, 0);
    ASSERT_EQ(s.mAdventurePassEnemyId, 1);
    ASSERT_GT(G::P->mItemDropRate, 0);
    const AdventureInfo stage1 = G::AdventureInfos.at(1);
    // The smithy's rows of the first levels are made now, so the level-ups below draw nothing
    // for them.
    s.mLevel = 10;
    C().UpdateSmithyPanel(true);
    s.mLevel = 1;

    for (int slot = 1; slot <= 5; ++slot) {
        SCOPED_TRACE(slot);
        const Enemy enemy(stage1.enemyLevel[slot], stage1.enemy[slot]);
        const float uExp = slot == 1 ? 1.0f : 0.5f;
        const int exp = KillAmount(enemy.levelOrItemId, G::P->mExpRate, uExp);
        const int coins = KillAmount(enemy.levelOrItemId, G::P->mMoneyDropRate, 0.5f);
        R().ForceValue(uExp);
        R().ForceValue(0.5f);
        const bool levelUp = s.mExp + exp >= s.mMaxExp;
        if (levelUp) R().ForceRange(3);
        // Stone and food drop, the two tickets do not.
        for (float u : {0.0f, 0.0f, 1.0f, 1.0f}) R().ForceValue(u);
        // The first enemy drops its first weapon, quality "b"; nothing else drops.
        const auto& items = G::HeroInfos.at(enemy.index).item;
        bool weaponGiven = false;
        for (int id : items) {
            if (id <= 0) continue;
            const bool give = slot == 1 && !weaponGiven && G::ItemInfos.at(id).type == "w";
            R().ForceValue(give ? 0.0f : 1.0f);
            if (give) {
                weaponGiven = true;
                for (float u : {0.05f, 0.5f, 0.9f}) R().ForceValue(u);
            }
        }
        if (slot == 1) {
            ASSERT_TRUE(weaponGiven);
        }
        R().ForceValue(0.9f);  // no new missions
        R().ForceValue(0.5f);  // the merchant check
        const int money = s.mMoney;
        const int level = s.mLevel;
        const int expBefore = s.mExp;
        const int maxBefore = s.mMaxExp;

        C().FightWinOne(enemy, false);

        EXPECT_FALSE(R().HasForced());
        EXPECT_EQ(s.mMoney, money + coins);
        if (levelUp) {
            EXPECT_EQ(s.mLevel, level + 1);
            EXPECT_EQ(s.mExp, expBefore + exp - maxBefore);
        } else {
            EXPECT_EQ(s.mExp, expBefore + exp);
        }
        const std::string line = LogLines(game).back();
        const std::string head = "jinyan" + GameController::White(IntToText(exp)) + "jinbi " +
                                 GameController::White(IntToText(coins)) + " ";
        EXPECT_EQ(line.substr(0, head.size()), head);
        EXPECT_NE(line.find(G::ItemInfos.at(ITEMID::EnhanceStone1).name), std::string::npos);
        if (slot == 1) {
            EXPECT_EQ(s.mLevel, 2);
            EXPECT_GE(s.mMaxExp, 13);
            EXPECT_LE(s.mMaxExp, 17);
            EXPECT_EQ(s.mMaxExp, 12 + 3);
        }
        EXPECT_EQ(HeroDropCount(enemy.index) > 0, true);
    }

    // Stage 1 beaten in order: the map moves to stage 2, whose first slot is an enemy.
    EXPECT_EQ(s.mAdventurePassId, 1);
    EXPECT_EQ(s.mAdventurePassEnemyId, 0);

    auto stones = C().PacketGetItem(ITEMID::EnhanceStone1);
    auto food = C().PacketGetItem(ITEMID::Food);
    ASSERT_TRUE(stones && food);
    EXPECT_EQ(stones->mCount, 5);
    EXPECT_EQ(food->mCount, 5);
    const std::string props = "PacketPanel/PropScrollView/Viewport/Content/";
    EXPECT_EQ(game.Text(props + IntToText(stones->mId) + "/CountText"), "5");
    EXPECT_EQ(game.Text(props + IntToText(food->mId) + "/CountText"), "5");
    std::shared_ptr<Item> weapon;
    for (const auto& [id, item] : G::Items)
        if (G::ItemInfos.at(item->mItemId).type == "w") weapon = item;
    ASSERT_TRUE(weapon);
    EXPECT_EQ(weapon->mQuality, "b");
    EXPECT_EQ(game.Text("PacketPanel/EquipmentScrollView/Viewport/Content/" + IntToText(weapon->mId) +
                        "/LevelText"),
              G::T->qualityInfos.at("b").name);

    // The series ends with the victory line and the exit button, which saves.
    R().ForceValue(0.5f);
    C().FightWinAll();
    EXPECT_EQ(LogLines(game).back(), "zhandoushenli" + GameController::White("dianjipingmutuichu！"));
    ASSERT_TRUE(game.Active("FightPanel/ExitButton"));
    G::killEnemyCount = 12;
    G::autoFightCount = 3;
    EXPECT_EQ(game.Press("FightPanel/ExitButton"), "");
    EXPECT_FALSE(game.Active("FightPanel"));
    EXPECT_EQ(G::killEnemyCount, 0);
    EXPECT_EQ(G::autoFightCount, 0);

    const int money = s.mMoney, level = s.mLevel, exp = s.mExp;
    const size_t owned = G::Items.size();
    game.Restart();
    EXPECT_EQ(G::P->S.mMoney, money);
    EXPECT_EQ(G::P->S.mLevel, level);
    EXPECT_EQ(G::P->S.mExp, exp);
    EXPECT_EQ(G::P->S.mAdventurePassId, 1);
    EXPECT_EQ(G::Items.size(), owned);
    auto stonesAfter = game.Controller().PacketGetItem(ITEMID::EnhanceStone1);
    ASSERT_TRUE(stonesAfter);
    EXPECT_EQ(stonesAfter->mCount, 5);
    EXPECT_EQ(game.Text(props + IntToText(stonesAfter->mId) + "/CountText"), "5");
    EXPECT_EQ(game.Find("PacketPanel/EquipmentScrollView/Viewport/Content")->ChildCount(), 1);
}

TEST_F(Road, SmallKillsGrantOneAndRedDropsAreWithheld) {
    // b below 2 grants 1: level 0 with u = 0.19 gives 1.9, u = 0.02 gives 0.2.
    for (float u : {0.19f, 0.02f}) {
        R().ForceValue(u);
        EXPECT_EQ(C().GetFightExp(0), 1);
    }
    // A red weapon of level 100 stays back below level 90 and in boss and bout fights.
    ItemInfo red = G::ItemInfos.at(422);
    red.id = 9422;
    red.level = 100;
    G::ItemInfos[red.id] = red;
    HeroInfo hero = G::HeroInfos.at("LiuBei");
    hero.index = "TestRed";
    hero.item = {9422, 0, 0, 0};
    G::HeroInfos["TestRed"] = hero;
    auto& s = G::P->S;
    struct Case {
        int fightType, level;
        bool drops;
    };
    for (Case k : {Case{FIGHT_TYPE::Tower, 89, false}, Case{FIGHT_TYPE::Tower, 90, true},
                   Case{FIGHT_TYPE::ExpeditionBoss, 120, false}, Case{FIGHT_TYPE::Pk, 120, false}}) {
        SCOPED_TRACE(k.fightType * 1000 + k.level);
        G::fightType = k.fightType;
        s.mLevel = k.level;
        C().UpdateSmithyPanel(true);  // its rows, before the forced draws
        s.mExp = 0;
        s.mMaxExp = 1000000000;
        G::Items.clear();
        // exp, coins, the drop draw, then (if made) quality, bonus and stars, missions, merchant.
        R().ClearForced();
        for (float u : {0.0f, 0.0f, 0.0f}) R().ForceValue(u);
        C().FightWinOne(Enemy(1, "TestRed"), false);
        bool owned = false;
        for (const auto& [id, item] : G::Items) owned = owned || item->mItemId == 9422;
        EXPECT_EQ(owned, k.drops);
    }
    // Item 422 always drops for a level-6 player below 50 experience.
    G::fightType = FIGHT_TYPE::Tower;
    hero.item = {422, 0, 0, 0};
    G::HeroInfos["TestRed"] = hero;
    s.mLevel = 6;
    s.mExp = 0;
    G::Items.clear();
    R().ClearForced();
    for (float u : {0.0f, 0.0f, 1.0f}) R().ForceValue(u);
    C().FightWinOne(Enemy(1, "TestRed"), false);
    EXPECT_TRUE(C().PacketGetItem(422));
}

TEST_F(Road, LastSlotOfAStageMovesTheMapToTheNextStage) {
    auto& s = G::P->S;
    s.mAdventurePassId = 2;
    s.mAdventurePassEnemyId = 5;
    AdventureInfo& next = G::AdventureInfos.at(4);
    next.enemy[0] = "n";
    const AdventureInfo& stage3 = G::AdventureInfos.at(3);
    C().FightWinOne(Enemy(stage3.enemyLevel[5], stage3.enemy[5]), false);
    EXPECT_EQ(s.mAdventurePassId, 3);
    EXPECT_EQ(s.mAdventurePassEnemyId, 1);
    // A kill elsewhere counts for rewards, not for progress.
    C().FightWinOne(Enemy(stage3.enemyLevel[5], stage3.enemy[5]), false);
    EXPECT_EQ(s.mAdventurePassId, 3);
    EXPECT_EQ(s.mAdventurePassEnemyId, 1);
}

TEST_F(Road, AKillWithNoOpenMissionsHandsOutABatchAnnouncesItAndSaves) {
    HeroInfo hero = G::HeroInfos.at("LiuBei");
    hero.index = "TestEmpty";
    hero.item = {0, 0, 0, 0};
    G::HeroInfos["TestEmpty"] = hero;
    G::fightType = FIGHT_TYPE::Tower;
    auto& s = G::P->S;
    s.mMaxExp = 1000000000;
    G::Missions.clear();
    // exp, coins, then the batch draw below 0.4.
    for (float u : {0.5f, 0.5f, 0.0f}) R().ForceValue(u);
    C().FightWinOne(Enemy(1, "TestEmpty"), false);

    // The announcement names how many of the ten tries gave a mission, even none.
    const std::string text = GameController::Red("huode" + IntToText(static_cast<int>(G::Missions.size())) +
                                                 "xinrenwu！");
    bool logged = false;
    for (const auto& line : LogLines(game)) logged = logged || line == text;
    EXPECT_TRUE(logged);
    bool toasted = false;
    for (const auto& t : game.Find("ToastPanel")->Children())
        if (auto* tt = t->Get<eng::Text>("ToastText")) toasted = toasted || tt->GetText() == text;
    EXPECT_TRUE(toasted);

    // The kill's coins reached the store with the batch.
    const int money = s.mMoney;
    game.Restart();
    EXPECT_EQ(G::P->S.mMoney, money);
}
