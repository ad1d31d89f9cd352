// Books (list, detail, buying, choosing), book enhance and reset, role enhance and reborn,
// played through the scene with forced draws, then checked again after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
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

// The generator is one shared instance that outlives a test, while Game is new for each. Forced
// draws left in it would reach the next test, which is why the fixture clears them before and
// after.
eng::Random& R() { return eng::Random::Instance(); }

const std::string kRows = "BookPanel/AScrollView/Viewport/Content/";
const std::string kEnhanceStuff = "BookEnhancePanel/ScrollView/Viewport/Content/";
const std::string kRoleStuff = "RoleEnhancePanel/ScrollView/Viewport/Content/";
const std::string kGrey = "<color=#808080ff>";

// The panels show an amount in red when it is too small and in green when it suffices, as in a
// green "60" before "/60" or a red "0" before "/240".
std::string Red(const std::string& s) { return "<color=#ff0000ff>" + s + "</color>"; }
std::string Green(const std::string& s) { return "<color=#7FFF00ff>" + s + "</color>"; }

// Loads a game and opens the main menu page for each test. The helpers fill the bag, wear items
// and read panels through the scene; an ASSERT inside one of them leaves only that helper, so the
// test itself goes on.
struct Books : ::testing::Test {
    Game game;
    void SetUp() override {
        game.StartAndLoad();
        R().ClearForced();
        ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    }
    void TearDown() override { R().ClearForced(); }
    GameController& C() { return game.Controller(); }

    // Props into the bag as a drop would put them.
    void Give(int itemId, int count) { C().PacketAddItem(C().CreateItem(itemId, count, 0, "n")); }
    // An item with no stack in the bag counts as 0.
    int Owned(int itemId) {
        auto stack = C().PacketGetItem(itemId);
        return stack ? stack->mCount : 0;
    }
    // A new record of the item worn in its slot.
    void Wear(int itemId) {
        auto item = C().CreateItem(itemId, 1, 0, "n");
        C().PacketAddItem(item);
        // The record's id is what the equipment field stores, so it must have been assigned before
        // it is written below.
        ASSERT_GT(item->mId, 0);
        const std::string& slot = G::ItemInfos.at(itemId).type;
        // The item's type picks the slot, and the slot's entry names the save field. Writing that
        // field replaces whatever was worn there; the totals follow only with the UpdateProperty
        // call after it.
        G::P->S.SetInt(G::T->mainPInfos.at(slot).equipField, item->mId);
        C().UpdateProperty("Player");
    }
    // Oldest first. Toasts already marked for destruction are still among the children, so they
    // are skipped, as are children without a ToastText.
    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        for (const auto& t : game.Find("ToastPanel")->Children())
            if (!t->MarkedForDestroy())
                if (auto* text = t->Get<eng::Text>("ToastText")) out.push_back(text->GetText());
        return out;
    }
    // Gives an empty string when there is no toast, so a comparison fails cleanly instead of
    // reading the back of an empty vector.
    std::string LastToast() {
        auto all = Toasts();
        return all.empty() ? "" : all.back();
    }
    // Does nothing when the panel is already shown, so helpers can call it from either state.
    void OpenRolePanel() {
        if (game.Shown("RolePanel")) return;
        ASSERT_EQ(game.Press("MenuPanel/Buttons/RoleButton"), "");
    }
    // The role panel's book button: the worn book's detail with its three buttons.
    void OpenWornBook() {
        OpenRolePanel();
        ASSERT_EQ(game.Press("RolePanel/BookButton"), "");
        ASSERT_TRUE(game.Shown("BookDetailPanel"));
    }
    // The role panel's property lines.
    std::vector<std::string> RoleLines() {
        std::vector<std::string> out;
        for (const auto& line : game.Find("RolePanel/ScrollView/Viewport/Content")->Children())
            if (!line->MarkedForDestroy()) out.push_back(line->Get<eng::Text>()->GetText());
        return out;
    }
    // Compares the first two lines of the role panel with the computed totals, which shows that
    // the panel was refreshed and not just the numbers behind it.
    void ExpectRoleTotals() {
        auto lines = RoleLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "shenming:" + std::to_string(G::P->mLife));
        EXPECT_EQ(lines[1], "gongji:" + std::to_string(G::P->mAtk));
    }
    void GiveBookStuff(int level) {
        // Adds exactly the materials of the step to this level, on top of what the bag holds. The
        // coins are set, not added: level 2 gives 2 * 2 * 90000 = 360000, and level 25 gives
        // 56250000.
        for (int id : C().bookStuffItemIds) Give(id, GameControllerCore::GetBookEnhanceStuff(id, level));
        G::P->S.mMoney = level * level * 90000;
    }
};

}  // namespace

