// Heroes on the hero panel: loyalty up to the cap, unlock and re-roll, the choice of the fielded
// hero with its weapon rule, the colour tabs and hero gifts.
#include <gtest/gtest.h>

#include <string>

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

// White heroes: the first one (a sword), one with a blade; a green one; a red one.
const std::string kLiuBei = "LiuBei", kHuaXiong = "HuaXiong", kGuanPing = "GuanPing";

std::string Row(const std::string& key) {
    return "HeroPanel/" + G::HeroInfos.at(key).color + "ScrollView/Viewport/Content/" + key;
}

struct Heroes : ::testing::Test {
    Game game;
    void SetUp() override {
        game.StartAndLoad();
        R().ClearForced();
        ASSERT_EQ(game.Press("MenuPanel/Buttons/OtherButton"), "");
    }
    void TearDown() override { R().ClearForced(); }
    GameController& C() { return game.Controller(); }
    // Loyalty to the cap, one point at a time.
    void FillLoyalty(const std::string& key) {
        const int cap = G::T->colorInfos.at(G::HeroInfos.at(key).color).heroPoint;
        for (int k = G::D->GetHeroPoint(key); k < cap; ++k) C().GainHeroPoint(key);
    }
    // The forced value that picks the n-th code of the hero's property table.
    void ForceProperty(const std::string& key, int n) {
        const size_t size = G::T->colorInfos.at(G::HeroInfos.at(key).color).heroPInfos.size();
        R().ForceValue((static_cast<float>(n) + 0.5f) / static_cast<float>(size));
    }
    std::string NthProperty(const std::string& key, int n) {
        auto it = G::T->colorInfos.at(G::HeroInfos.at(key).color).heroPInfos.begin();
        std::advance(it, n);
        return it->first;
    }
};

}  // namespace

TEST_F(Heroes, TheBuildShowsEachHeroInItsColourList) {
    EXPECT_TRUE(game.Shown("HeroPanel/wScrollView"));
    EXPECT_FALSE(game.Active("HeroPanel/gScrollView"));
    EXPECT_EQ(game.Text("HeroPanel/CountText"), "1/120");
    const HeroInfo& liu = G::HeroInfos.at(kLiuBei);
    EXPECT_EQ(game.Text(Row(kLiuBei) + "/NameText"), "<color=#ffffffff>" + liu.name + "</color>");
    EXPECT_EQ(game.Text(Row(kLiuBei) + "/PointText"), "zhongcheng：0/10");
    EXPECT_EQ(game.Text(Row(kLiuBei) + "/PropertyText"),
              G::T->secondPInfos.at("cr").name + "+" +
                  IntToText(G::T->colorInfos.at("w").heroPInfos.at("cr")) + "%");
    EXPECT_TRUE(game.Active(Row(kLiuBei) + "/MarkText"));
    EXPECT_EQ(game.Text(Row(kLiuBei) + "/MarkText"), "yichuzhan");
    EXPECT_EQ(game.Text(Row(kHuaXiong) + "/PropertyText"), GameController::Red("weijiesuo"));
    EXPECT_FALSE(game.Find(Row(kHuaXiong))->Get<eng::Button>()->Interactable());
    EXPECT_EQ(game.Text(Row(kHuaXiong) + "/WeaponText").substr(0, 1), "[");
    EXPECT_NE(game.Text(Row(kHuaXiong) + "/SkillText"), "");
    // A red hero's second and third skills are grey below level 90.
    const HeroInfo& red = G::HeroInfos.at(C().redHeroIndexs[1]);
    const std::string skills = game.Text(Row(red.index) + "/SkillText");
    if (red.skill[1] != "n") {
        EXPECT_NE(skills.find(GameController::Gray(G::SkillInfos.At(red.skill[1]).name)), std::string::npos);
    }
    EXPECT_EQ(skills.find(GameController::Gray(G::SkillInfos.At(red.skill[0]).name)), std::string::npos);
    EXPECT_EQ(game.Find("HeroPanel/sScrollView/Viewport/Content")->ChildCount(),
              static_cast<int>(G::SkillInfos.size()));

    // A locked colour tab only toasts.
    ASSERT_EQ(game.Toggle("HeroPanel/ToggleGroup/GToggle", true), "");
    EXPECT_EQ(game.Toasts().back(), G::T->limitInfos.at(LIMIT::HeroG).toast);
    EXPECT_TRUE(game.Active("HeroPanel/wScrollView"));
    EXPECT_FALSE(game.Active("HeroPanel/gScrollView"));
}

