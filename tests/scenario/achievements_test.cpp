// Achievements, titles and achievement gifts through the achievement panel: reaching, claiming,
// the three title conditions and the gift claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/components.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

// Achievement ids of the table: the runs of three per counter.
constexpr int kMoney1M = 40, kMoney5M = 41, kMoney10M = 42;
constexpr int kKill500 = 79;
constexpr int kMount50 = 2;

// The list number has to fit the counter of the achievement: list 4 holds the coin rows, 6 the
// kills and 1 the mounts. A wrong pairing names a row that is not there.
std::string AhRowPath(int list, int id) {
    return "AhPanel/AhScrollView" + std::to_string(list) + "/Viewport/Content/" + IntToText(id);
}
std::string TitleRow(int id) { return "AhPanel/TitleScrollView/Viewport/Content/" + IntToText(id); }

// Each test starts from a freshly loaded game with the achievement panel open. The level is
// written before AhButton is pressed, because a new player is below the level that opens it.
struct Ah : ::testing::Test {
    Game game;
    void SetUp() override {
        game.StartAndLoad();
        ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
        G::P->S.mLevel = 20;  // the achievement button opens at 7
        ASSERT_EQ(game.Press("MainPanel/AhButton"), "");
    }
    GameController& C() { return game.Controller(); }
    // A title counts as open when its toggle can be used, whether or not it is the one worn.
    bool TitleOpen(int id) { return game.Find(TitleRow(id))->Get<eng::Toggle>()->Interactable(); }
};

}  // namespace

// The counter saturates instead of wrapping: 1999999999 still goes up by one, 2000000000 stays.
// The limit lies below the 32-bit maximum of 2147483647, so the addition itself cannot overflow.
TEST_F(Ah, CountersStopAtTwoThousandMillion) {
    auto& s = G::P->S;
    for (auto [before, after] : {std::pair{1999999998, 1999999999}, std::pair{1999999999, 2000000000},
                                 std::pair{2000000000, 2000000000}}) {
        s.mCrtCount = before;
        C().AddOneAndCheckAh(AH_TYPE::mCrtCount);
        EXPECT_EQ(s.mCrtCount, after);
    }
}

// Starting at 0 coins, one gain of 5000000 passes the goals of 1000000 and 5000000 but not
// 10000000. The toasts must follow in rising order, and the third row must show the new progress.
TEST_F(Ah, OneRaiseReachingTwoAnnouncesBothInOrderAndOpenRowsShowProgress) {
    const std::string row1 = AhRowPath(4, kMoney1M), row2 = AhRowPath(4, kMoney5M);
    EXPECT_EQ(game.Text(row1 + "/NameText"), "yongyoujinbi <color=#ff0000ff>0/1000000</color> ");
    EXPECT_FALSE(game.Active(row1 + "/DoneText"));
    EXPECT_FALSE(game.Active(row1 + "/Button"));

    C().GainMoney(5000000);
    const auto toasts = game.Toasts();
    // Stops the test here if too few toasts came, since the next line indexes from the end.
    ASSERT_GE(toasts.size(), 2u);
    EXPECT_EQ(toasts[toasts.size() - 2], "xinchenjiu【yongyoujinbi 1000000 】");
    EXPECT_EQ(toasts.back(), "xinchenjiu【yongyoujinbi 5000000 】");
    for (const std::string& row : {row1, row2}) {
        EXPECT_TRUE(game.Active(row + "/DoneText"));
        EXPECT_TRUE(game.Active(row + "/Button"));
    }
    EXPECT_EQ(game.Text(row1 + "/NameText"), "yongyoujinbi 1000000 ");
    EXPECT_EQ(game.Text(AhRowPath(4, kMoney10M) + "/NameText"),
              "yongyoujinbi <color=#ff0000ff>5000000/10000000</color> ");
    EXPECT_TRUE(game.Active("AhPanel/ToggleGroup/AhToggle4/MarkRed"));
    EXPECT_TRUE(game.Active("MainPanel/AhButton/MarkRed"));

    // Coins that fall again leave the reached achievements reached.
    C().SpendMoney(5000000);
    // The check runs again with the coins spent, so a reached state computed afresh from the
    // counter would show up here. Reached and claimed are separate flags; this one is reached but
    // not yet claimed.
    C().CheckAh(AH_TYPE::mMoney);
    EXPECT_EQ(G::D->IsAhDone(kMoney1M), true);
    EXPECT_FALSE(G::D->IsAhPointDone(kMoney1M));
}