// One long run through a player's use of books: enhance, refusal, reset, purchase, choice and
// restart. Each part relies on the coins, bag and levels left by the one before, so the order
// matters.
TEST_F(Books, MainRoadEnhanceResetBuyAndChooseSurviveARestart) {
    // A new player: book 1 owned at level 0 and selected; the others priced behind VIP levels.
    EXPECT_EQ(game.Text(kRows + "1/NameText"), "<color=#800080ff>ChuangShuo:liutao</color>");
    EXPECT_EQ(game.Text(kRows + "1/MainText"), "gongji：40\nshenming：40");
    EXPECT_EQ(game.Text(kRows + "1/MarkText"), "yizhuanbei");
    EXPECT_TRUE(game.Find(kRows + "1")->Get<eng::Toggle>()->IsOn());
    EXPECT_FALSE(game.Active(kRows + "1/BuyButton"));
    for (int id = 2; id <= 13; ++id) {
        const BookInfo& b = G::T->bookInfos.at(id);
        const std::string row = kRows + std::to_string(id);
        EXPECT_TRUE(game.Active(row + "/BuyButton")) << id;
        EXPECT_EQ(game.Text(row + "/BuyButton/Text"), std::to_string(b.gold) + "zhuanshi");
        EXPECT_EQ(game.Text(row + "/VipLevelText"), "VIP" + std::to_string(b.vipLevel));
        EXPECT_FALSE(game.Find(row)->Get<eng::Toggle>()->Interactable()) << id;
        EXPECT_FALSE(game.Find(row)->Get<eng::Toggle>()->IsOn()) << id;
    }

    // The worn book's detail: every extra line grey with its level.
    OpenWornBook();
    EXPECT_TRUE(game.Shown("BgButton"));
    EXPECT_EQ(game.Text("BookDetailPanel/DetailText"),
              kGrey + "[1]gongji+200(+1 jihuo)</color>\n" + kGrey + "[2]shenming+200(+4 jihuo)</color>\n" + kGrey +
                  "[3]jichufanyujia+10%(+7 jihuo)</color>\n" + kGrey + "[4]jinbidiaoluo+10%(+10 jihuo)</color>\n" + kGrey +
                  "[5]jianshaosoudaode+2%(+13 jihuo)</color>\n" + kGrey + "[6]duidirenzengjiasanhai+2%(+16 jihuo)</color>\n");
    EXPECT_EQ(game.Find("BookDetailPanel/ItemImage")->Get<eng::Image>()->SpritePath(), "Sprites/Items/LiuTao");
    EXPECT_EQ(game.Find("BookDetailPanel/ItemImage/ColorImage")->Get<eng::Image>()->SpritePath(), "Sprites/Colors/p");

    // Enhance 0 -> 1: 60, 6 and 1 materials and 90000 coins; 52 and 67 are not asked for.
    GiveBookStuff(1);
    // The base values for the checks to come; they hold book 1 at level 0 and are used again after
    // the reset.
    const int atk = G::P->mAtk, life = G::P->mLife;
    ASSERT_EQ(game.Press("BookDetailPanel/EnhanceButton"), "");
    EXPECT_FALSE(game.Active("BookDetailPanel"));
    EXPECT_TRUE(game.Shown("BookEnhancePanel"));
    EXPECT_EQ(game.Text("BookEnhancePanel/PropertyText1"), "gongji：40\nshenming：40");
    EXPECT_EQ(game.Text("BookEnhancePanel/PropertyText2"), "gongji：44\nshenming：44");
    EXPECT_EQ(game.Text("BookEnhancePanel/MoneyText"), Green("90000"));
    EXPECT_EQ(game.Text(kEnhanceStuff + "29/CountText"), Green("60") + "/60");
    EXPECT_EQ(game.Text(kEnhanceStuff + "30/CountText"), Green("6") + "/6");
    EXPECT_EQ(game.Text(kEnhanceStuff + "32/CountText"), Green("1") + "/1");
    EXPECT_FALSE(game.Active(kEnhanceStuff + "52"));
    EXPECT_FALSE(game.Active(kEnhanceStuff + "67"));
    ASSERT_EQ(game.Press("BookEnhancePanel/Button"), "");
    EXPECT_EQ(G::D->GetBookEnhance(1), 1);
    EXPECT_EQ(G::P->S.mMoney, 0);
    for (int id : {29, 30, 32}) EXPECT_EQ(Owned(id), 0) << id;
    EXPECT_EQ(G::P->mAtk, atk + 4 + 200);  // main value 44 and the line unlocked at 1
    // Only the main value grows, from 40 to 44. The 200 life of the second line needs +4.
    EXPECT_EQ(G::P->mLife, life + 4);
    ExpectRoleTotals();
    EXPECT_EQ(game.Text("RolePanel/BookButton/EnhanceText"), "+1");
    EXPECT_EQ(game.Text(kRows + "1/NameText"), "<color=#800080ff>ChuangShuo:liutao +1</color>");
    EXPECT_EQ(game.Text(kRows + "1/MainText"), "gongji：44\nshenming：44");
    // The panel stays with the next step's prices, short of everything now.
    EXPECT_TRUE(game.Shown("BookEnhancePanel"));
    // Prices grow with the square of the next level: 2 * 2 * 90000 coins and 60 * 2 * 2 = 240 of
    // item 29.
    EXPECT_EQ(game.Text("BookEnhancePanel/MoneyText"), Red("360000"));
    EXPECT_EQ(game.Text(kEnhanceStuff + "29/CountText"), Red("0") + "/240");
    // Materials and coins are both short here, so the toast also shows that materials are checked
    // first.
    ASSERT_EQ(game.Press("BookEnhancePanel/Button"), "");
    EXPECT_EQ(LastToast(), "cailiaobuzu！");
    EXPECT_EQ(G::D->GetBookEnhance(1), 1);
    ASSERT_EQ(game.Press("BgButton"), "");

    // Reset: the materials come back, the coins do not.
    OpenWornBook();
    EXPECT_TRUE(game.Text("BookDetailPanel/DetailText").starts_with("[1]gongji+200\n" + kGrey + "[2]shenming+200(+4 jihuo)"));
    ASSERT_EQ(game.Press("BookDetailPanel/ResetButton"), "");
    EXPECT_TRUE(game.Shown("BookResetPanel"));
    // The refund for level 1 is the one step paid, so it equals the price above: 60, 6 and 1.
    EXPECT_EQ(game.Text("BookResetPanel/29/CountText"), "60");
    EXPECT_EQ(game.Text("BookResetPanel/30/CountText"), "6");
    EXPECT_EQ(game.Text("BookResetPanel/32/CountText"), "1");
    EXPECT_FALSE(game.Active("BookResetPanel/52"));
    EXPECT_FALSE(game.Active("BookResetPanel/67"));
    ASSERT_EQ(game.Press("BookResetPanel/Button"), "");
    EXPECT_FALSE(game.Shown("BookResetPanel"));
    EXPECT_FALSE(game.Shown("BgButton"));
    EXPECT_EQ(G::D->GetBookEnhance(1), 0);
    EXPECT_EQ(Owned(29), 60);
    EXPECT_EQ(Owned(30), 6);
    EXPECT_EQ(Owned(32), 1);
    EXPECT_EQ(G::P->S.mMoney, 0);
    // The attack is back at its base, so both the 4 of the main value and the 200 of the first
    // line are gone.
    EXPECT_EQ(G::P->mAtk, atk);
    EXPECT_EQ(game.Text(kRows + "1/NameText"), "<color=#800080ff>ChuangShuo:liutao</color>");

    // At level 0 the reset is refused.
    OpenWornBook();
    ASSERT_EQ(game.Press("BookDetailPanel/ResetButton"), "");
    EXPECT_EQ(LastToast(), "tianshudengjiguodi");
    EXPECT_TRUE(game.Shown("BookDetailPanel"));

    // Choosing another book opens the list; buying needs the VIP level first, then diamonds.
    ASSERT_EQ(game.Press("BookDetailPanel/EquipButton"), "");
    EXPECT_FALSE(game.Shown("BookDetailPanel"));
    EXPECT_FALSE(game.Shown("BgButton"));
    EXPECT_TRUE(game.Shown("BookPanel"));
    EXPECT_EQ(game.Text("MenuPanel/Title"), "TianShu");
    // More than the price of 200, so the refusal can only come from the VIP level. With that met,
    // 199 is one diamond short and 200 is exactly enough.
    G::P->S.mGold = 1000;
    ASSERT_EQ(game.Press(kRows + "2/BuyButton"), "");
    EXPECT_EQ(LastToast(), "vipdengjimeiyou");
    G::P->S.mVipLevel = 5;
    G::P->S.mGold = 199;
    ASSERT_EQ(game.Press(kRows + "2/BuyButton"), "");
    EXPECT_EQ(LastToast(), "zhuanshibuzu");
    // A level of -1 marks a book that is not owned; 0 is an owned book without enhancement.
    EXPECT_EQ(G::D->GetBookEnhance(2), -1);
    G::P->S.mGold = 200;
    ASSERT_EQ(game.Press(kRows + "2/BuyButton"), "");
    EXPECT_EQ(G::P->S.mGold, 0);
    EXPECT_EQ(G::D->GetBookEnhance(2), 0);
    EXPECT_FALSE(game.Active(kRows + "2/BuyButton"));
    // Bought, not worn.
    EXPECT_EQ(G::P->S.mBook, 1);
    EXPECT_EQ(G::P->mAtk, atk);
    ASSERT_EQ(game.Toggle(kRows + "2", true), "");
    EXPECT_EQ(G::P->S.mBook, 2);
    EXPECT_FALSE(game.Find(kRows + "1")->Get<eng::Toggle>()->IsOn());
    // The worn book's main value is swapped, not added: 40 from book 1 goes and 50 from book 2
    // comes.
    EXPECT_EQ(G::P->mAtk, atk - 40 + 50);
    ExpectRoleTotals();
    EXPECT_EQ(game.Find("RolePanel/BookButton/BookImage")->Get<eng::Image>()->SpritePath(), "Sprites/Items/SanLue");
    // An unowned book's detail greys every line, the first one too, and offers no buttons.
    ASSERT_EQ(game.Press(kRows + "3/ItemButton"), "");
    EXPECT_TRUE(game.Text("BookDetailPanel/DetailText").starts_with(kGrey + "[1]gongji+500(+1 jihuo)</color>\n"));
    EXPECT_FALSE(game.Active("BookDetailPanel/EnhanceButton"));
    EXPECT_FALSE(game.Active("BookDetailPanel/EquipButton"));
    EXPECT_FALSE(game.Active("BookDetailPanel/ResetButton"));
    ASSERT_EQ(game.Press("BgButton"), "");

    // The town tab saves; after a restart the books, the choice and the bag hold.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    game.Restart();
    // Checks the saved field as well as the loaded state. Book 2 must come back both owned and
    // worn, with its buy button still hidden.
    EXPECT_EQ(game.Field("mBook"), "2");
    EXPECT_EQ(G::D->GetBookEnhance(1), 0);
    EXPECT_EQ(G::D->GetBookEnhance(2), 0);
    EXPECT_EQ(Owned(29), 60);
    EXPECT_TRUE(game.Find(kRows + "2")->Get<eng::Toggle>()->IsOn());
    EXPECT_TRUE(game.Find(kRows + "2")->Get<eng::Toggle>()->Interactable());
    EXPECT_FALSE(game.Active(kRows + "2/BuyButton"));
}

