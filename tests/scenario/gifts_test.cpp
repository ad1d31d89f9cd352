// The shop, the hidden merchant, level and recharge gifts and the collection played through
// their panels: purchases, refills, claims, refusals and what a restart keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
#include "tests/scenario/fake_server.h"
#include "tests/support/game_fixture.h"

using gametest::FakeServer;
using gametest::Game;

namespace {

const std::string kProp = "ShopPanel/PropScrollView/Viewport/Content/";
const std::string kHide = "ShopPanel/HideScrollView/Viewport/Content/";
const std::string kRechargeGift = "ShopPanel/GiftScrollView/Viewport/Content/";
const std::string kLevelGift = "LevelGiftPanel/ScrollView/Viewport/Content/";
const std::string kWeapons = "ManualPanel/WeaponScrollView/Viewport/Content/";
const std::string kManualGift = "ManualPanel/GiftScrollView/Viewport/Content/";
const std::string kMessage = "MessagePanel/ScrollView/Viewport/Text";
const std::string kRechargeTab = "ShopPanel/ToggleGroup/RechargeToggle";

// Item 231 of the item table: a white sword.
constexpr int kWhiteSword = 231;

// How many of an item the bag holds (all its stacks and pieces).
int BagCount(int itemId) {
    // The sum runs over mCount and not over entries, so a stack of 100 counts as 100. It compares
    // the item-table id held in each piece, because the map's own key is a different number.
    int n = 0;
    for (const auto& [id, item] : G::Items)
        if (item->mItemId == itemId) n += item->mCount;
    return n;
}

// Fills the bag's equipment rows up to its limit.
void FillBag(GameController& c) {
    while (c.PacketEquipmentRows() < G::COMMON->PacketLimit) c.PacketAddItem(c.CreateItem(kWhiteSword + 1, 1, 0, "n"));
}

// Fixture for the panel tests. It loads a game, raises the level to 50 in memory and opens the
// main panel. Whatever the loading built still reflects the old level, so tests that depend on the
// level call the matching update method or restart.
struct Gifts : ::testing::Test {
    Game game;
    void SetUp() override {
        game.StartAndLoad();
        G::P->S.mLevel = 50;  // the shop and the collection are open
        ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    }
    GameController& C() { return game.Controller(); }
    // ASSERT_EQ leaves only this helper when it fails, not the calling test, so the test goes on
    // and its later checks may fail as well.
    void OpenShop() { ASSERT_EQ(game.Press("MainPanel/ShopButton"), ""); }
    // Five forced draws of the hidden merchant's candidates (index 0 is shop row 101).
    void Refill(std::initializer_list<int> draws, bool expected) {
        // Draw d stands for shop row 101 + d, so 36 means row 137. The draws are queued before the
        // update and any left over are cleared, so they cannot reach a later draw. The closing
        // frame lets removed rows disappear before the test counts them.
        for (int d : draws) eng::Random::Instance().ForceRange(d);
        EXPECT_EQ(C().UpdateHideShopPanel(), expected);
        eng::Random::Instance().ClearForced();
        game.Frame();
    }
};

}  // namespace

