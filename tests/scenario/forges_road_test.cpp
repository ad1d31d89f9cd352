// The forges' main road as a player plays it: chests and gold bags from the prop popup, the
// smithy from the town, quality re-roll, enchant, stars and treasure enhance on owned items,
// then a restart that keeps every result.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "tests/scenario/forges_fixture.h"

using namespace forgetest;

namespace {

struct ForgeRoad : ForgeGame {
    void SetUp() override {
        ForgeGame::SetUp();
        ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    }
    // What the popups' forge buttons do before the panel's refresh.
    void OpenPop(const char* panel) {
        game.Find("PopHideButton")->SetActive(false);
        game.Find("EDetailPanel")->SetActive(false);
        game.Find("BgButton")->SetActive(true);
        game.Find(panel)->SetActive(true);
    }
};

}  // namespace

TEST_F(ForgeRoad, ChestsBagsSmithyAndEveryForgeKeepTheirResultsAfterARestart) {
    // ---- chests: one, then ten ----
    auto chests = Give(ITEMID::Chest3, 11);
    Select(chests);
    const int chestCount = S().mChest;
    const size_t toasts = ToastTexts(game).size();
    game.Find("PDetailPanel")->SetActive(true);
    C().OnClickUseButton(1);
    EXPECT_FALSE(game.Active("PDetailPanel"));
    EXPECT_EQ(Owned(ITEMID::Chest3), 10);
    EXPECT_EQ(ToastTexts(game).size(), toasts + 1);  // the one item is shown
    C().OnClickUseButton(10);
    EXPECT_EQ(Owned(ITEMID::Chest3), 0);
    EXPECT_EQ(S().mChest, chestCount + 11);

    // ---- gold bags ----
    Have(ITEMID::GoldBag, 50);
    auto bags = C().PacketGetItem(ITEMID::GoldBag);
    Select(bags);
    const int gold = S().mGold;
    C().OnClickUseButton(50);
    EXPECT_EQ(Owned(ITEMID::GoldBag), 0);
    EXPECT_GT(S().mGold, gold);
    EXPECT_EQ((S().mGold - gold) % 50, 0);

    // ---- the smithy: a blue sword of level 40 at the default price ----
    S().mLevel = 40;
    C().GainExp(0);  // the level-up's refresh adds the new recipes
    EXPECT_TRUE(game.Active("MainPanel/SmithyButton/MarkRed"));
    ASSERT_EQ(game.Press("MainPanel/SmithyButton"), "");
    EXPECT_TRUE(game.Shown("SmithyPanel"));
    EXPECT_FALSE(game.Active("MainPanel/SmithyButton/MarkRed"));
    const std::string row = "SmithyPanel/EquipmentScrollView/Viewport/Content/279";
    EXPECT_EQ(game.Text(row + "/LevelText"), "Lv40");
    S().mMoney = 100000;
    Have(ITEMID::EnhanceStone1, 40);
    Have(46, 5);
    ASSERT_EQ(game.Toggle(row, true), "");
    EXPECT_TRUE(game.Shown("SmithyPanel/DetailPanel"));
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/MoneyText"), "48000");
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/CountText0"), C().Green("40") + "/40");
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/CountText1"), C().Green("5") + "/5");
    EXPECT_FALSE(game.Active("SmithyPanel/DetailPanel/CountText2"));
    ASSERT_EQ(game.Press("SmithyPanel/DetailPanel/MakeButton"), "");
    EXPECT_EQ(S().mMoney, 100000 - 48000);
    EXPECT_EQ(Owned(ITEMID::EnhanceStone1), 0);
    EXPECT_EQ(Owned(279), 1);
    EXPECT_EQ(ToastTexts(game).back(),
              "dazaoyijian[Lv40" + G::ItemInfos.at(279).name + "]");
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/CountText0"), C().Red("0") + "/40");

    // ---- quality re-roll of the made sword, worn ----
    std::shared_ptr<Item> sword;
    for (const auto& [id, item] : G::Items)
        if (item->mItemId == 279) sword = item;
    ASSERT_TRUE(sword);
    S().mWeapon = sword->mId;
    C().UpdateProperty(TARGET::Player);
    Select(sword);
    OpenPop("QualityPanel");
    C().UpdateQualityPanel();
    EXPECT_EQ(game.Text("QualityPanel/Level2Text"), "Lv40");
    // Level 40, blue: 6000 coins and 24 stones.
    S().mMoney = 6000;
    Have(ITEMID::MagicStone, 24);
    C().UpdateQualityPanel();
    EXPECT_EQ(game.Text("QualityPanel/MoneyCountText"), C().Green("6000") + "/6000");
    EXPECT_EQ(game.Text("QualityPanel/StuffCountText"), C().Green("24") + "/24");
    const int maxExt = C().MaxQualityExt(*sword);
    sword->mQualityExt = 0;
    C().UpdateProperty(TARGET::Player);
    const int atkBefore = G::P->mAtk;
    R().ForceValue(1.0f);  // u
    R().ForceValue(0.9f);  // factor 1.0
    ASSERT_EQ(game.Press("QualityPanel/QualityButton"), "");
    EXPECT_EQ(sword->mQualityExt, maxExt);
    // The totals already hold the new bonus.
    const int atkAfter = G::P->mAtk;
    EXPECT_GT(atkAfter, atkBefore);
    C().UpdateProperty(TARGET::Player);
    EXPECT_EQ(G::P->mAtk, atkAfter);
    EXPECT_EQ(S().mMoney, 0);
    EXPECT_EQ(Owned(ITEMID::MagicStone), 0);
    EXPECT_EQ(game.Text("QualityPanel/MoneyCountText"), C().Red("0") + "/6000");

    // ---- enchant for coins, then for diamonds ----
    OpenPop("EnchantPanel");
    C().UpdateEnchantPanel();
    EXPECT_EQ(game.Text("EnchantPanel/PopertyText"), "无");
    EXPECT_EQ(game.Text("EnchantPanel/EnchantTypeText"), "");
    S().mMoney = 3 * 40 * 40 * 10;
    C().UpdateEnchantPanel();
    EXPECT_EQ(game.Text("EnchantPanel/MoneyEnchantButton/Text"), C().Green("48000"));
    R().ForceValue(0.0f);  // "a"
    R().ForceRange(5);     // S
    ASSERT_EQ(game.Press("EnchantPanel/MoneyEnchantButton"), "");
    EXPECT_EQ(sword->mEnchantType, "a");
    EXPECT_EQ(sword->mEnchantLevel, 5);
    EXPECT_EQ(S().mMoney, 0);
    EXPECT_EQ(game.Text("EnchantPanel/PopertyText"),
              G::T->mainPInfos.at("a").name + "+" + IntToText(C().GetEnchantValue(*sword)));
    S().mGold = 48;  // ceil(3 x 0.01 x 40 x 40)
    const int sss = S().mEnchantSSS;
    R().ForceValue(0.99f);  // "w"
    R().ForceRange(7);      // SSS
    ASSERT_EQ(game.Press("EnchantPanel/GoldEnchantButton"), "");
    EXPECT_EQ(sword->mEnchantType, "w");
    EXPECT_EQ(sword->mEnchantLevel, 7);
    EXPECT_EQ(S().mGold, 0);
    EXPECT_EQ(S().mEnchantSSS, sss + 1);
    EXPECT_EQ(game.Text("EnchantPanel/EnchantTypeText"), G::T->enchantLInfos.at(7).colorStr);

    // ---- stars on a red helmet of star level 1 ----
    auto helmet = Give(400, 1, 1, "b");
    ASSERT_EQ(helmet->mStar2, "n");
    Select(helmet);
    OpenPop("StarPanel");
    C().UpdateStarPanel();
    EXPECT_EQ(game.Text("StarPanel/StarButton/Text"), "ShenXin");
    EXPECT_EQ(game.Text("StarPanel/PropertyText"), "");
    // Level 50: n = 10.
    S().mGold = 100;
    for (auto [id, count] : {std::pair{52, 10}, {65, 40}, {33, 30}, {31, 130}, {51, 60}}) Have(id, count);
    C().UpdateStarPanel();
    EXPECT_EQ(game.Text("StarPanel/ScrollView/Viewport/Content/31/CountText"), C().Green("130") + "/130");
    const std::set<std::string> before{helmet->mStar1, helmet->mStar2, helmet->mStar3,
                                       helmet->mStar4, helmet->mStar5};
    C().OnClickStarButton();
    EXPECT_NE(helmet->mStar2, "n");
    EXPECT_EQ(before.count(helmet->mStar2), 0u);
    EXPECT_EQ(game.Text("StarPanel/StarButton/Text"), "XiXin");
    EXPECT_TRUE(game.Active("StarPanel/mStar2"));
    EXPECT_EQ(S().mGold, 0);
    for (int id : {52, 65, 33, 31, 51}) EXPECT_EQ(Owned(id), 0) << id;

    // ---- treasure enhance of a red treasure from 0 to 5 ----
    auto treasure = Give(151);
    Select(treasure);
    game.Find("TDetailPanel")->SetActive(false);
    game.Find("BgButton")->SetActive(true);
    game.Find("TreasureEnhancePanel")->SetActive(true);
    C().UpdateTreasureEnhancePanel();
    const std::string name = G::ItemInfos.at(151).name;
    EXPECT_EQ(game.Text("TreasureEnhancePanel/NameText1"), G::T->colorInfos.at("r").colorStr + name + "+0</color>");
    EXPECT_EQ(game.Text("TreasureEnhancePanel/NameText2"), G::T->colorInfos.at("r").colorStr + name + "+1</color>");
    S().mMoney = 120000 + 240000 + 480000 + 960000 + 1920000;
    for (int id : C().treasureStuffItemIds) {
        int n = 0;
        for (int t = 1; t <= 5; ++t) n += C().GetTreasureEnhanceStuff(G::ItemInfos.at(151), id, t);
        Have(id, n);
    }
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(game.Press("TreasureEnhancePanel/Button"), "");
        EXPECT_EQ(treasure->mEnhance, step);
        EXPECT_EQ(game.Active("TreasureEnhancePanel"), step < 5);
    }
    EXPECT_FALSE(game.Active("BgButton"));
    EXPECT_EQ(S().mMoney, 0);
    for (int id : C().treasureStuffItemIds) EXPECT_EQ(Owned(id), 0) << id;

    // ---- everything is still there after a restart ----
    const int swordId = sword->mId, helmetId = helmet->mId, treasureId = treasure->mId;
    const int ext = sword->mQualityExt;
    const std::string star2 = helmet->mStar2;
    const int chests2 = S().mChest, diamonds = S().mGold;
    // Treasure enhance leaves its level to the next full save: the main tab's.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    game.Restart();
    EXPECT_EQ(G::P->S.mChest, chests2);
    EXPECT_EQ(G::P->S.mGold, diamonds);
    EXPECT_EQ(G::Items.at(swordId)->mItemId, 279);
    EXPECT_EQ(G::Items.at(swordId)->mQualityExt, ext);
    EXPECT_EQ(G::Items.at(swordId)->mEnchantType, "w");
    EXPECT_EQ(G::Items.at(swordId)->mEnchantLevel, 7);
    EXPECT_EQ(G::Items.at(helmetId)->mStar2, star2);
    EXPECT_EQ(G::Items.at(treasureId)->mEnhance, 5);
}