TEST_F(Books, EnhancePricesAndRefundsFollowTheirTables) {
    struct Case {
        int itemId, level, price, refund;
    };
    // price: the step to `level`; refund: every step up to `level`.
    const Case cases[] = {
        {29, 1, 60, 60},        {30, 1, 6, 6},          {32, 1, 1, 1},         {52, 1, 0, 0},
        {67, 1, 0, 0},          {32, 3, 5, 8},          {52, 4, 0, 0},         {52, 5, 25, 25},
        {67, 5, 0, 0},          {67, 6, 18, 18},        {32, 5, 13, 29},       {29, 8, 3840, 12240},
        {30, 8, 384, 1224},     {32, 8, 32, 104},       {52, 8, 64, 174},      {67, 8, 32, 75},
        {29, 25, 37500, 331500}, {30, 25, 3750, 33150}, {32, 25, 313, 2769},   {52, 25, 625, 5495},
        {67, 25, 313, 2740},    {31, 10, 0, 0},
    };
    // The rows follow squares of the level. Item 29 costs 60 times the square, 30 six times, and
    // 32 half of it rounded up: 1, 2, 5, 8, 13, so the refund at 5 is 29. Item 52 costs the full
    // square from level 5 on, and 67 the half from 6 on: 18 + 25 + 32 = 75 at level 8. Item 31 is
    // no book material and gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(GameControllerCore::GetBookEnhanceStuff(c.itemId, c.level), c.price) << c.itemId << " " << c.level;
        EXPECT_EQ(GameControllerCore::GetBookAllEnhanceStuff(c.itemId, c.level), c.refund) << c.itemId << " " << c.level;
    }
    // At level 0 no step has been paid, so nothing comes back.
    EXPECT_EQ(GameControllerCore::GetBookAllEnhanceStuff(29, 0), 0);
    G::D->SetBookEnhance(1, 0);
    // The price is that of the worn book's next level: at 0 it is 90000, at 7 it is 8 * 8 * 90000
    // = 5760000, and at 24 it is 25 * 25 * 90000.
    EXPECT_EQ(C().GetBookEnhanceMoney(), 90000);
    G::D->SetBookEnhance(1, 7);
    EXPECT_EQ(C().GetBookEnhanceMoney(), 5760000);
    G::D->SetBookEnhance(1, 24);
    EXPECT_EQ(C().GetBookEnhanceMoney(), 56250000);
}

