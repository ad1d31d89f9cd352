// The forges' prices, refusals and edge cases: every cost is checked before anything is paid,
// each refusal names what the forge's own order says, and the draws stay in their ranges.
#include <gtest/gtest.h>

#include <map>
#include <set>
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
#include "tests/scenario/forges_fixture.h"

using namespace forgetest;

namespace {

// Fixture for the forge tests. It adds two helpers to ForgeGame: Row makes test-only item rows,
// and FillBag adds single copies of item 231 until the wanted number of equipment rows is reached.
// FillBag only adds rows, so a test that needs a full bag does that case last or empties the bag
// afterwards.
struct Forges : ForgeGame {
    // A copy of an item's row under a new id, with another level and colour.
    int Row(int from, int id, int level, const std::string& color) {
        // The row is copied by value, so the source row stays as it was. Writing to an id that
        // already exists replaces it, which lets the loops below reuse one id such as 9001 for
        // every case. The source id must exist, because at throws otherwise.
        ItemInfo info = G::ItemInfos.at(from);
        info.id = id;
        info.level = level;
        info.color = color;
        G::ItemInfos[id] = info;
        return id;
    }
    // Equipment rows up to n.
    void FillBag(int n) {
        while (C().PacketEquipmentRows() < n) Give(231, 1, 0, "c");
    }
};

}  // namespace

TEST_F(Forges, PricesFollowLevelColourAndSinglePrecision) {
    struct Case {
        int level;
        const char* color;
        int qualityCoins, qualityStones, enchantCoins, enchantDiamonds;
    };
    // The coins follow level x 50 x a colour factor, with w 1, b 3, p 4, o 5 and r 6: level 50
    // blue is 50 x 50 x 3 = 7500. Level 3 blue expects 451 and not the exact 450, so a change to
    // integer arithmetic would fail here. Stones are a fifth of level x factor, rounded up: 3 x 3
    // / 5 = 1.8 gives 2.
    for (Case k : {Case{50, "b", 7500, 30, 75000, 75}, Case{3, "b", 451, 2, 270, 1},
                   Case{6, "b", 901, 4, 1080, 2}, Case{81, "w", 4051, 17, 65610, 66},
                   Case{1, "w", 50, 1, 10, 1}, Case{10, "w", 500, 2, 1000, 1},
                   Case{100, "r", 30000, 120, 600000, 600}, Case{80, "p", 16000, 64, 256000, 256},
                   Case{100, "o", 25000, 100, 500000, 500}}) {
        SCOPED_TRACE(std::to_string(k.level) + k.color);
        // The price methods take no item argument and read the selected row from G::CS, so each
        // case has to put its own row there first.
        G::CS->itemInfo = G::ItemInfos.at(Row(231, 9001, k.level, k.color));
        EXPECT_EQ(C().GetQualityMoneyCount(), k.qualityCoins);
        EXPECT_EQ(C().GetQualityStoneCount(), k.qualityStones);
        EXPECT_EQ(C().GetEnchantMoneyCount(), k.enchantCoins);
        // Diamonds are a thousandth of the enchant coins, rounded up: level 6 blue costs 6 x 6 x
        // 10 x 3 = 1080 coins, or 2 diamonds, and even 10 coins still cost 1 diamond.
        EXPECT_EQ(C().GetEnchantGoldCount(), k.enchantDiamonds);
    }

    // Stars: diamonds, then items 31, 33, 51, 52, 65, per whole five levels.
    const std::map<int, std::vector<int>> stars{{4, {0, 0, 0, 0, 0, 0}},
                                                {100, {200, 260, 60, 120, 20, 80}},
                                                {104, {200, 260, 60, 120, 20, 80}}};
    // Integer division sets the price: levels 100 and 104 both hold 20 whole fives, so both cost
    // 20 x 10 = 200 diamonds, while level 4 holds none and is free. Item 29 is no star material
    // and has to give 0, not an error.
    for (const auto& [level, prices] : stars) {
        const ItemInfo& info = G::ItemInfos.at(Row(400, 9002, level, "r"));
        EXPECT_EQ(C().GetStarGold(info), prices[0]) << level;
        int i = 1;
        for (int id : {31, 33, 51, 52, 65}) EXPECT_EQ(C().GetStarStuff(info, id), prices[i++]) << level;
        EXPECT_EQ(C().GetStarStuff(info, 29), 0);
    }

    // Treasure enhance: coins and the eight materials 53, 48, 56, 57, 52, 51, 66, 65.
    struct Step {
        const char* color;
        int target, coins;
        std::vector<int> stuff;
    };
    // Coins start at 20000 for white and 120000 for red and double with each step, so red step 5
    // is 120000 x 16 = 1920000. A zero marks a material the step does not use. The amounts are
    // matched by position with treasureStuffItemIds, so both orders must agree.
    for (const Step& k : {Step{"r", 1, 120000, {12, 15, 18, 0, 0, 0, 0, 0}},
                          Step{"w", 1, 20000, {2, 2, 3, 0, 0, 0, 0, 0}},
                          Step{"w", 2, 40000, {4, 5, 0, 8, 0, 0, 0, 0}},
                          Step{"w", 3, 80000, {8, 0, 0, 0, 8, 9, 11, 0}},
                          Step{"w", 4, 160000, {16, 0, 0, 0, 16, 19, 0, 17}},
                          Step{"r", 5, 1920000, {192, 0, 0, 0, 192, 230, 268, 0}}}) {
        SCOPED_TRACE(std::string(k.color) + std::to_string(k.target));
        const ItemInfo& info = G::ItemInfos.at(Row(101, 9003, 1, k.color));
        EXPECT_EQ(C().GetTreasureEnhanceMoney(info, k.target), k.coins);
        for (size_t i = 0; i < k.stuff.size(); ++i)
            EXPECT_EQ(C().GetTreasureEnhanceStuff(info, C().treasureStuffItemIds[i], k.target), k.stuff[i])
                << C().treasureStuffItemIds[i];
    }
    // Row 9003 still holds the red colour of the last case above, so the sum runs over red prices:
    // 120000 x (1 + 2 + 4 + 8 + 16) = 3720000. Reordering the cases would change what is summed.
    int total = 0;
    for (int t = 1; t <= 5; ++t) total += C().GetTreasureEnhanceMoney(G::ItemInfos.at(9003), t);
    EXPECT_EQ(total, 120000 + 240000 + 480000 + 960000 + 1920000);

    // The smithy's default price: a blue level-40 recipe without its own price.
    ASSERT_EQ(G::SmithyInfos.at(279).money, 0);
    // The recipe's own price was just asserted to be 0, so this reaches the default: 3 for blue,
    // times level 40, times 400, makes 48000 coins.
    EXPECT_EQ(C().GetSmithyMoney(279), 3 * 40 * 400);
}