TEST_F(Heroes, LoyaltyUnlocksRerollsAndCountsHeroes) {
    // At the cap the unlock button shows, with the colour's marker; more points stay at the cap.
    FillLoyalty(kHuaXiong);
    C().GainHeroPoint(kHuaXiong);
    EXPECT_EQ(G::D->GetHeroPoint(kHuaXiong), 10);
    EXPECT_EQ(game.Text(Row(kHuaXiong) + "/PointText"), "zhongcheng：10/10");
    EXPECT_TRUE(game.Active(Row(kHuaXiong) + "/Button"));
    EXPECT_TRUE(game.Active("HeroPanel/ToggleGroup/WToggle/MarkRed"));
    EXPECT_TRUE(game.Active("MenuPanel/Buttons/OtherButton/MarkRed"));

    ForceProperty(kHuaXiong, 1);
    ASSERT_EQ(game.Press(Row(kHuaXiong) + "/Button"), "");
    EXPECT_TRUE(G::D->IsHeroDone(kHuaXiong));
    EXPECT_EQ(G::D->GetHeroPoint(kHuaXiong), 0);
    EXPECT_EQ(G::D->GetHeroProperty(kHuaXiong), NthProperty(kHuaXiong, 1));
    EXPECT_EQ(G::P->S.mHeroCount, 2);
    EXPECT_EQ(G::P->S.mRedHeroCount, 0);
    EXPECT_EQ(game.Text("HeroPanel/CountText"), "2/120");
    EXPECT_EQ(game.Toasts().back(), "jiesuowujinag【" + G::HeroInfos.at(kHuaXiong).name + "】");
    EXPECT_FALSE(game.Active(Row(kHuaXiong) + "/Button"));
    EXPECT_TRUE(game.Find(Row(kHuaXiong))->Get<eng::Button>()->Interactable());
    EXPECT_FALSE(game.Active("HeroPanel/ToggleGroup/WToggle/MarkRed"));
    // Two heroes reach gift 1.
    EXPECT_TRUE(game.Active("HeroPanel/HeroGiftScrollView/Viewport/Content/1/Button"));
    EXPECT_FALSE(game.Active("HeroPanel/HeroGiftScrollView/Viewport/Content/2/Button"));
    EXPECT_TRUE(game.Active("HeroPanel/ToggleGroup/HeroGiftToggle/MarkRed"));

    // The re-roll of an unlocked hero may give the same property again.
    FillLoyalty(kHuaXiong);
    EXPECT_TRUE(game.Active(Row(kHuaXiong) + "/ResetButton"));
    ForceProperty(kHuaXiong, 1);
    ASSERT_EQ(game.Press(Row(kHuaXiong) + "/ResetButton"), "");
    EXPECT_EQ(G::D->GetHeroProperty(kHuaXiong), NthProperty(kHuaXiong, 1));
    EXPECT_EQ(G::P->S.mHeroReborn, 1);
    EXPECT_EQ(G::P->S.mHeroCount, 2);
    EXPECT_EQ(game.Toasts().back(), "shuxingshuaxing！");
    EXPECT_FALSE(game.Active(Row(kHuaXiong) + "/ResetButton"));
    // Below the cap the button does nothing.
    C().OnClickHeroResetButton(kHuaXiong);
    EXPECT_EQ(G::P->S.mHeroReborn, 1);

    // A red hero raises both counters.
    const std::string red = C().redHeroIndexs[1];
    FillLoyalty(red);
    C().OnClickHeroResetButton(red);
    EXPECT_EQ(G::P->S.mHeroCount, 3);
    EXPECT_EQ(G::P->S.mRedHeroCount, 1);

    // Unlocks saved themselves.
    game.Restart();
    EXPECT_TRUE(G::D->IsHeroDone(kHuaXiong));
    EXPECT_TRUE(G::D->IsHeroDone(red));
    EXPECT_EQ(G::P->S.mHeroCount, 3);
    EXPECT_EQ(game.Text("HeroPanel/CountText"), "3/120");
}