// Covers both ends of the climb: the counter that goes up on reaching 8, and the limit at 25,
// where the panel closes and a further enhance is refused.
TEST_F(Books, LevelEightCountsEachTimeAndLevelTwentyFiveClosesThePanel) {
    // Reaching 8 raises the counter; a reset and a new climb to 8 raise it again.
    G::D->SetBookEnhance(1, 7);
    for (int round = 1; round <= 2; ++round) {
        GiveBookStuff(8);
        OpenWornBook();
        ASSERT_EQ(game.Press("BookDetailPanel/EnhanceButton"), "");
        ASSERT_EQ(game.Press("BookEnhancePanel/Button"), "");
        EXPECT_EQ(G::D->GetBookEnhance(1), 8);
        EXPECT_EQ(G::P->S.mBookEnhance, round);
        // The panel is still open after the step to 8, so the next press goes on to 9 with these
        // materials.
        GiveBookStuff(9);
        ASSERT_EQ(game.Press("BookEnhancePanel/Button"), "");
        EXPECT_EQ(G::P->S.mBookEnhance, round);  // 9 does not count
        ASSERT_EQ(game.Press("BgButton"), "");
        // The level is written back directly, not through the reset panel, so no refund enters the
        // bag. The next round pays with its own materials alone.
        G::D->SetBookEnhance(1, 7);
    }

    // Materials first, then coins; nothing is paid on a refusal.
    G::D->SetBookEnhance(1, 24);
    GiveBookStuff(25);
    // One coin below the price while the materials are complete, so the refusal can only be about
    // coins. The materials must still be there afterwards.
    G::P->S.mMoney = 56250000 - 1;
    OpenWornBook();
    ASSERT_EQ(game.Press("BookDetailPanel/EnhanceButton"), "");
    ASSERT_EQ(game.Press("BookEnhancePanel/Button"), "");
    EXPECT_EQ(LastToast(), "jinbibuzu！");
    EXPECT_EQ(Owned(29), 37500);
    G::P->S.mMoney = 56250000;
    ASSERT_EQ(game.Press("BookEnhancePanel/Button"), "");
    EXPECT_EQ(G::D->GetBookEnhance(1), 25);
    EXPECT_FALSE(game.Shown("BookEnhancePanel"));
    EXPECT_FALSE(game.Shown("BgButton"));
    EXPECT_EQ(game.Text(kRows + "1/NameText"), "<color=#800080ff>ChuangShuo:liutao +25</color>");

    // At 25 every line is plain and the enhance is refused.
    OpenWornBook();
    // No grey tag anywhere in the text means that no line is still locked.
    EXPECT_EQ(game.Text("BookDetailPanel/DetailText").find(kGrey), std::string::npos);
    ASSERT_EQ(game.Press("BookDetailPanel/EnhanceButton"), "");
    EXPECT_EQ(LastToast(), "dadaozuigaodengji");
    EXPECT_TRUE(game.Shown("BookDetailPanel"));

    // A reset from 25 shows and returns the whole climb.
    for (int id : C().bookStuffItemIds) C().PacketReduceItem(id, Owned(id), 0);
    ASSERT_EQ(game.Press("BookDetailPanel/ResetButton"), "");
    const std::pair<int, int> refunds[] = {{29, 331500}, {30, 33150}, {67, 2740}, {52, 5495}, {32, 2769}};
    for (auto [id, n] : refunds) EXPECT_EQ(game.Text("BookResetPanel/" + std::to_string(id) + "/CountText"), std::to_string(n));
    ASSERT_EQ(game.Press("BookResetPanel/Button"), "");
    for (auto [id, n] : refunds) EXPECT_EQ(Owned(id), n) << id;
    // The reset takes the level away but not the count of climbs to 8.
    EXPECT_EQ(G::P->S.mBookEnhance, 2);
}