TEST_F(Forges, ChestsReserveOneRowEachAndToastOnlyOrangeTreasuresAmongMany) {
    // Twenty-one chests cover the whole test: a refused batch of ten, then one, then ten, which
    // leaves ten. The stack must exist before the next line can select it.
    Have(ITEMID::Chest3, 21);
    Select(C().PacketGetItem(ITEMID::Chest3));
    FillBag(299);
    // The opened-chest counter is read before the refused batch, so the checks can tell that a
    // refusal leaves both the counter and the chest stack alone. With 299 of 300 rows taken, ten
    // chests do not fit.
    const int opened = S().mChest;
    C().OpenChest(10);
    EXPECT_EQ(LastToast(game), "beibaoyimanwufa");
    EXPECT_EQ(Owned(ITEMID::Chest3), 21);
    EXPECT_EQ(S().mChest, opened);

    // One chest fits the one free row; its item is shown.
    R().ForceValue(0.9f);    // a treasure
    // Forced values are used up in the order they were queued: the first decides between fixed
    // list and treasure, the second the colour, and the range draw then picks the entry within
    // that colour. Index 0 of orange is item 141.
    R().ForceValue(0.995f);  // orange
    R().ForceRange(0);
    C().OpenChest(1);
    EXPECT_EQ(Owned(ITEMID::Chest3), 20);
    EXPECT_EQ(Owned(141), 1);
    EXPECT_EQ(S().mChest, opened + 1);
    const std::string orange = G::T->colorInfos.at("o").colorStr + G::ItemInfos.at(141).name + "x1</color>";
    EXPECT_EQ(LastToast(game), orange);

    // Ten at once: props from the fixed list stay silent, purple treasures too.
    while (C().PacketEquipmentRows() > 200) C().PacketReduceItem(231, 1, C().PacketGetItem(231)->mId);
    game.Advance(10);  // the earlier toasts are gone
    // The pattern gives four props (n = 0, 3, 6, 9), three orange treasures (1, 4, 7) and three
    // purple ones (2, 5, 8). A prop uses one value and one range, a treasure two values and one
    // range, so the queue must match this order exactly.
    for (int n = 0; n < 10; ++n) {
        if (n % 3 == 0) {
            R().ForceValue(0.5f);  // the fixed list: item 26
            R().ForceRange(0);
        } else {
            R().ForceValue(0.9f);
            R().ForceValue(n % 3 == 1 ? 0.995f : 0.9f);  // orange or purple
            R().ForceRange(0);
        }
    }
    const int purple = Owned(131);
    C().OpenChest(10);
    // An empty queue proves that the ten chests made exactly the draws prepared for them. A
    // leftover would mean a skipped draw and would also leak into later draws.
    EXPECT_FALSE(R().HasForced());
    EXPECT_EQ(Owned(ITEMID::Chest3), 10);
    EXPECT_EQ(S().mChest, opened + 11);
    EXPECT_EQ(Owned(141), 1 + 3);
    EXPECT_EQ(Owned(26), 4);
    // Achievement toasts may join; item toasts are only the orange treasures'.
    const std::string silent[] = {G::T->colorInfos.at("p").colorStr + G::ItemInfos.at(131).name + "x1</color>",
                                  G::T->colorInfos.at(G::ItemInfos.at(26).color).colorStr +
                                      G::ItemInfos.at(26).name + "x1</color>"};
    // Toasts are counted by their full text, colour tag included, so an unrelated toast cannot
    // raise the number. Those already marked for destruction are skipped, since they can still
    // hang in the panel until they are removed.
    int oranges = 0;
    for (const auto& t : game.Find("ToastPanel")->Children()) {
        if (t->MarkedForDestroy()) continue;
        const std::string text = t->Get<eng::Text>("ToastText")->GetText();
        oranges += text == orange;
        EXPECT_NE(text, silent[0]);
        EXPECT_NE(text, silent[1]);
    }
    EXPECT_EQ(oranges, 3);
    EXPECT_EQ(Owned(131), purple + 3);

    // No save is requested here, so the values found after the restart show that opening chests
    // stores the chest stack, the treasure and the counter by itself.
    game.Restart();
    EXPECT_EQ(Owned(ITEMID::Chest3), 10);
    EXPECT_EQ(Owned(141), 4);
    EXPECT_EQ(G::P->S.mChest, opened + 11);
}