TEST_F(Gifts, NormalOfferBoughtWhileDiamondsLastStaysSelected) {
    auto& s = G::P->S;
    // At 10 diamonds each, 25 pay for two purchases and leave 5. The third press is refused, and
    // both the diamonds and the purchase counter keep their values.
    s.mGold = 25;
    OpenShop();
    EXPECT_TRUE(game.Active("ShopPanel/PropScrollView"));
    EXPECT_EQ(game.Text(kProp + "1/CountText"), "100");
    ASSERT_EQ(game.Toggle(kProp + "1", true), "");
    EXPECT_TRUE(game.Active("ShopPanel/DetailPanel"));
    EXPECT_EQ(game.Text("ShopPanel/DetailPanel/GoldText"), "10");
    const int stones = BagCount(29);
    for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(game.Press("ShopPanel/DetailPanel/BuyButton"), "");
        EXPECT_EQ(s.mGold, 25 - 10 * k);
        EXPECT_EQ(s.mShopCount, k);
        // One purchase delivers the whole amount shown on the row, 100 of item 29, so the count
        // grows by 100 with each press while the detail stays open for the next one.
        EXPECT_EQ(BagCount(29), stones + 100 * k);
        EXPECT_TRUE(game.Active("ShopPanel/DetailPanel"));
    }
    ASSERT_EQ(game.Press("ShopPanel/DetailPanel/BuyButton"), "");
    EXPECT_EQ(game.Toasts().back(), "zhuanshibuzu");
    EXPECT_EQ(s.mGold, 5);
    EXPECT_EQ(s.mShopCount, 2);

    // A tab change closes the detail.
    ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/VipToggle", true), "");
    EXPECT_FALSE(game.Active("ShopPanel/DetailPanel"));
    EXPECT_TRUE(game.Active("ShopPanel/VipScrollView"));
    EXPECT_FALSE(game.Active("ShopPanel/PropScrollView"));
}

TEST_F(Gifts, EquipmentOfferWithAFullBagIsRefusedBeforePaying) {
    auto& s = G::P->S;
    // A thousand diamonds are plenty for the 100 the offer costs, so the full bag is the only
    // reason left for the refusal.
    s.mGold = 1000;
    OpenShop();
    FillBag(C());
    Refill({36, 36, 36, 36, 36}, true);  // shop row 137: a treasure
    ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/HideToggle", true), "");
    ASSERT_EQ(game.Toggle(kHide + "137", true), "");
    ASSERT_EQ(game.Press("ShopPanel/DetailPanel/BuyButton"), "");
    EXPECT_EQ(game.Toasts().back(), "beibaoyimanwufa");
    EXPECT_EQ(s.mGold, 1000);
    EXPECT_EQ(s.mShopCount, 0);
    // A refused purchase must leave the offer in the list, since a hidden offer is removed once it
    // is bought.
    EXPECT_NE(game.Find(kHide + "137"), nullptr);
}

TEST_F(Gifts, AnEquipmentOfferNamesItselfAfterAPropWasShown) {
    OpenShop();
    // A prop is shown first so that the detail text holds something. The equipment offer opened
    // afterwards has to clear that text, or the prop's description would stand under the
    // treasure's name.
    ASSERT_EQ(game.Toggle(kProp + "1", true), "");
    EXPECT_NE(game.Text("ShopPanel/DetailPanel/PropDetailText"), "");
    Refill({36, 36, 36, 36, 36}, true);  // shop row 137: a treasure, 100 diamonds
    ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/HideToggle", true), "");
    ASSERT_EQ(game.Toggle(kHide + "137", true), "");
    // The shop row holds only an item id, so name and colour are looked up in the item table. The
    // test thus follows the table and not a fixed text.
    const ItemInfo& treasure = G::ItemInfos.at(G::ShopInfos.at(137).itemId);
    EXPECT_EQ(game.Text("ShopPanel/DetailPanel/NameText"),
              G::T->colorInfos.at(treasure.color).colorStr + treasure.name + "</color>");
    EXPECT_EQ(game.Text("ShopPanel/DetailPanel/PropDetailText"), "");
    EXPECT_EQ(game.Text("ShopPanel/DetailPanel/GoldText"), "100");
}

