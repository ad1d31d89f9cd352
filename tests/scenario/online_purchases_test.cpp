// Purchases on the loaded game: the one credit of paid diamonds, the host's failure callback,
// the shop's recharge buttons and the recharge tab's order check.
#include <gtest/gtest.h>

#include <climits>

#include "engine/atomic_file.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/scenario/fake_server.h"
#include "tests/support/game_fixture.h"

using gametest::FakeServer;
using gametest::Game;

namespace {
const std::string kMessage = "MessagePanel/ScrollView/Viewport/Text";
}

// Runs GainGoldPay at the edges of int. A sum of gold beyond INT_MAX cancels the whole credit,
// while an overflow of the paid counter leaves only that counter as it was. The last part checks
// the VIP level and that the credit survives a restart.
TEST(OnlinePurchases, GainGoldPayCreditsRaisesTheVipLevelAndSavesOrIgnoresAnOverflow) {
    Game game;
    game.StartAndLoad();
    GameControllerCore& c = game.Controller();
    struct Case {
        int gold, pay, add;
        int wantGold, wantPay;
        bool saved;
    };
    // In the last row 1000 + 50 gives 1050 gold, but INT_MAX - 10 + 50 doesn't fit, so the paid
    // counter keeps its value and the credit is still saved.
    const Case cases[] = {
        {0, 0, 0, 0, 0, true},                                 // nothing credited, still saved
        {INT_MAX - 100, 5, 101, INT_MAX - 100, 5, false},      // the sum leaves the range: nothing at all
        {INT_MAX - 100, 5, 100, INT_MAX, 105, true},           // exactly up to the limit
        {1000, INT_MAX - 10, 50, 1050, INT_MAX - 10, true},    // the paid counter alone would overflow
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.add);
        G::P->S.mGold = k.gold;
        G::P->S.mGoldPay = k.pay;
        // Puts the starting values on disk, so that a later difference in the file can only come
        // from GainGoldPay.
        G::D->SaveTables();
        // Without this the first row, which adds 0, would leave nothing new to write and its save
        // could not be told from no save.
        G::P->S.mMoney += 1;  // a change only a save puts on disk
        const auto before = eng::ReadWholeFile(G::D->MainPath());
        c.GainGoldPay(k.add);
        EXPECT_EQ(G::P->S.mGold, k.wantGold);
        EXPECT_EQ(G::P->S.mGoldPay, k.wantPay);
        EXPECT_EQ(eng::ReadWholeFile(G::D->MainPath()) != before, k.saved);
    }
    // The last row left the paid counter near INT_MAX, where a further credit would not be
    // counted. From zero it ends at exactly 100000.
    G::P->S.mGold = 0;
    G::P->S.mGoldPay = 0;
    c.GainGoldPay(100000);
    EXPECT_GT(G::P->S.mVipLevel, 0);
    // The test doesn't save after the credit, so finding 100000 again shows that GainGoldPay did.
    game.Restart();
    EXPECT_EQ(G::P->S.mGoldPay, 100000);
}

TEST(OnlinePurchases, HostFailuresAndTheRechargeButtons) {
    Game game;
    game.StartAndLoad();
    GameControllerCore& c = game.Controller();
    // Two known errors have fixed texts, a cancelled payment stays silent, and another error is
    // shown after a common prefix.
    const struct {
        const char* error;
        const char* shown;
    } cases[] = {
        {"Can not make payments", "appneigoumaixiangmubeizhijin"},
        {"Google billing not supported",
         "Can not make payments! \nPlease make sure your network is connected, keep your Google Play account "
         "login.\nAnd then restart the game!"},
        {"user cancelled the request", ""},
        {"card declined", "zhifushibai : card declined"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.error);
        c.ShowMessage("");
        // Puts up the overlay as if a payment were under way, so the check below shows that the
        // failure callback takes it down, even for a cancelled payment that has no message.
        c.httpPanel->SetActive(true);
        c.PayFailSelector(k.error);
        EXPECT_EQ(game.Text(kMessage), k.shown);
        EXPECT_FALSE(game.Shown("HttpPanel"));
    }
    for (const char* pack : {"1", "7"}) {
        c.OnClickRechargeButton(pack);
        EXPECT_EQ(game.Text(kMessage), "请添加微信公众号：<color=red>Orvendal游戏</color> 留言找客服充值。\n谢谢！");
    }
    const int gold = G::P->S.mGold;
    c.AppPay(3);  // no store on this platform: nothing, and nothing free
    EXPECT_EQ(G::P->S.mGold, gold);
}

// Opening the recharge tab asks for waiting orders; the answer's sale text heads the packs.
TEST(OnlinePurchases, TheRechargeTabShowsTheSaleTextOfTheOrderCheck) {
    // Created and pointed at before the game, because the notice is requested during the start.
    // The empty reply answers that request.
    FakeServer fake;
    fake.Reply({200, ""});
    fake.PointGameAtIt();
    Game game;
    game.StartAndLoad();
    GameControllerCore& c = game.Controller();
    G::P->S.mLevel = 11;  // the recharge tab shows above level 10
    const std::string sale = "ShopPanel/RechargeScrollView/Viewport/Content/Sale/Text";
    // The sale flag decides, not the text: with 0 the heading falls back to "ChongZhi" although
    // saleInfo is filled.
    const struct {
        int sale;
        const char* saleInfo;
        const char* shown;
    } cases[] = {{1, "Double diamonds today", "Double diamonds today"}, {0, "Double diamonds today", "ChongZhi"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sale);
        // exist is 0 and the amounts are 0, so the answer reports no order to credit and only the
        // heading can change.
        fake.Reply({200, fake.Seal(nlohmann::ordered_json{{"uid", G::P->S.mUID},
                                                          {"result", ""},
                                                          {"code", 4},
                                                          {"sale", k.sale},
                                                          {"saleInfo", k.saleInfo},
                                                          {"exist", 0},
                                                          {"orderId", ""},
                                                          {"gameGold", 0},
                                                          {"gameGoldExt", 0}})});
        c.OpenOnePanel(c.shopPanel);
        // Going through the prop tab first switches the recharge tab off, so that in the second
        // round turning it on is a real change and asks the server again.
        ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/PropToggle", true), "");
        ASSERT_EQ(game.Toggle("ShopPanel/ToggleGroup/RechargeToggle", true), "");
        game.Settle();
        game.Frame();
        EXPECT_TRUE(game.Shown(sale));
        EXPECT_EQ(game.Text(sale), k.shown);
    }
    // One request from the start plus one for each of the two rounds gives 3. More would mean that
    // an opening asks twice.
    EXPECT_EQ(fake.Requests().size(), 3u) << "the notice and one order check per opening";
}