TEST_F(Forges, AChestColourWithoutTreasuresGivesAnItemOfItsFixedList) {
    // Erasing ends the life of the current iterator, so both branches hand back the next one:
    // erase returns it, and std::next steps past a row that stays. With every white treasure gone,
    // the colour drawn below has nothing to offer.
    for (auto it = G::ItemInfos.begin(); it != G::ItemInfos.end();)
        it = it->second.type == "t" && it->second.color == "w" ? G::ItemInfos.erase(it) : std::next(it);
    Have(ITEMID::Chest1, 1);
    Select(C().PacketGetItem(ITEMID::Chest1));
    const int food = Owned(39);
    R().ForceValue(0.9f);  // a treasure
    R().ForceValue(0.0f);  // white, of which none is left
    // The range draw is made on the fixed list and not on the empty treasure list: index 2 is item
    // 39. The empty queue checked afterwards shows that the fallback needs no further draw.
    R().ForceRange(2);     // the fixed list's third entry
    C().OpenChest(1);
    EXPECT_FALSE(R().HasForced());
    EXPECT_EQ(Owned(ITEMID::Chest1), 0);
    EXPECT_EQ(Owned(39), food + 1);
}

TEST_F(Forges, GoldBagsShareOneDrawAndThePotionStopsAtTheCap) {
    Have(ITEMID::GoldBag, 60);
    Select(C().PacketGetItem(ITEMID::GoldBag));
    const int gold = S().mGold;
    // One forced draw of 7 serves all fifty bags, so the gain is 50 x 7 = 350. If each bag drew
    // for itself, the other 49 would take unforced values and the sum would not be fixed.
    R().ForceRange(7);
    C().OpenGoldBag(50);
    EXPECT_EQ(S().mGold, gold + 350);
    EXPECT_EQ(LastToast(game), C().Green("zhuanshix350"));
    EXPECT_EQ(Owned(ITEMID::GoldBag), 10);
    // A batch larger than the stack is refused as a whole. The ten remaining bags are not opened
    // as a smaller batch, and neither count nor diamonds move.
    C().OpenGoldBag(50);  // ten left: nothing
    EXPECT_EQ(Owned(ITEMID::GoldBag), 10);
    EXPECT_EQ(S().mGold, gold + 350);

    // 995 of 1000: the potion is taken, then refused.
    Have(ITEMID::VipExpPotion, 3);
    Select(C().PacketGetItem(ITEMID::VipExpPotion));
    // The limit is tested before the potion's 10 diamonds are added, so a start at 995 still
    // passes and ends above 1000. The second use then meets a total over the limit and is refused
    // with the potion kept.
    S().mGoldExchange = 995;
    C().UseVipExpPotion();
    EXPECT_EQ(S().mGold, gold + 360);
    EXPECT_EQ(Owned(ITEMID::VipExpPotion), 2);
    EXPECT_EQ(LastToast(game), C().Green("duihuanzhanshix10"));
    C().UseVipExpPotion();
    EXPECT_EQ(Owned(ITEMID::VipExpPotion), 2);
    EXPECT_EQ(S().mGold, gold + 360);
    EXPECT_EQ(LastToast(game), "zuiduoduihuan1000zhuanshi！qintishenvip");

    // The restart returns to gold + 350: the 10 diamonds of the potion were held in memory only,
    // whereas the bags' gain was already stored.
    game.Restart();  // the bags saved, the potion waits for the next full save
    EXPECT_EQ(Owned(ITEMID::GoldBag), 10);
    EXPECT_EQ(G::P->S.mGold, gold + 350);
}