TEST_F(Heroes, ChoosingAHeroOfAnotherWeaponTypeTakesTheWeaponOff) {
    G::D->DoneHero(kHuaXiong);
    G::D->DoneHero(kGuanPing);
    G::D->SaveTables();
    game.Restart();
    ASSERT_EQ(game.Press("MenuPanel/Buttons/OtherButton"), "");
    ASSERT_TRUE(game.Find(Row(kHuaXiong))->Get<eng::Button>()->Interactable());
    auto& s = G::P->S;

    // No weapon worn: no toast, nothing taken off.
    const size_t toasts = game.Toasts().size();
    ASSERT_EQ(game.Press(Row(kHuaXiong)), "");
    EXPECT_EQ(G::P->S.mHero, kHuaXiong);
    EXPECT_EQ(game.Toasts().size(), toasts);
    EXPECT_TRUE(game.Active(Row(kHuaXiong) + "/MarkText"));
    EXPECT_FALSE(game.Active(Row(kLiuBei) + "/MarkText"));

    // A blade worn, then the sword hero chosen: the blade comes off with the toast.
    int blade = 0;
    for (const auto& [id, info] : G::ItemInfos)
        if (info.type == "w" && info.wType == "d" && info.level <= 1) blade = id;
    ASSERT_NE(blade, 0);
    C().PacketAddItem(C().CreateItem(blade, 1, 0, "n"));
    s.mWeapon = G::Items.rbegin()->first;
    C().UpdateProperty("Player");
    ASSERT_EQ(game.Press(Row(kLiuBei)), "");
    EXPECT_EQ(s.mWeapon, 0);
    EXPECT_EQ(s.mHero, kLiuBei);
    EXPECT_EQ(game.Toasts().back(), "qingzhuangbei" + G::T->wTypeInfos.at("j").name + "！");

    // A weapon that cannot come off (above the player's level) stays; the choice still holds.
    int high = 0;
    for (const auto& [id, info] : G::ItemInfos)
        if (info.type == "w" && info.wType == "j" && info.level > 1 && !high) high = id;
    ASSERT_NE(high, 0);
    C().PacketAddItem(C().CreateItem(high, 1, 0, "n"));
    s.mWeapon = G::Items.rbegin()->first;
    ASSERT_EQ(game.Press(Row(kHuaXiong)), "");
    EXPECT_EQ(s.mWeapon, G::Items.rbegin()->first);
    EXPECT_EQ(s.mHero, kHuaXiong);

    // A choice in the green list leaves the white list's mark until that tab is opened.
    s.mLevel = 20;
    ASSERT_EQ(game.Toggle("HeroPanel/ToggleGroup/GToggle", true), "");
    ASSERT_EQ(game.Press(Row(kGuanPing)), "");
    EXPECT_EQ(s.mHero, kGuanPing);
    EXPECT_TRUE(game.Active(Row(kHuaXiong) + "/MarkText"));
    ASSERT_EQ(game.Toggle("HeroPanel/ToggleGroup/WToggle", true), "");
    EXPECT_FALSE(game.Active(Row(kHuaXiong) + "/MarkText"));
    EXPECT_TRUE(game.Active(Row(kGuanPing) + "/MarkText"));
}

TEST_F(Heroes, GiftsNeedTheHeroCount) {
    const std::string gift = "HeroPanel/HeroGiftScrollView/Viewport/Content/1";
    ASSERT_EQ(game.Toggle("HeroPanel/ToggleGroup/HeroGiftToggle", true), "");
    EXPECT_TRUE(game.Shown("HeroPanel/HeroGiftScrollView"));
    EXPECT_EQ(game.Text(gift + "/AhPointText"), "jiesuo 2");
    EXPECT_FALSE(game.Active(gift + "/Button"));
    G::P->S.mHeroCount = 2;
    C().UpdateHeroGiftPanel();
    ASSERT_EQ(game.Press(gift + "/Button"), "");
    EXPECT_TRUE(G::D->IsHeroGiftDone(1));
    const HeroGiftInfo& g = G::T->heroGiftInfos.at(1);
    ASSERT_NE(C().PacketGetItem(g.itemId), nullptr);
    EXPECT_EQ(C().PacketGetItem(g.itemId)->mCount, g.count);
    game.Frame();
    EXPECT_EQ(game.Find(gift), nullptr);
    EXPECT_FALSE(game.Active("HeroPanel/ToggleGroup/HeroGiftToggle/MarkRed"));
}