TEST_F(Gifts, HiddenMerchantRefillsWithNewIdsOnlyAndSellsEachOfferOnce) {
    auto& s = G::P->S;
    s.mGold = 1000;
    OpenShop();
    // A lambda counts the rows afresh at each call, so the checks see the list as it stands after
    // the latest refill.
    auto rows = [&] { return game.Find("ShopPanel/HideScrollView/Viewport/Content")->ChildCount(); };
    EXPECT_EQ(rows(), 0);

    // The same new id drawn five times is offered once; the tab's marker shows.
    Refill({0, 0, 0, 0, 0}, true);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(game.Text(kHide + "101/CountText"), "20");
    EXPECT_TRUE(game.Active("ShopPanel/ToggleGroup/HideToggle/MarkRed"));
    ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/HideToggle", true), "");
    // Opening the tab clears its marker, so the marker tells the player of stock not yet looked
    // at.
    EXPECT_FALSE(game.Active("ShopPanel/ToggleGroup/HideToggle/MarkRed"));

    // Drawing only the previous stock empties the list and reports nothing new.
    Refill({0, 0, 0, 0, 0}, false);
    EXPECT_EQ(rows(), 0);

    // Two new ids; the detail left open on 102 still buys it after a refill removed it.
    Refill({1, 2, 1, 2, 1}, true);
    // Draws 1, 2, 1, 2, 1 name rows 102 and 103. The repeats are dropped, so five draws leave two
    // offers.
    EXPECT_EQ(rows(), 2);
    ASSERT_EQ(game.Toggle(kHide + "102", true), "");
    EXPECT_EQ(game.Text("ShopPanel/DetailPanel/GoldText"), "25");
    // Draws 2 and 3 name rows 103 and 104. Row 103 was in the stock just replaced and is left out,
    // so one row remains, and row 102 is gone from the list while its detail is still open.
    Refill({2, 3, 2, 3, 2}, true);  // 103 was offered: only 104 is new
    EXPECT_EQ(rows(), 1);
    const int hides = BagCount(46);
    ASSERT_EQ(game.Press("ShopPanel/DetailPanel/BuyButton"), "");
    // The open detail still buys row 102 at its price of 25, so 1000 falls to 975 and 15 of item
    // 46 arrive.
    EXPECT_EQ(s.mGold, 975);
    EXPECT_EQ(BagCount(46), hides + 15);

    // A bought hidden offer leaves the list and closes the detail.
    ASSERT_EQ(game.Toggle(kHide + "104", true), "");
    ASSERT_EQ(game.Press("ShopPanel/DetailPanel/BuyButton"), "");
    // The bought row needs a frame to vanish from the list, while the detail closes with the
    // purchase.
    game.Frame();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(game.Active("ShopPanel/DetailPanel"));
    EXPECT_EQ(s.mShopCount, 2);

    // An offer bought in the frame of a refill was still offered: the refill cannot bring it back.
    Refill({4, 4, 4, 4, 4}, true);
    ASSERT_EQ(game.Toggle(kHide + "105", true), "");
    // The handler is called directly with no frame in between, so the purchase and the refill
    // below share one frame. Row 105 must still count as previous stock, although it has just been
    // sold.
    C().OnClickShopBuyButton();  // the kill that refills comes in the same frame
    for (int d : {4, 4, 4, 4, 4}) eng::Random::Instance().ForceRange(d);
    // All five draws name row 105, so a refill that forgot the sold offer would return true and
    // list it a second time.
    EXPECT_FALSE(C().UpdateHideShopPanel());
    eng::Random::Instance().ClearForced();
    game.Frame();
    EXPECT_EQ(rows(), 0);
}

TEST_F(Gifts, ShopListsShowPacksVipLevelsAndRechargeGifts) {
    OpenShop();
    const std::string pack = "ShopPanel/RechargeScrollView/Viewport/Content/1/";
    EXPECT_NE(game.Text(pack + "GoldPayText").find("zhuanshi"), std::string::npos);
    EXPECT_NE(game.Text(pack + "PriceText").find("¥(meiyuan)"), std::string::npos);
    const std::string vip0 = "ShopPanel/VipScrollView/Viewport/Content/";
    EXPECT_EQ(game.Text(vip0 + "VipImage/DetailText"), "Vip.Text1");
    EXPECT_EQ(game.Text(kRechargeGift + "1/GoldPayText"), "ChongZhi+DuiHuan+shipin>120zhuanshi");
    EXPECT_EQ(game.Text(kRechargeGift + "1/GoldAhText"), "zhuanshix10");
    // Names come from the item table and the amounts from the gift. These are the same five of
    // items 52 and 33 that the claim test below finds in the bag.
    EXPECT_EQ(game.Text(kRechargeGift + "1/BloodStoneText"), G::ItemInfos.at(52).name + "x5");
    EXPECT_EQ(game.Text(kRechargeGift + "1/ArtifactPieceText"), G::ItemInfos.at(33).name + "x5");
    // Nothing has been received yet, so the row shows its contents and condition but no claim
    // button.
    EXPECT_FALSE(game.Active(kRechargeGift + "1/Button"));
    ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/GiftToggle", true), "");
    EXPECT_TRUE(game.Active("ShopPanel/GiftScrollView"));
    EXPECT_FALSE(game.Active("ShopPanel/PropScrollView"));
}