// Level 3 lies between the first line's +1 and the second's +4, so exactly one line is plain.
TEST_F(Books, DetailAtLevelThreeShowsTheFirstLinePlain) {
    G::D->SetBookEnhance(1, 3);
    OpenWornBook();
    EXPECT_EQ(game.Text("BookDetailPanel/NameText"), "<color=#800080ff>ChuangShuo:liutao +3</color>");
    EXPECT_EQ(game.Text("BookDetailPanel/DetailText"),
              "[1]gongji+200\n" + kGrey + "[2]shenming+200(+4 jihuo)</color>\n" + kGrey + "[3]jichufanyujia+10%(+7 jihuo)</color>\n" +
                  kGrey + "[4]jinbidiaoluo+10%(+10 jihuo)</color>\n" + kGrey + "[5]jianshaosoudaode+2%(+13 jihuo)</color>\n" + kGrey +
                  "[6]duidirenzengjiasanhai+2%(+16 jihuo)</color>\n");
    // A book's ten slots: the last one opens at the book limit.
    C().OnClickBookItemButton(13, false);
    // The first six lines open at 1, 4, 7, 10, 13 and 16, three levels apart. Going on like that,
    // the tenth would need 28, but it shows 25.
    EXPECT_NE(game.Text("BookDetailPanel/DetailText").find("[10]shengminghuifulv+18%(+25 jihuo)</color>\n"), std::string::npos);
}

// ---- role enhance ----

struct RoleEnhance : Books {
    // Uses the book fixture's helpers for training. Level 60 is written directly, so CheckLimit
    // runs afterwards to bring what depends on the level up to date.
    void SetUp() override {
        Books::SetUp();
        G::P->S.mLevel = 60;
        C().CheckLimit();
    }
    void GiveTraining() {
        // Exactly the price of one training: 10 of each material and 100000 coins. The materials
        // are added to the bag, the coins are set.
        for (int id : C().roleStuffItemIds) Give(id, 10);
        G::P->S.mMoney = 100000;
    }
    // The role panel's training button, as a player reaches it.
    void OpenPanel() {
        ASSERT_EQ(game.Press("MenuPanel/Buttons/RoleButton"), "");
        ASSERT_EQ(game.Press("RolePanel/RoleEnhanceButton"), "");
        ASSERT_TRUE(game.Shown("RoleEnhancePanel"));
    }
    // The order life, attack, defence, crit, crit damage is shared with SetStats and the expected
    // vectors, and it is also the order in which the weighted draw counts its rows.
    std::vector<int> Stats() {
        const CharacterSave& s = G::P->S;
        return {s.mLife, s.mAtk, s.mDef, s.mCrt, s.mCrtDamage};
    }
    // Needs five values, in the order of Stats; the size is not checked.
    void SetStats(std::vector<int> v) {
        CharacterSave& s = G::P->S;
        s.mLife = v[0], s.mAtk = v[1], s.mDef = v[2], s.mCrt = v[3], s.mCrtDamage = v[4];
    }
};

