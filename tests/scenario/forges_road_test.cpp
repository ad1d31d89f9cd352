// The forges' main road as a player plays it: chests and gold bags from the bag's prop popup,
// the smithy from the town, then quality re-roll, enchant, stars and treasure enhance from the
// worn items' popups, and a restart that keeps every result.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "tests/scenario/forges_fixture.h"

using namespace forgetest;

namespace {

const std::string kProps = "PacketPanel/PropScrollView/Viewport/Content/";

struct ForgeRoad : ForgeGame {
    void SetUp() override {
        ForgeGame::SetUp();
        ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    }
    // A click on a prop's bag row (on the props tab), which opens its popup.
    void ClickProp(int itemId) {
        ASSERT_EQ(game.Press("MenuPanel/Buttons/PacketButton"), "");
        ASSERT_EQ(game.Toggle("PacketPanel/PacketToggleGroup/PropToggle", true), "");
        ASSERT_EQ(game.Toggle(kProps + IntToText(C().PacketGetItem(itemId)->mId), true), "");
        ASSERT_TRUE(game.Shown("PDetailPanel"));
    }
    // A click on a worn item's slot of the role panel, which opens its popup every time.
    void ClickSlot(const std::string& letter) {
        ASSERT_EQ(game.Press("MenuPanel/Buttons/RoleButton"), "");
        const std::string path = "RolePanel/" + letter + "/EquipToggle";
        ASSERT_EQ(game.Toggle(path, !game.Find(path)->Get<eng::Toggle>()->IsOn()), "");
    }
    void Wear(const std::shared_ptr<Item>& item, int CharacterSave::*slot) {
        S().*slot = item->mId;
        C().UpdateProperty(TARGET::Player);
        C().UpdateRolePanel();
    }
};

}  // namespace