TEST_F(Gifts, RechargeGiftOneOpensAtOneHundredTwentyReceivedAndIsSaved) {
    auto& s = G::P->S;
    OpenShop();
    // Diamonds from achievements count for no recharge gift.
    C().GainGoldAh(500);
    // The handler is called directly because the button is hidden. The condition is checked again
    // inside the claim, so a call that does not come from a visible button is refused too.
    C().OnClickGiftButton("1");
    EXPECT_EQ(game.Toasts().back(), "tiaojianweimanzu");

    ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/GiftToggle", true), "");
    // 119 video diamonds are one short of the 120 needed, and one more opens the gift. The 500
    // gained above would have opened it long before if they counted.
    C().GainGoldAd(119);
    EXPECT_FALSE(game.Active(kRechargeGift + "1/Button"));
    C().GainGoldAd(1);
    EXPECT_TRUE(game.Active(kRechargeGift + "1/Button"));
    // The counts are taken after all gains and just before the claim, so the differences below
    // belong to the gift alone.
    const int gold = s.mGold, stones = BagCount(52), pieces = BagCount(33);
    ASSERT_EQ(game.Press(kRechargeGift + "1/Button"), "");
    {
        const auto toasts = game.Toasts();
        // The whole list is searched, since a claim may raise other toasts after its own and the
        // message need not be the last one.
        EXPECT_NE(std::find(toasts.begin(), toasts.end(), "lingquchenggong！"), toasts.end());
    }
    EXPECT_EQ(s.mGold, gold + 10);
    EXPECT_EQ(BagCount(52), stones + 5);
    EXPECT_EQ(BagCount(33), pieces + 5);
    game.Frame();
    EXPECT_EQ(game.Find(kRechargeGift + "1"), nullptr);

    game.Restart();
    // The test asks for no save, so the done mark, the treasure and the stones found after the
    // restart show that the claim stores itself.
    EXPECT_TRUE(G::D->IsGiftDone(1));
    EXPECT_EQ(BagCount(104), 1);  // the treasure of gift 1 (treasures take no stars)
    EXPECT_EQ(BagCount(52), stones + 5);
}

TEST_F(Gifts, HugeReceivedTotalsStillOpenTheGifts) {
    auto& s = G::P->S;
    // INT_MAX - 10 plus 100 does not fit an int. A sum kept in int would overflow, typically to a
    // negative number, and gift 1 would look out of reach although far more than 120 was received.
    s.mGoldPay = INT_MAX - 10;
    s.mGoldAd = 100;
    C().UpdateRechargeGiftPanel();
    EXPECT_TRUE(game.Active(kRechargeGift + "1/Button"));
    C().OnClickGiftButton("1");
    EXPECT_TRUE(G::D->IsGiftDone(1));
}