TEST_F(Forges, SmithyRowsArriveWithTheLevelAndMarkOnlyAfterLoading) {
    const std::string equip = "SmithyPanel/EquipmentScrollView/Viewport/Content/";
    EXPECT_TRUE(game.Find(equip + "231"));
    EXPECT_TRUE(game.Find("SmithyPanel/PropScrollView/Viewport/Content/30"));
    EXPECT_FALSE(game.Canvas()->TryFind(equip + "279"));
    EXPECT_FALSE(game.Active("MainPanel/SmithyButton/MarkRed"));
    EXPECT_FALSE(game.Active("MainPanel/MountButton/MarkRed"));
    // Setting the level field builds no rows by itself. GainExp(0) runs the refresh without adding
    // experience, so 39 and 40 can be tested on either side of recipe 279's level.
    S().mLevel = 39;
    C().GainExp(0);
    EXPECT_FALSE(game.Canvas()->TryFind(equip + "279"));
    S().mLevel = 40;
    C().GainExp(0);
    EXPECT_EQ(game.Text(equip + "279/LevelText"), "Lv40");
    // Both markers were off after loading although rows such as 231 were already there, so it is
    // the arrival of a new row during play that lights them, not the presence of rows.
    EXPECT_TRUE(game.Active("MainPanel/SmithyButton/MarkRed"));
    EXPECT_TRUE(game.Active("MainPanel/MountButton/MarkRed"));
    // A row that went away comes back with the next experience, at the same level too.
    game.Find(equip + "231")->Destroy();
    // The frame lets the destruction take effect. Without it the row could still be found, and its
    // return after GainExp would prove nothing.
    game.Frame();
    ASSERT_FALSE(game.Canvas()->TryFind(equip + "231"));
    C().GainExp(0);
    EXPECT_TRUE(game.Canvas()->TryFind(equip + "231"));
}