TEST_F(ForgeRoad, ChestsBagsSmithyAndEveryForgeKeepTheirResultsAfterARestart) {
    // ---- gold bags, then chests: one, and ten ----
    Have(ITEMID::GoldBag, 50);
    Have(ITEMID::Chest3, 11);
    Have(ITEMID::EnhanceStone1, 1);
    ClickProp(ITEMID::GoldBag);
    const int gold = S().mGold;
    ASSERT_EQ(game.Press("PDetailPanel/Buttons/UseButton3"), "");
    EXPECT_FALSE(game.Active("PDetailPanel"));
    EXPECT_EQ(Owned(ITEMID::GoldBag), 0);
    EXPECT_GT(S().mGold, gold);
    EXPECT_EQ((S().mGold - gold) % 50, 0);
    const int chestCount = S().mChest;
    ClickProp(ITEMID::Chest3);
    const size_t toasts = ToastTexts(game).size();
    ASSERT_EQ(game.Press("PDetailPanel/Buttons/UseButton"), "");
    EXPECT_EQ(Owned(ITEMID::Chest3), 10);
    EXPECT_GE(ToastTexts(game).size(), toasts + 1);  // the one item is shown
    ClickProp(ITEMID::EnhanceStone1);  // another row, so the chests' row can be clicked again
    ClickProp(ITEMID::Chest3);
    ASSERT_EQ(game.Press("PDetailPanel/Buttons/UseButton2"), "");
    EXPECT_EQ(Owned(ITEMID::Chest3), 0);
    EXPECT_EQ(S().mChest, chestCount + 11);

    // ---- the smithy: a blue sword of level 40 at the default price ----
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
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
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/NameText"), C().GetNamStr());
    EXPECT_NE(game.Text("SmithyPanel/DetailPanel/BasePropertyText"), "");
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/MoneyText"), "48000");
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/CountText0"), C().Green("40") + "/40");
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/CountText1"), C().Green("5") + "/5");
    EXPECT_FALSE(game.Active("SmithyPanel/DetailPanel/CountText2"));
    ASSERT_EQ(game.Press("SmithyPanel/DetailPanel/MakeButton"), "");
    EXPECT_EQ(S().mMoney, 100000 - 48000);
    EXPECT_EQ(Owned(ITEMID::EnhanceStone1), 0);
    EXPECT_EQ(Owned(279), 1);
    EXPECT_EQ(LastToast(game), "dazaoyijian[Lv40" + G::ItemInfos.at(279).name + "]");
    EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/CountText0"), C().Red("0") + "/40");

    // ---- quality re-roll of the made sword, worn ----
    std::shared_ptr<Item> sword;
    for (const auto& [id, item] : G::Items)
        if (item->mItemId == 279) sword = item;
    ASSERT_TRUE(sword);
    sword->mQualityExt = 0;
    Wear(sword, &CharacterSave::mWeapon);
    const int atkBefore = G::P->mAtk;
    // Level 40, blue: 6000 coins and 24 stones.
    S().mMoney = 6000;
    Have(ITEMID::MagicStone, 24);
    ClickSlot("w");
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/QualityButton"), "");
    EXPECT_TRUE(game.Shown("QualityPanel"));
    EXPECT_EQ(game.Text("QualityPanel/Level2Text"), "Lv40");
    EXPECT_EQ(game.Text("QualityPanel/NameText"), C().GetNamStr());
    EXPECT_EQ(game.Text("QualityPanel/MoneyCountText"), C().Green("6000") + "/6000");
    EXPECT_EQ(game.Text("QualityPanel/StuffCountText"), C().Green("24") + "/24");
    const int maxExt = C().MaxQualityExt(*sword);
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
    ASSERT_EQ(game.Press("BgButton"), "");
    EXPECT_FALSE(game.Active("QualityPanel"));

    // ---- enchant for coins, then for diamonds ----
    S().mMoney = 3 * 40 * 40 * 10;
    ClickSlot("w");
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EnchantButton"), "");
    EXPECT_EQ(game.Text("EnchantPanel/PopertyText"), "无");
    EXPECT_EQ(game.Text("EnchantPanel/EnchantTypeText"), "");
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
    ASSERT_EQ(game.Press("BgButton"), "");

    // ---- stars on a red helmet of star level 1, worn ----
    auto helmet = Give(400, 1, 1, "b");
    ASSERT_EQ(helmet->mStar2, "n");
    Wear(helmet, &CharacterSave::mHelmet);
    // Level 50: n = 10.
    S().mGold = 100;
    for (auto [id, count] : {std::pair{52, 10}, {65, 40}, {33, 30}, {31, 130}, {51, 60}}) Have(id, count);
    ClickSlot("h");
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/ArtifactButton"), "");
    EXPECT_TRUE(game.Shown("StarPanel"));
    EXPECT_EQ(game.Text("StarPanel/StarButton/Text"), "ShenXin");
    EXPECT_EQ(game.Text("StarPanel/PropertyText"), "");
    EXPECT_EQ(game.Text("StarPanel/GoldText"), C().Green("100"));
    EXPECT_EQ(game.Text("StarPanel/ScrollView/Viewport/Content/31/CountText"), C().Green("130") + "/130");
    const std::set<std::string> before{helmet->mStar1, helmet->mStar2, helmet->mStar3,
                                       helmet->mStar4, helmet->mStar5};
    ASSERT_EQ(game.Press("StarPanel/StarButton"), "");
    EXPECT_NE(helmet->mStar2, "n");
    EXPECT_EQ(before.count(helmet->mStar2), 0u);
    EXPECT_EQ(game.Text("StarPanel/StarButton/Text"), "XiXin");
    EXPECT_NE(game.Text("StarPanel/PropertyText"), "");
    EXPECT_TRUE(game.Active("StarPanel/mStar2"));
    EXPECT_EQ(S().mGold, 0);
    for (int id : {52, 65, 33, 31, 51}) EXPECT_EQ(Owned(id), 0) << id;
    ASSERT_EQ(game.Press("BgButton"), "");

    // ---- treasure enhance of a worn red treasure from 0 to 5 ----
    auto treasure = Give(151);
    Wear(treasure, &CharacterSave::mTreasure);
    S().mMoney = 120000 + 240000 + 480000 + 960000 + 1920000;
    for (int id : C().treasureStuffItemIds) {
        int n = 0;
        for (int t = 1; t <= 5; ++t) n += C().GetTreasureEnhanceStuff(G::ItemInfos.at(151), id, t);
        Have(id, n);
    }
    ClickSlot("t");
    ASSERT_EQ(game.Press("TDetailPanel/Buttons/LevelButton"), "");
    EXPECT_TRUE(game.Shown("TreasureEnhancePanel"));
    const std::string name = G::T->colorInfos.at("r").colorStr + G::ItemInfos.at(151).name;
    EXPECT_EQ(game.Text("TreasureEnhancePanel/NameText1"), name + "+0</color>");
    EXPECT_EQ(game.Text("TreasureEnhancePanel/NameText2"), name + "+1</color>");
    EXPECT_EQ(game.Text("TreasureEnhancePanel/MoneyText"), C().Green("120000"));
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(game.Press("TreasureEnhancePanel/Button"), "");
        EXPECT_EQ(treasure->mEnhance, step);
        EXPECT_EQ(game.Active("TreasureEnhancePanel"), step < 5);
    }
    EXPECT_FALSE(game.Active("BgButton"));
    EXPECT_EQ(S().mMoney, 0);
    for (int id : C().treasureStuffItemIds) EXPECT_EQ(Owned(id), 0) << id;
    // The popup no longer opens it.
    ClickSlot("t");
    ASSERT_EQ(game.Press("TDetailPanel/Buttons/LevelButton"), "");
    EXPECT_EQ(LastToast(game), "yijindadaozuigaoqianghua");
    EXPECT_FALSE(game.Active("TreasureEnhancePanel"));

    // ---- everything is still there after a restart ----
    const int swordId = sword->mId, helmetId = helmet->mId, treasureId = treasure->mId;
    const int ext = sword->mQualityExt;
    const std::string star2 = helmet->mStar2;
    const int chests = S().mChest, diamonds = S().mGold;
    // Treasure enhance leaves its level to the next full save: the main tab's.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    game.Restart();
    EXPECT_EQ(G::P->S.mChest, chests);
    EXPECT_EQ(G::P->S.mGold, diamonds);
    EXPECT_EQ(G::Items.at(swordId)->mItemId, 279);
    EXPECT_EQ(G::Items.at(swordId)->mQualityExt, ext);
    EXPECT_EQ(G::Items.at(swordId)->mEnchantType, "w");
    EXPECT_EQ(G::Items.at(swordId)->mEnchantLevel, 7);
    EXPECT_EQ(G::Items.at(helmetId)->mStar2, star2);
    EXPECT_EQ(G::Items.at(treasureId)->mEnhance, 5);
}