TEST_F(Gifts, PurchasedOnlyGiftStaysClosedForVideoDiamonds) {
    int onlyPay = 0;
    // The gift is found by its flag and not by a fixed id. The assertion after the loop stops the
    // test if the table has no such gift, as the checks below would otherwise ask about gift 0.
    for (const auto& [id, gift] : G::T->giftInfos)
        if (gift.ifOnlyPay) {
            onlyPay = id;
            break;
        }
    ASSERT_GT(onlyPay, 0);
    // A large amount of video diamonds is credited, yet this gift counts purchased ones only. Both
    // the hidden button and the direct call have to stay closed.
    C().GainGoldAd(4999);
    EXPECT_FALSE(game.Active(kRechargeGift + IntToText(onlyPay) + "/Button"));
    C().OnClickGiftButton(IntToText(onlyPay));
    EXPECT_EQ(game.Toasts().back(), "tiaojianweimanzu");
    EXPECT_FALSE(G::D->IsGiftDone(onlyPay));
}

TEST_F(Gifts, LevelGiftOneClaimedAtLevelThree) {
    auto& s = G::P->S;
    // Built at level 1 (the fixture raised the level only after loading).
    EXPECT_EQ(game.Text(kLevelGift + "1/AhPointText"), "dengjidadao3");
    EXPECT_FALSE(game.Active(kLevelGift + "1/Button"));
    ASSERT_EQ(game.Press("MainPanel/LevelGiftButton"), "");
    // The level is written directly, which updates no panel, so UpdateLevelGiftPanel is called to
    // show the button and the marker. Level 3 is the exact threshold of gift 1.
    s.mLevel = 3;
    C().UpdateLevelGiftPanel();
    EXPECT_TRUE(game.Active(kLevelGift + "1/Button"));
    EXPECT_TRUE(game.Active("MainPanel/LevelGiftButton/MarkRed"));
    const int mounts = BagCount(207);
    ASSERT_EQ(game.Press(kLevelGift + "1/Button"), "");
    EXPECT_TRUE(G::D->IsLevelGiftDone(1));
    EXPECT_EQ(BagCount(207), mounts + 1);
    game.Frame();
    EXPECT_EQ(game.Find(kLevelGift + "1"), nullptr);
}

TEST_F(Gifts, LevelGiftsAlreadyReachedShowTheirButtonsAtTheNextStart) {
    G::P->S.mLevel = 5;
    // The level was changed in memory only, so it has to be saved before the restart reads the
    // save again. Unlike in the test above, no panel update is called, because the start itself
    // must show the buttons.
    G::D->SaveTables();
    game.Restart();
    // At level 5 the first three gifts are within reach. Gift 4 needs level 6 and marks the upper
    // edge.
    for (int id : {1, 2, 3}) EXPECT_TRUE(game.Active(kLevelGift + IntToText(id) + "/Button")) << id;
    EXPECT_FALSE(game.Active(kLevelGift + "4/Button"));  // level 6
    EXPECT_TRUE(game.Active("MainPanel/LevelGiftButton/MarkRed"));
}

TEST_F(Gifts, RechargeGiftWithAFullBagStaysOpenAndPaysNothing) {
    auto& s = G::P->S;
    OpenShop();
    C().GainGoldAd(300);
    FillBag(C());
    const int gold = s.mGold, stones = BagCount(52);
    int equipmentGift = 0;  // the first gift whose item takes a bag row
    // The loop looks for a gift within the 300 received diamonds whose item is not a prop, since a
    // prop would not need an equipment row and would not be stopped by a full bag.
    for (const auto& [id, gift] : G::T->giftInfos)
        if (gift.goldPay <= 300 && G::ItemInfos.at(gift.artifactId).type != "p") {
            equipmentGift = id;
            break;
        }
    ASSERT_GT(equipmentGift, 0);
    ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/GiftToggle", true), "");
    ASSERT_EQ(game.Press(kRechargeGift + IntToText(equipmentGift) + "/Button"), "");
    EXPECT_EQ(game.Toasts().back(), "beibaoyimanwufa");
    EXPECT_FALSE(G::D->IsGiftDone(equipmentGift));
    EXPECT_EQ(s.mGold, gold);
    EXPECT_EQ(BagCount(52), stones);
    // The button remains after the refusal, so the gift can still be claimed once the bag has
    // room. The diamonds and stones that come with it are not paid out early.
    EXPECT_TRUE(game.Active(kRechargeGift + IntToText(equipmentGift) + "/Button"));
}