// Follows one successful training from the draws to the save. The treasure is worn first, since
// training is refused without it and it also raises the chance.
TEST_F(RoleEnhance, MainRoadATrainingPaysShiftsOneStatAndSaves) {
    Wear(ITEMID::ShenSouMiJi);
    GiveTraining();
    OpenPanel();
    EXPECT_EQ(game.Text("MenuPanel/Title"), "XiuLian");
    EXPECT_EQ(game.Text("RoleEnhancePanel/MoneyText"), "100000");
    EXPECT_EQ(game.Text("RoleEnhancePanel/PropertyText"), "shenming：0\ngongji：0\nfanyu：0\nbaoji：0\nbaosan：0");
    for (int id : C().roleStuffItemIds) {
        EXPECT_TRUE(game.Active(kRoleStuff + std::to_string(id))) << id;
        EXPECT_EQ(game.Text(kRoleStuff + std::to_string(id) + "/CountText"), Green("10") + "/10") << id;
    }

    // Rows have equal weights: 0.5 picks the third, mDef; d = 7; 0.1 is below 60 % (50 and
    // the treasure's 10).
    EXPECT_EQ(G::P->mRoleEnhanceRate, 60);
    const int def = G::P->mDef;
    // The draws are queued as they are used: the row, the amount, then the success roll. With five
    // equal rows, 0.5 falls at 2.5, which is the third.
    R().ForceValue(0.5f);
    R().ForceRange(7);
    R().ForceValue(0.1f);
    ASSERT_EQ(game.Press("RoleEnhancePanel/Button"), "");
    // An empty queue shows that the training used each forced draw.
    EXPECT_FALSE(R().HasForced());
    EXPECT_EQ(Stats(), (std::vector<int>{0, 0, 7, 0, 0}));
    EXPECT_EQ(G::P->mDef, def + 7);
    OpenRolePanel();
    EXPECT_EQ(RoleLines().at(2), "fanyu:" + std::to_string(def + 7));
    ASSERT_EQ(game.Press("RolePanel/RoleEnhanceButton"), "");
    EXPECT_EQ(LastToast(), Green("fanyu+7"));
    EXPECT_EQ(G::P->S.mMoney, 0);
    for (int id : C().roleStuffItemIds) EXPECT_EQ(Owned(id), 0) << id;
    EXPECT_EQ(G::P->S.mRoleEnhance, 1);
    EXPECT_EQ(game.Text("RoleEnhancePanel/PropertyText"), "shenming：0\ngongji：0\nfanyu：7\nbaoji：0\nbaosan：0");
    EXPECT_EQ(game.Text(kRoleStuff + "29/CountText"), Red("0") + "/10");

    // The training saved itself.
    game.Restart();
    // No save is called in this test, so these fields can only come from the one made by the
    // training.
    EXPECT_EQ(game.Field("mDef"), "7");
    EXPECT_EQ(game.Field("mMoney"), "0");
    EXPECT_EQ(game.Field("mRoleEnhance"), "1");
}

// Each step removes one obstacle, so the next refusal shows up: treasure, materials, coins, and
// last the caps. The checks after the last refusal confirm that none of them cost anything.
TEST_F(RoleEnhance, RefusalsComeInOrderAndPayNothing) {
    OpenPanel();
    auto press = [&] {
        EXPECT_EQ(game.Press("RoleEnhancePanel/Button"), "");
        return LastToast();
    };
    // Everything but the treasure: only the treasure toast (a treasure in the bag is not worn).
    GiveTraining();
    Give(ITEMID::ShenSouMiJi, 1);
    EXPECT_EQ(press(), "xuyaoxiedaibaowu：" + Red("shensoumiji"));
    Wear(ITEMID::ShenSouMiJi);
    // Leaves 9 of item 57, one short, while the other materials still suffice.
    C().PacketReduceItem(57, 1, 0);
    EXPECT_EQ(press(), "cailiaobuzu！");
    Give(57, 1);
    G::P->S.mMoney = 99999;
    EXPECT_EQ(press(), "jinbibuzu！");
    G::P->S.mMoney = 100000;
    // All five values are exactly at their caps, so no row is left to draw from.
    SetStats({2500, 2500, 750, 250, 250});
    EXPECT_EQ(press(), "quanbudadaoshanxian！");
    EXPECT_EQ(G::P->S.mMoney, 100000);
    EXPECT_EQ(Owned(29), 10);
    EXPECT_EQ(G::P->S.mRoleEnhance, 0);
    // One break-through doubles every cap.
    G::P->S.mRebornUpCount = 1;
    // The doubled cap of 5000 reopens life at 2500. The draw of 0.0 takes the first row, the
    // amount is 50 and the roll succeeds, which gives 2550.
    R().ForceValue(0.0f);
    R().ForceRange(50);
    R().ForceValue(0.0f);
    EXPECT_EQ(press(), Green("shenming+50"));
    EXPECT_EQ(Stats(), (std::vector<int>{2550, 2500, 750, 250, 250}));
}