// Both counters start one short of their goals, 499 and 49, so a single step reaches each. The
// claims then add 10 and 20 points, and the title tests build on that total.
TEST_F(Ah, ClaimsPayOncePointsUnlockTheTitleThatIsWorn) {
    auto& s = G::P->S;
    s.mKillEnemy = 499;
    s.mMountCount = 49;
    C().AddOneAndCheckAh(AH_TYPE::mKillEnemy);
    C().AddOneAndCheckAh(AH_TYPE::mMountCount);
    const int gold = s.mGold, vip = s.mVipLevel, vipExp = C().GetVipExp();

    ASSERT_EQ(game.Toggle("AhPanel/ToggleGroup/AhToggle6", true), "");
    ASSERT_EQ(game.Press(AhRowPath(6, kKill500) + "/Button"), "");
    EXPECT_EQ(s.mGold, gold + 10);
    EXPECT_EQ(s.mAhPoint, 10);
    // Diamonds from a claim leave the VIP level and its experience as they were.
    EXPECT_EQ(s.mVipLevel, vip);
    EXPECT_EQ(C().GetVipExp(), vipExp);
    EXPECT_EQ(game.Text("AhPanel/CountText"), "10");
    EXPECT_EQ(game.Toasts().back(), "zhuanshix10 chenjiudianshux10");
    EXPECT_FALSE(game.Active(AhRowPath(6, kKill500) + "/Button"));
    EXPECT_FALSE(game.Active("AhPanel/ToggleGroup/AhToggle6/MarkRed"));
    // A second claim of the same achievement does nothing.
    C().DoneAhPoint(kKill500);
    EXPECT_EQ(s.mGold, gold + 10);
    EXPECT_EQ(s.mAhPoint, 10);
    EXPECT_FALSE(TitleOpen(1));

    // The title of achievement 2 needs the claim, not only the reached state; the claim also
    // brings the points to 20, the first title's condition.
    EXPECT_TRUE(G::D->IsAhDone(kMount50));
    EXPECT_FALSE(TitleOpen(13));
    ASSERT_EQ(game.Toggle("AhPanel/ToggleGroup/AhToggle1", true), "");
    ASSERT_EQ(game.Press(AhRowPath(1, kMount50) + "/Button"), "");
    // 10 points from the kill claim and 20 from this one. Title 1 was still closed at 10, and
    // title 2 stays closed at 30.
    EXPECT_EQ(s.mAhPoint, 30);
    EXPECT_TRUE(TitleOpen(1));
    EXPECT_TRUE(TitleOpen(13));
    const auto toasts = game.Toasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "xinchenghao：xinbin"), toasts.end());
    EXPECT_TRUE(game.Active("AhPanel/ToggleGroup/TitleToggle/MarkRed"));
    EXPECT_FALSE(TitleOpen(2));

    // Choosing title 1 adds its life and attack; choosing another replaces it.
    ASSERT_EQ(game.Toggle("AhPanel/ToggleGroup/TitleToggle", true), "");
    EXPECT_FALSE(game.Active("AhPanel/ToggleGroup/TitleToggle/MarkRed"));
    EXPECT_TRUE(game.Shown(TitleRow(1)));
    // Recomputes the totals first, so the differences below come from the title alone.
    C().UpdateProperty("Player");
    const int life = G::P->mLife, atk = G::P->mAtk;
    ASSERT_EQ(game.Toggle(TitleRow(1), true), "");
    EXPECT_EQ(s.mTitle, 1);
    EXPECT_EQ(G::P->mLife, life + 50);
    EXPECT_EQ(G::P->mAtk, atk + 50);
    EXPECT_EQ(game.Text("MenuPanel/Property/TitleText"), "<color=#ffffffff>xinbin</color>");
    ASSERT_EQ(game.Toggle(TitleRow(13), true), "");
    EXPECT_EQ(s.mTitle, 13);
    // Back to the value before title 1: its 50 life is gone, and title 13 adds none.
    EXPECT_EQ(G::P->mLife, life);
    EXPECT_FALSE(game.Find(TitleRow(1))->Get<eng::Toggle>()->IsOn());

    // After a restart (saved by the full save) the titles open silently and the worn one is on.
    G::D->SaveTables();
    game.Restart();
    EXPECT_EQ(G::P->S.mTitle, 13);
    EXPECT_TRUE(TitleOpen(1));
    EXPECT_TRUE(game.Find(TitleRow(13))->Get<eng::Toggle>()->IsOn());
    EXPECT_FALSE(game.Active("AhPanel/ToggleGroup/TitleToggle/MarkRed"));
    // Titles that were open before the restart must not be announced as new while loading opens
    // them again.
    for (const auto& t : game.Toasts()) EXPECT_EQ(t.find("xinchenghao"), std::string::npos) << t;
    EXPECT_EQ(game.Text("MenuPanel/Property/TitleText"), "<color=#ffa500ff>xinshoulieren</color>");
    EXPECT_FALSE(game.Active(AhRowPath(6, kKill500) + "/Button"));
    EXPECT_TRUE(game.Active(AhRowPath(6, kKill500) + "/DoneText"));
}