TEST_F(Gifts, EquipmentLevelGiftWithAFullBagStaysOpen) {
    // The level drops from the fixture's 50 to 3, which is just enough for gift 1. Its item 207
    // needs a bag row, so the full bag stops the claim and the gift is not marked as done.
    G::P->S.mLevel = 3;
    C().UpdateLevelGiftPanel();
    FillBag(C());
    ASSERT_EQ(game.Press("MainPanel/LevelGiftButton"), "");
    ASSERT_EQ(game.Press(kLevelGift + "1/Button"), "");
    EXPECT_EQ(game.Toasts().back(), "beibaoyimanwufa");
    EXPECT_FALSE(G::D->IsLevelGiftDone(1));
}

TEST_F(Gifts, FirstSwordCollectedPaysOnceAndThreeClaimsOpenGiftOne) {
    auto& s = G::P->S;
    ASSERT_EQ(game.Press("MainPanel/ManualButton"), "");
    EXPECT_FALSE(game.Active(kWeapons + IntToText(kWhiteSword) + "/Button"));
    EXPECT_EQ(game.Text("ManualPanel/CountText"), "0");
    // 407 listed items, 18 fewer at the level limit of 150.
    EXPECT_EQ(game.Text("ManualPanel/AllCountText"), "/389");

    C().PacketAddItem(C().CreateItem(kWhiteSword, 1, 0, "n"));
    const std::string row = kWeapons + IntToText(kWhiteSword);
    EXPECT_TRUE(game.Active(row + "/Button"));
    // Adding an item to the bag marks it as collected and shows the claim button. The counter and
    // the gifts below follow the claims, so both stay put until the button is pressed.
    EXPECT_EQ(game.Text("ManualPanel/CountText"), "0");  // collecting alone is not a claim
    EXPECT_TRUE(game.Active("ManualPanel/ToggleGroup/WeaponToggle/MarkRed"));

    const int gold = s.mGold;
    ASSERT_EQ(game.Press(row + "/Button"), "");
    EXPECT_EQ(s.mGold, gold + 10);
    EXPECT_EQ(s.mManual, 1);
    EXPECT_EQ(game.Text("ManualPanel/CountText"), "1");
    EXPECT_EQ(game.Toasts().back(), C().Green("zhuanshix10"));
    EXPECT_FALSE(game.Active(row + "/Button"));
    // A second sword of the same id changes nothing.
    C().PacketAddItem(C().CreateItem(kWhiteSword, 1, 0, "n"));
    EXPECT_FALSE(game.Active(row + "/Button"));
    // The claim is remembered per item id, not per piece. A second copy therefore neither brings
    // the button back nor pays again.
    EXPECT_TRUE(G::D->IsManualPointDone(kWhiteSword));

    // Props are never collected.
    C().PacketAddItem(C().CreateItem(29, 1, 0, "n"));
    EXPECT_FALSE(G::D->IsManualDone(29));

    EXPECT_FALSE(game.Active(kManualGift + "1/Button"));
    // Two more swords, 232 and 233, raise the claims from one to three, which is the threshold of
    // collection gift 1. Each sword has to be added before its button can be pressed.
    for (int id : {kWhiteSword + 1, kWhiteSword + 2}) {
        C().PacketAddItem(C().CreateItem(id, 1, 0, "n"));
        ASSERT_EQ(game.Press(kWeapons + IntToText(id) + "/Button"), "");
    }
    EXPECT_EQ(s.mManual, 3);
    EXPECT_TRUE(game.Active(kManualGift + "1/Button"));
    EXPECT_TRUE(game.Active("ManualPanel/ToggleGroup/GiftToggle/MarkRed"));
    const int stones = BagCount(29);
    ASSERT_EQ(game.Toggle("ManualPanel/ToggleGroup/GiftToggle", true), "");
    ASSERT_EQ(game.Press(kManualGift + "1/Button"), "");
    EXPECT_TRUE(G::D->IsManualGiftDone(1));
    EXPECT_EQ(BagCount(29), stones + 10);
    game.Frame();
    EXPECT_EQ(game.Find(kManualGift + "1"), nullptr);
}