TEST_F(RoleEnhance, CapsFailedRollsAndTheOnlyOpenRow) {
    Wear(ITEMID::ShenSouMiJi);
    OpenPanel();
    struct Case {
        std::vector<int> before;
        float pick;  // the weighted draw
        int d;
        float roll;  // success below 0.6
        std::vector<int> after;
        std::string toast;
    };
    // Picks of 0.7 fall at 3.5 of five rows, the fourth, mCrt. A roll of 0.6 already fails, as
    // success needs a value below the chance. In the first row 3 - 5 is held at 0, yet the toast
    // still names the full 5.
    const Case cases[] = {
        // A failure takes d away, but never below 0.
        {{0, 0, 0, 3, 0}, 0.7f, 5, 0.9f, {0, 0, 0, 0, 0}, Red("baoji-5")},
        {{0, 0, 0, 30, 0}, 0.7f, 5, 0.6f, {0, 0, 0, 25, 0}, Red("baoji-5")},
        // 2499 still takes part and may pass the cap; 2500 no longer does.
        {{2499, 2500, 750, 250, 250}, 0.99f, 50, 0.0f, {2549, 2500, 750, 250, 250}, Green("shenming+50")},
        {{2500, 2499, 750, 250, 250}, 0.0f, 10, 0.0f, {2500, 2509, 750, 250, 250}, Green("gongji+10")},
        // Only mDef is open: any draw picks it.
        {{2500, 2500, 749, 250, 250}, 0.0f, 3, 0.5f, {2500, 2500, 752, 250, 250}, Green("fanyu+3")},
        {{2500, 2500, 749, 250, 250}, 0.99f, 15, 0.5f, {2500, 2500, 764, 250, 250}, Green("fanyu+15")},
    };
    for (const Case& c : cases) {
        SetStats(c.before);
        GiveTraining();
        // The row is drawn even when only one is open, so three values are queued in each case; a
        // leftover would shift the draws of the next one.
        R().ForceValue(c.pick);
        R().ForceRange(c.d);
        R().ForceValue(c.roll);
        ASSERT_EQ(game.Press("RoleEnhancePanel/Button"), "");
        EXPECT_FALSE(R().HasForced());
        EXPECT_EQ(Stats(), c.after) << c.toast;
        EXPECT_EQ(LastToast(), c.toast);
    }
    // The amount stays within the row's range: a forced value outside it is clamped.
    SetStats({0, 0, 0, 0, 0});
    GiveTraining();
    R().ForceValue(0.7f);
    R().ForceRange(99);
    R().ForceValue(0.0f);
    ASSERT_EQ(game.Press("RoleEnhancePanel/Button"), "");
    // The row mCrt allows at most 5, so the forced 99 counts as 5.
    EXPECT_EQ(Stats(), (std::vector<int>{0, 0, 0, 5, 0}));
}

// ---- reborn ----

struct Reborn : Books {
    void WearTheSet() {
        // The mount and four more items, each put into the slot of its own type. Both tests need
        // the full set before they vary level or mount.
        for (int id : {ITEMID::MountZhuQue, 407, 408, 409, 448}) Wear(id);
    }
    const std::string kRefusal =
        "zhuanbeizhuque\n每次重生增加100点生命，上限加10000点。\n重生低概率突破修炼上限，最高9重，突破概率受物品掉落概率加成。";
};