TEST_F(Forges, SmithyChecksCoinsMaterialsAndABagRowBeforeItPays) {
    const std::string row = "SmithyPanel/EquipmentScrollView/Viewport/Content/237";
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    S().mLevel = 5;
    ASSERT_EQ(game.Press("MainPanel/SmithyButton"), "");
    ASSERT_EQ(game.Toggle(row, true), "");
    const int price = C().GetSmithyMoney(237);
    struct Case {
        int money, stones, rows;
        const char* toast;
    };
    // The first case is short of both coins and item 31 and must name the coins, which fixes that
    // order. The third has everything but a free row. It stands last because the rows it adds
    // would otherwise block the cases before it.
    for (Case k : {Case{price - 1, 0, 0, "jinbibuzu"}, Case{price, 0, 0, "cailiaobuzu"},
                   Case{price, 1, 300, "beibaoyimanwufa"}}) {
        SCOPED_TRACE(k.toast);
        S().mMoney = k.money;
        Have(29, 1);
        Have(45, 1);
        Have(31, k.stones);
        FillBag(k.rows);
        ASSERT_EQ(game.Press("SmithyPanel/DetailPanel/MakeButton"), "");
        EXPECT_EQ(LastToast(game), k.toast);
        EXPECT_EQ(S().mMoney, k.money);
        // Two of the three materials are held once each, so the sum is 2 plus the stones of the
        // case. Any material taken by a refused press would lower it.
        EXPECT_EQ(Owned(29) + Owned(45) + Owned(31), 2 + k.stones);
        EXPECT_EQ(Owned(237), 0);
    }
    while (C().PacketEquipmentRows() > 0) C().PacketReduceItem(231, 1, C().PacketGetItem(231)->mId);
    // Twice in a row while it lasts; the detail follows the counts.
    S().mMoney = 2 * price;
    Have(29, 2);
    Have(45, 2);
    Have(31, 2);
    // The stock covers exactly two swords. All three materials fall together from 2 to 1 to 0, so
    // the text turns from a green 1 to a red 0, and the coins end at zero.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(game.Press("SmithyPanel/DetailPanel/MakeButton"), "");
        EXPECT_EQ(Owned(237), n);
        EXPECT_EQ(game.Text("SmithyPanel/DetailPanel/CountText2"),
                  (n == 1 ? C().Green("1") : C().Red("0")) + "/1");
    }
    EXPECT_EQ(S().mMoney, 0);
    EXPECT_EQ(S().mSmithyCount, 2);
}

TEST_F(Forges, QualityAndEnchantRefuseInTheirOwnOrderAndPayNothing) {
    auto sword = Give(279, 1, 0, "b");
    Select(sword);
    const int ext = sword->mQualityExt;
    const int coins = C().GetQualityMoneyCount(), stones = C().GetQualityStoneCount();
    struct Case {
        int money, stones;
        const char* toast;
    };
    // In the second case coins and stones are each one short and the coins are named, so coins are
    // checked first. The last case has exact coins and lacks a single stone, which tests the
    // boundary of the stone check.
    for (Case k : {Case{coins - 1, 0, "jinbibuzu！"}, Case{coins - 1, stones - 1, "jinbibuzu！"},
                   Case{coins, 0, "cailiaobuzu！"}, Case{coins, stones - 1, "cailiaobuzu！"}}) {
        SCOPED_TRACE(std::to_string(k.money) + "/" + std::to_string(k.stones));
        S().mMoney = k.money;
        Have(ITEMID::MagicStone, k.stones);
        C().OnClickQualityButton();
        EXPECT_EQ(LastToast(game), k.toast);
        EXPECT_EQ(S().mMoney, k.money);
        EXPECT_EQ(Owned(ITEMID::MagicStone), k.stones);
        EXPECT_EQ(sword->mQualityExt, ext);
    }
    // A re-roll may come out lower: factor 0.5 caps it at half the ceiling.
    S().mMoney = coins;
    Have(ITEMID::MagicStone, stones);
    // The two forced draws lead to factor 0.5, and the result is rounded up: a ceiling of 41 would
    // give 21. The roll replaces the old value instead of keeping the better one.
    R().ForceValue(1.0f);
    R().ForceValue(0.0f);
    C().OnClickQualityButton();
    EXPECT_EQ(sword->mQualityExt, CeilToInt(0.5f * static_cast<float>(C().MaxQualityExt(*sword))));
    EXPECT_EQ(S().mQualityCount, 1);

    // Each currency is one short, so each button has to refuse with its own message. The type must
    // stay "n" and the counter 0, since a refused enchant is not counted.
    S().mMoney = C().GetEnchantMoneyCount() - 1;
    S().mGold = C().GetEnchantGoldCount() - 1;
    C().OnClickEnchantButton("money");
    EXPECT_EQ(LastToast(game), "jinbibuzu！");
    C().OnClickEnchantButton("gold");
    EXPECT_EQ(LastToast(game), "zhuanshibuzu！");
    EXPECT_EQ(sword->mEnchantType, "n");
    EXPECT_EQ(S().mEnchantCount, 0);
}