TEST_F(Gifts, RedItemPaysSixty) {
    int red = 0;
    // The loop takes the first red row that is no prop, with ids above 507 left out. The reward
    // depends on the colour: red pays 60 where the white sword paid 10.
    for (const auto& [id, info] : G::ItemInfos)
        if (info.color == "r" && info.type != "p" && id <= 507) {
            red = id;
            break;
        }
    ASSERT_GT(red, 0);
    C().PacketAddItem(C().CreateItem(red, 1, 0, "n"));
    const int gold = G::P->S.mGold;
    C().OnClickManualPointButton(red, nullptr);
    EXPECT_EQ(G::P->S.mGold, gold + 60);
    // The second claim for the same id is refused with a message and adds no diamonds, even though
    // the handler is called without a button.
    C().OnClickManualPointButton(red, nullptr);
    EXPECT_EQ(game.Toasts().back(), "yijinlinquguo");
    EXPECT_EQ(G::P->S.mGold, gold + 60);
}

namespace {

// An advertising service with a video always ready, watched to its reward at once.
class ReadyVideo : public AdManager::Service {
public:
    void Fetch() override {}
    bool Ready() override { return true; }
    // The reward callback runs inside Show itself, so the diamonds are already credited when the
    // button press returns and the test need not wait.
    void Show(std::function<void()> rewarded) override { rewarded(); }
    void Dispose() override {}
};

// Counts the recorded requests that carry the given code. Requests that are not JSON objects are
// skipped first, and an object without a code counts as 0, so neither kind disturbs the number.
int RequestsOf(const FakeServer& server, int code) {
    int n = 0;
    for (const auto& r : server.Requests())
        if (r.is_object() && r.value("code", 0) == code) ++n;
    return n;
}

}  // namespace

TEST_F(Gifts, TheShopsVideoButtonPaysOnlyWhenAVideoIsThere) {
    OpenShop();
    const int gold = G::P->S.mGold;
    ASSERT_EQ(game.Press("ShopPanel/VideoButton"), "");
    EXPECT_EQ(game.Text(kMessage), "zanshimeiyoushipin");
    EXPECT_EQ(G::P->S.mGold, gold);

    C().am.SetService(std::make_shared<ReadyVideo>());
    // ADStart is called after the ready service has been set, and only then is the button pressed
    // again. The same press that found no video before now pays one diamond and adds it to the
    // video total.
    C().ADStart();
    ASSERT_EQ(game.Press("ShopPanel/VideoButton"), "");
    EXPECT_EQ(G::P->S.mGold, gold + 1);
    EXPECT_EQ(G::P->S.mGoldAd, 1);
    // A search from the end limited to position 0 matches only at the start of the text, so the
    // newest message must come first while older lines may follow it.
    EXPECT_EQ(game.Text(kMessage).rfind("shipin zhuanshix1\n", 0), 0u) << game.Text(kMessage);
}

TEST_F(Gifts, WithoutAServerTheRechargeTabSaysNetworkError) {
    OpenShop();
    ASSERT_TRUE(game.Shown(kRechargeTab));  // above level 10
    C().ShowMessage("");
    ASSERT_EQ(game.Toggle(kRechargeTab, true), "");
    EXPECT_TRUE(game.Active("ShopPanel/RechargeScrollView"));
    // The request runs outside the toggle call, so the test lets it finish and then runs a frame
    // before it reads the message. The waiting panel must be gone as well, even though the request
    // failed.
    game.Settle();
    game.Frame();
    EXPECT_EQ(game.Text(kMessage), "Network Error");
    EXPECT_FALSE(game.Shown("HttpPanel"));
}