// The counter is written straight into the save without a check, so achievement 82 is first found
// reached during the load. Unlike the already opened titles, it is then announced and can be
// claimed.
TEST_F(Ah, AchievementsReachedByLoadingAreAnnounced) {
    G::P->S.mKillBoss = 100;
    G::D->SaveTables();
    game.Restart();
    EXPECT_TRUE(G::D->IsAhDone(82));
    const auto toasts = game.Toasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "xinchenjiu【xiaomie 100 geguankaboss】"),
              toasts.end());
    EXPECT_TRUE(game.Active(AhRowPath(6, 82) + "/Button"));
}

TEST_F(Ah, GiftsWaitForPointsAndAFreeBagRow) {
    const std::string gift = "AhPanel/AhGiftScrollView/Viewport/Content/1";
    EXPECT_EQ(game.Text(gift + "/AhPointText"), "chenjiudianshudadao500");
    EXPECT_EQ(game.Find(gift)->ChildCount(), 3);  // text, button, the item widget
    EXPECT_FALSE(game.Active(gift + "/Button"));

    // The button shows from the gift's points on.
    auto& s = G::P->S;
    s.mAhPoint = 499;
    // The points are set directly, so the panel has to be refreshed by hand before its button can
    // change. 499 and 500 are the two sides of the gift's limit.
    C().UpdateAhGiftPanel();
    EXPECT_FALSE(game.Active(gift + "/Button"));
    s.mAhPoint = 500;
    C().UpdateAhGiftPanel();
    ASSERT_TRUE(game.Active(gift + "/Button"));
    EXPECT_TRUE(game.Active("AhPanel/ToggleGroup/AhGiftToggle/MarkRed"));

    // A full bag refuses and leaves the gift open.
    for (int i = C().PacketEquipmentRows(); i < 300; ++i) C().PacketAddItem(C().CreateItem(101, 1, 0, "n"));
    // Confirms that the bag holds exactly 300 equipment rows, so the refusal below comes from a
    // full bag.
    ASSERT_EQ(C().PacketEquipmentRows(), 300);
    ASSERT_EQ(game.Toggle("AhPanel/ToggleGroup/AhGiftToggle", true), "");
    ASSERT_EQ(game.Press(gift + "/Button"), "");
    EXPECT_EQ(game.Toasts().back(), "beibaoyimanwufa");
    EXPECT_FALSE(G::D->IsAhGiftDone(1));

    // Removing the item with the highest id frees one row. The gift then fills it: 299 + 1 = 300.
    C().PacketReduceItem(101, 1, G::Items.rbegin()->first);
    game.Frame();
    ASSERT_EQ(game.Press(gift + "/Button"), "");
    EXPECT_TRUE(G::D->IsAhGiftDone(1));
    EXPECT_EQ(C().PacketEquipmentRows(), 300);
    // The claimed gift's row is looked up only after another frame, by which time it must have
    // left the scene.
    game.Frame();
    EXPECT_EQ(game.Find(gift), nullptr);
    EXPECT_FALSE(game.Active("AhPanel/ToggleGroup/AhGiftToggle/MarkRed"));
}