TEST_F(Forges, EnchantGradesStayInTheirRangesAndOnlyDiamondSssCounts) {
    auto sword = Give(231, 1, 0, "c");
    Select(sword);
    // The treasure key "t" is drawn again.
    S().mMoney = 10;
    // The first value lands on "t", which a sword cannot keep, so a second value is drawn and
    // gives "a". The range draw for the grade comes after the type is settled.
    R().ForceValue(0.7f);  // "t"
    R().ForceValue(0.0f);  // "a"
    R().ForceRange(1);
    C().OnClickEnchantButton("money");
    EXPECT_EQ(sword->mEnchantType, "a");

    std::map<int, int> coinGrades, diamondGrades;
    // Money is reset to the exact price before every press, 10 coins or 1 diamond for this level 1
    // white sword, so no press is refused. Sixty rounds of two presses plus the forced one above
    // make the 121 counted at the end.
    for (int n = 0; n < 60; ++n) {
        S().mMoney = 10;
        C().OnClickEnchantButton("money");
        ++coinGrades[sword->mEnchantLevel];
        EXPECT_NE(sword->mEnchantType, "t");
        S().mGold = 1;
        C().OnClickEnchantButton("gold");
        ++diamondGrades[sword->mEnchantLevel];
    }
    // The maps are ordered by grade, so their first and last keys are the lowest and highest
    // grades drawn. Coins reach 1 to 5 and diamonds 3 to 7. Grade 7 is therefore out of reach for
    // coins, and the SSS counter must equal the diamond map's entry for it.
    EXPECT_EQ(coinGrades.begin()->first, 1);
    EXPECT_EQ(coinGrades.rbegin()->first, 5);
    EXPECT_EQ(diamondGrades.begin()->first, 3);
    EXPECT_EQ(diamondGrades.rbegin()->first, 7);
    EXPECT_EQ(S().mEnchantSSS, diamondGrades[7]);
    EXPECT_EQ(S().mEnchantCount, 121);
}

TEST_F(Forges, StarsAreFreeBelowFiveLevelsAndRefuseShortDiamondsAsMaterials) {
    // Star level 4 at item level 4: slot 5, nothing to pay, no material shown.
    auto light = Give(Row(400, 9400, 4, "r"), 1, 4, "b");
    Select(light);
    game.Find("StarPanel")->SetActive(true);
    C().UpdateStarPanel();
    for (int id : C().starStuffItemIds)
        EXPECT_FALSE(game.Active("StarPanel/ScrollView/Viewport/Content/" + IntToText(id))) << id;
    EXPECT_EQ(game.Text("StarPanel/GoldText"), C().Green("0"));
    // With no diamonds at all the press still succeeds, since level 4 holds no whole five levels
    // and the price is 0. The fifth slot changes from "n" to a real code, and the reset counter
    // goes up.
    S().mGold = 0;
    ASSERT_EQ(light->mStar5, "n");
    C().OnClickStarButton();
    EXPECT_NE(light->mStar5, "n");
    EXPECT_EQ(S().mArtifactReset, 1);

    // Level 50: everything but diamonds, then everything but one stone.
    auto helmet = Give(400, 1, 1, "b");
    Select(helmet);
    // Level 50 holds ten whole fives, so the amounts are half of those for level 100, for example
    // 13 x 10 = 130 of item 31. The diamonds come to 100, so 99 is one short and brings the
    // materials message, not one about diamonds.
    for (auto [id, count] : {std::pair{52, 10}, {65, 40}, {33, 30}, {31, 130}, {51, 60}}) Have(id, count);
    S().mGold = 99;
    C().OnClickStarButton();
    EXPECT_EQ(LastToast(game), "cailiaobuzu！");
    S().mGold = 100;
    Have(31, 129);
    C().OnClickStarButton();
    EXPECT_EQ(LastToast(game), "cailiaobuzu！");
    EXPECT_EQ(helmet->mStar2, "n");
    EXPECT_EQ(S().mGold, 100);
    // The sum of 269 shows that none of the other four materials was taken when only item 31 was
    // one short.
    EXPECT_EQ(Owned(52) + Owned(65) + Owned(33) + Owned(31) + Owned(51), 10 + 40 + 30 + 129 + 60);
}