TEST(ShopRecharge, TheRechargeTabAsksForOrdersEachTimeItOpensAndACreditArrivesOnce) {
    // The server is declared before the game and therefore destroyed after it, so it outlives any
    // request the game still makes. It is also set as the game's server before the game starts.
    FakeServer server;
    server.Reply({200, ""});
    server.PointGameAtIt();
    Game game;
    game.StartAndLoad();
    G::P->S.mLevel = 50;
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Press("MainPanel/ShopButton"), "");
    // This is a copy and not a reference, so it keeps the values from before the credit while the
    // live save changes.
    const CharacterSave before = G::P->S;
    nlohmann::ordered_json answer = {{"uid", before.mUID}, {"result", ""},      {"code", Code::CheckPay},
                                     {"sale", 1},          {"saleInfo", "Double diamonds today"},
                                     {"exist", 1},         {"orderId", "ORD-7"}, {"gameGold", 120},
                                     {"gameGoldExt", 12}};
    server.Reply({200, server.Seal(answer)});

    // Both openings receive the same answer for the same order id. The request count grows to 2,
    // while the totals stay at one credit: 120 purchased diamonds, and 120 + 12 = 132 diamonds to
    // spend.
    for (int opened = 1; opened <= 2; ++opened) {
        ASSERT_EQ(game.Toggle(kRechargeTab, true), "");
        game.Settle();
        game.Frame();
        EXPECT_EQ(RequestsOf(server, Code::CheckPay), opened);
        // Credited the first time only; the second answer names an order already paid.
        EXPECT_EQ(G::P->S.mGoldPay, before.mGoldPay + 120);
        EXPECT_EQ(G::P->S.mGold, before.mGold + 132);
        EXPECT_EQ(game.Text("ShopPanel/RechargeScrollView/Viewport/Content/Sale/Text"), "Double diamonds today");
        // Going back to the first tab makes the next toggle a real change. Otherwise the recharge
        // tab would already be on and the second opening would not be tested.
        ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/PropToggle", true), "");
    }
    // 120 purchased diamonds open recharge gift 1.
    EXPECT_TRUE(game.Active(kRechargeGift + "1/Button"));

    // Without a sale the line names the recharge.
    answer["sale"] = 0;
    answer["exist"] = 0;
    server.Reply({200, server.Seal(answer)});
    ASSERT_EQ(game.Toggle(kRechargeTab, true), "");
    game.Settle();
    game.Frame();
    EXPECT_EQ(game.Text("ShopPanel/RechargeScrollView/Viewport/Content/Sale/Text"), "ChongZhi");
}

// The browser test's player: level 12 (the recharge tab shows), diamonds to spend and two swords
// collected but not yet claimed. Written through the real store when TH_GIFTS_SAVE_OUT names a folder.
TEST(GiftsBrowser, WritesTheBrowserTestPlayer) {
    const char* out = std::getenv("TH_GIFTS_SAVE_OUT");
    // An unset variable and an empty one both skip the test, so an ordinary run writes nothing
    // outside its own data folder.
    if (!out || !*out) GTEST_SKIP() << "TH_GIFTS_SAVE_OUT is not set";
    Game game;
    game.StartAndLoad();
    auto& s = G::P->S;
    s.mLevel = 12;
    s.mGold = 3000;
    for (int id : {kWhiteSword, kWhiteSword + 1}) game.Controller().PacketAddItem(game.Controller().CreateItem(id, 1, 0, "n"));
    // Level and diamonds were written straight into memory, so the save is requested explicitly.
    // The shutdown that follows comes before the copy, so the files are no longer in use when they
    // are read.
    G::D->SaveTables();
    game.App().Shutdown();
    std::filesystem::create_directories(out);
    // The folder is copied with its subfolders, and files of the same name are replaced, so the
    // test can run again on the same target. Other files already in the target stay there.
    std::filesystem::copy(game.DataDir(), out,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}