// Reborn at level 70 without a break-through. It must reset level and experience, drop missions
// and their rows, restore the fight count, refresh the panels and save.
TEST_F(Reborn, MainRoadBackToFifteenWithMissionsClearedAndSaved) {
    WearTheSet();
    G::P->S.mLevel = 70;
    G::P->S.mExp = 1234;
    G::P->S.mMaxExp = 999999;
    ASSERT_TRUE(C().CreateMission(MISSION_TYPE::Dungeon, 1, 1, "n", 0));
    ASSERT_EQ(G::Missions.size(), 1u);
    // The row's path is built from the mission's id while the mission exists; afterwards the map
    // is empty and the id could no longer be read.
    const std::string row = "MissionPanel/AScrollView/Viewport/Content/" + std::to_string(G::Missions.begin()->first);
    ASSERT_NE(game.Find(row), nullptr);
    C().UpdateProperty("Player");
    const int life = G::P->mLife;
    // Read after the totals are recomputed. The chance is this rate / 100 * 0.05, so a rate of 100
    // gives 0.05. A draw equal to the chance does not break through, because it has to be below
    // it.
    const int drop = G::P->mItemDropRate;
    // A value set apart, so that the return to mFightCount can be seen.
    G::fightCount = 1;

    // No break-through: the draw is at the chance.
    R().ForceValue(static_cast<float>(drop) / 100.0f * 0.05f);
    OpenRolePanel();
    ASSERT_EQ(game.Press("RolePanel/RebornButton"), "");
    EXPECT_FALSE(R().HasForced());
    const CharacterSave& s = G::P->S;
    EXPECT_EQ(s.mLevel, 15);
    EXPECT_EQ(s.mExp, 0);
    EXPECT_EQ(s.mMaxExp, 10125);
    EXPECT_EQ(s.mRebornCount, 1);
    // The reborn is counted, but the caps stay as they were.
    EXPECT_EQ(s.mRebornUpCount, 0);
    EXPECT_TRUE(G::Missions.empty());
    EXPECT_EQ(game.Find(row), nullptr);
    EXPECT_EQ(G::fightCount, G::P->mFightCount);
    EXPECT_EQ(game.Text("AdventurePanel/FightCountText"), std::to_string(G::P->mFightCount));
    EXPECT_EQ(LastToast(), "chongsheng");
    EXPECT_FALSE(game.Shown("MessagePanel"));
    EXPECT_EQ(game.Text("MenuPanel/Property/LevelText"), "15");
    // Lower level, plus 100 life for the reborn, on the role panel too.
    const int lifeAt15 = G::P->mLife;
    ExpectRoleTotals();
    const auto lines = RoleLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "重生次数:1"), lines.end());
    EXPECT_LT(lifeAt15, life);
    // Takes the reborn out for a moment to measure its share: the level is the same on both sides,
    // so the difference of 100 is its life bonus. The count is put back afterwards.
    G::P->S.mRebornCount = 0;
    C().UpdateProperty("Player");
    EXPECT_EQ(lifeAt15 - G::P->mLife, 100);
    G::P->S.mRebornCount = 1;

    // It saved itself.
    game.Restart();
    // Read after a restart with no save call in the test, so the reborn itself must have written
    // them.
    EXPECT_EQ(game.Field("mLevel"), "15");
    EXPECT_EQ(game.Field("mMaxExp"), "10125");
    EXPECT_EQ(game.Field("mRebornCount"), "1");
    EXPECT_TRUE(G::Missions.empty());
}

// Fails one requirement at a time, level first and then the mount, and expects the same message
// for both. Then it checks the break-through just inside its chance and at its upper limit.
TEST_F(Reborn, RequirementsAndTheBreakThrough) {
    // Level 69 with the set worn, and level 70 with the mount only in the bag.
    WearTheSet();
    G::P->S.mLevel = 69;
    OpenRolePanel();
    ASSERT_EQ(game.Press("RolePanel/RebornButton"), "");
    EXPECT_TRUE(game.Shown("MessagePanel"));
    EXPECT_EQ(game.Text("MessagePanel/ScrollView/Viewport/Text"), kRefusal);
    EXPECT_EQ(G::P->S.mLevel, 69);
    ASSERT_EQ(game.Press("BgButton"), "");
    G::P->S.mLevel = 70;
    // Clears only the slot; the mount's record stays in the bag, which must not be enough.
    G::P->S.mMount = 0;
    C().OnClickRebornButton();
    EXPECT_TRUE(game.Shown("MessagePanel"));
    EXPECT_EQ(G::P->S.mLevel, 70);
    EXPECT_EQ(G::P->S.mRebornCount, 0);
    ASSERT_EQ(game.Press("BgButton"), "");
    Wear(ITEMID::MountZhuQue);

    // Just below the chance: a break-through, with its message.
    C().UpdateSmithyPanel(true);  // the smithy's rows of level 70, before the forced draw
    C().UpdateProperty("Player");
    // Same expression as the game's, in the same order of float operations, so the draw can be
    // placed directly beside the limit. It is computed after UpdateProperty, which sets the drop
    // rate.
    const float rate = static_cast<float>(G::P->mItemDropRate) / 100.0f * 0.05f;
    // The largest float below the chance. With the equal draw of the test before, this pins the
    // comparison to strictly below.
    R().ForceValue(std::nextafter(rate, 0.0f));
    C().OnClickRebornButton();
    EXPECT_EQ(G::P->S.mRebornUpCount, 1);
    EXPECT_EQ(game.Text("MessagePanel/ScrollView/Viewport/Text"), "突破达到修炼上限：1重");
    bool logged = false;
    // Only the chance is compared; the draw logged after "tmpRate= " is left open.
    for (const auto& line : game.Log().Lines()) logged = logged || line.starts_with("rebornRate = " + FloatToText(rate) + ", tmpRate= ");
    EXPECT_TRUE(logged);

    // At 9 no draw raises it further.
    G::P->S.mLevel = 70;
    G::P->S.mRebornUpCount = 9;
    // The lowest possible draw would break through at any chance above 0, so only the limit of 9
    // can hold the count.
    R().ForceValue(0.0f);
    C().OnClickRebornButton();
    EXPECT_EQ(G::P->S.mRebornUpCount, 9);
    // The second reborn still counts, even though it could no longer raise the caps.
    EXPECT_EQ(G::P->S.mRebornCount, 2);
}