TEST_F(Forges, AStarDrawOfExactlyOneStillGivesANewCode) {
    // The last code in key order is carried: a draw of 1 must not land on it.
    auto light = Give(Row(400, 9400, 4, "r"), 1, 4, "b");
    // The code is written straight into the slot so that the last candidate is surely taken. The
    // fifth slot must then skip it and still find a code at the top end of the draw.
    light->mStar4 = "sr";
    Select(light);
    S().mGold = 0;
    // The carried codes are copied before the press, because afterwards the item holds the new one
    // too. The checks below need a code that is neither "n" nor among these four, and a single
    // forced draw must be enough.
    const std::set<std::string> before{light->mStar1, light->mStar2, light->mStar3, light->mStar4};
    R().ForceValue(1.0f);
    C().OnClickStarButton();
    EXPECT_FALSE(R().HasForced());
    EXPECT_NE(light->mStar5, "n");
    EXPECT_EQ(before.count(light->mStar5), 0u) << light->mStar5;
}

TEST_F(Forges, TreasureStepsShowTheirMaterialsAndRefuseBeforePaying) {
    auto treasure = Give(101);
    Select(treasure);
    game.Find("TreasureEnhancePanel")->SetActive(true);
    // The ids stand in the order of treasureStuffItemIds, because the list of active rows is
    // collected in that order and compared as a whole. Sorting them by id would break the
    // comparison.
    const std::map<int, std::vector<int>> shown{{1, {53, 48, 56}},
                                                {2, {53, 48, 57}},
                                                {3, {53, 52, 51, 66}},
                                                {4, {53, 52, 51, 65}},
                                                {5, {53, 52, 51, 66}}};
    for (const auto& [target, ids] : shown) {
        // The panel shows the step after the current one, so a treasure at target - 1 is set to
        // see the materials of target. The field is written directly, so the panel has to be
        // updated by hand.
        treasure->mEnhance = target - 1;
        C().UpdateTreasureEnhancePanel();
        std::vector<int> active;
        for (int id : C().treasureStuffItemIds)
            if (game.Active("TreasureEnhancePanel/ScrollView/Viewport/Content/" + IntToText(id)))
                active.push_back(id);
        EXPECT_EQ(active, ids) << target;
    }

    // Step 3: one material short, then coins short; nothing is paid.
    treasure->mEnhance = 2;
    // Step 3 needs 8, 8, 9 and 11 of these items and 80000 coins. First item 66 is one short with
    // exact coins, then it is filled up and the coins are one short, so each refusal has a single
    // cause.
    for (auto [id, count] : {std::pair{53, 8}, {52, 8}, {51, 9}, {66, 10}}) Have(id, count);
    S().mMoney = 80000;
    C().OnClickTreasureEnhanceButton();
    EXPECT_EQ(LastToast(game), "cailiaobuzu！");
    Have(66, 11);
    S().mMoney = 79999;
    C().OnClickTreasureEnhanceButton();
    EXPECT_EQ(LastToast(game), "jinbibuzu！");
    EXPECT_EQ(treasure->mEnhance, 2);
    EXPECT_EQ(Owned(53) + Owned(52) + Owned(51) + Owned(66), 8 + 8 + 9 + 11);
    C().UpdateTreasureEnhancePanel();
    EXPECT_EQ(game.Text("TreasureEnhancePanel/ScrollView/Viewport/Content/66/CountText"),
              C().Green("11") + "/11");

    // Five is the last step. The press gets its own message before any price matters, and the
    // coins left from the refusal above stay untouched.
    treasure->mEnhance = 5;
    C().OnClickTreasureEnhanceButton();
    EXPECT_EQ(LastToast(game), "yijindadaozuigaoqianghua");
    EXPECT_EQ(S().mMoney, 79999);
}
