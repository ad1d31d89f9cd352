// The item widget's kinds, the popups' texts and buttons, equip, sell, decompose, batch
// decompose and enhance, on a loaded game with hand-made items.
#include <gtest/gtest.h>

#include <functional>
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

// Forced values stay in this one shared generator, so a value forced in one test would carry into
// the next; the fixture therefore clears them both before and after a test.
eng::Random& R() { return eng::Random::Instance(); }

// A row node is named after the record id (mId) of the item, not its table id, so a path is one of
// these prefixes plus IntToText(item->mId).
const std::string kRows = "PacketPanel/EquipmentScrollView/Viewport/Content/";
const std::string kProps = "PacketPanel/PropScrollView/Viewport/Content/";

struct Items : ::testing::Test {
    Game game;
    // The game is loaded before the bag is opened, because the button press needs the built
    // panels. A failed ASSERT in SetUp makes GoogleTest skip the test body, so tests can rely on
    // the bag being open.
    void SetUp() override {
        game.StartAndLoad();
        R().ClearForced();
        ASSERT_EQ(game.Press("MenuPanel/Buttons/PacketButton"), "");
    }
    void TearDown() override { R().ClearForced(); }
    GameController& C() { return game.Controller(); }

    // A test row copied from a shipped one, changed by `edit`, under a new id.
    int Info(int from, int id, const std::function<void(ItemInfo&)>& edit) {
        // The row is copied by value, so the shipped row stays as it was. at() throws when `from`
        // is unknown instead of adding an empty row.
        ItemInfo info = G::ItemInfos.at(from);
        info.id = id;
        // The new id is set before the edit and used again as the map key afterwards, so an edit
        // must leave info.id alone or the row and its key disagree.
        edit(info);
        // Assigning through [] replaces a row that already has this id. The stone price test
        // relies on this when two of its cases share id 9775.
        G::ItemInfos[id] = info;
        return id;
    }
    // An owned item of quality "b" (props: a stack of `count`), changed by `edit`.
    std::shared_ptr<Item> Own(int itemId, const std::function<void(Item&)>& edit = {}, int count = 1) {
        // The edit runs before the item enters the bag, so whatever adding does with the record
        // already sees the edited values. Changes made to the returned item later don't pass
        // through here, and tests reopen the popup to see them.
        auto item = C().CreateItem(itemId, count, 1, "b");
        if (edit) edit(*item);
        C().PacketAddItem(item);
        // A prop joins the stack already owned.
        return G::ItemInfos.at(itemId).type == "p" ? C().PacketGetItem(itemId) : item;
    }
    // Opens an owned item's popup from its bag row as a player would: its tab, then the row
    // (a row that is still on from before is turned off first, as another row's press would).
    void Open(const std::shared_ptr<Item>& item) {
        // Own makes the same test on type "p". Weapons, helmets, seals, mounts and treasures are
        // all non-props here and share the equipment tab.
        const bool prop = G::ItemInfos.at(item->mItemId).type == "p";
        // The tab may already be on (a press on it then changes nothing).
        (void)game.Toggle(std::string("PacketPanel/PacketToggleGroup/") + (prop ? "PropToggle" : "EquipmentToggle"), true);
        const std::string row = (prop ? kProps : kRows) + IntToText(item->mId);
        // An ASSERT inside a helper leaves just this helper, not the calling test. After a failure
        // here the test goes on with whatever popup was open before.
        ASSERT_NE(game.Find(row), nullptr) << row;
        // Turning the row off silently makes the next Toggle a real change from off to on, which
        // is what opens the popup. Without it a second Open of the same item would do nothing, and
        // a plain notifying switch-off would run the row's listener once more.
        game.Find(row)->Get<eng::Toggle>()->SetIsOnWithoutNotify(false);
        ASSERT_EQ(game.Toggle(row, true), "");
    }
    // Walks the toasts in child order and keeps the last text, so it relies on newer toasts being
    // placed after older ones. The result is empty when no live toast is left.
    std::string LastToast() {
        std::string last;
        // A destroyed node can still be among the children until it is removed, so marked ones are
        // skipped; otherwise a toast cleared a moment ago would still count.
        for (const auto& t : game.Find("ToastPanel")->Children())
            if (!t->MarkedForDestroy())
                if (auto* text = t->Get<eng::Text>("ToastText")) last = text->GetText();
        return last;
    }
    // Record ids are reused at once, so "still owned" compares the record itself.
    static bool Owns(const std::shared_ptr<Item>& item) {
        // The id lookup alone would accept a new item that took over a freed id. Comparing the
        // shared pointers tells the two apart, and the caller's own pointer keeps the old record
        // alive for the comparison.
        auto it = G::Items.find(item->mId);
        return it != G::Items.end() && it->second == item;
    }
    // Whether a toast with this text is on screen.
    bool Toasted(const std::string& text) {
        // Looks at the whole list and compares the complete text, colour tags included, so it
        // finds a message even when another toast follows it.
        for (const auto& t : game.Find("ToastPanel")->Children())
            if (!t->MarkedForDestroy())
                if (auto* tt = t->Get<eng::Text>("ToastText"); tt && tt->GetText() == text) return true;
        return false;
    }
    // Marks the toasts for destruction, after which LastToast and Toasted ignore them at once,
    // without waiting for a frame.
    void ClearToasts() {
        for (const auto& t : game.Find("ToastPanel")->Children()) t->Destroy();
    }
    // Having no stack counts as 0, so a test can take a before and after difference even when the
    // first unit creates the stack.
    int Stack(int itemId) {
        auto s = C().PacketGetItem(itemId);
        return s ? s->mCount : 0;
    }
};

// The expected suffix for a difference of exactly 0 against the worn item. Equality is shown as a
// red down arrow, not as a missing arrow.
std::string Down0() { return "\t\t<color=#ff0000ff><size=20>0↓</size></color>"; }

}  // namespace

TEST_F(Items, WidgetKindsShowCountsAndOpenThePopupTheirWay) {
    eng::Node* holder = game.Canvas()->CreateChild("Holder");
    // This stack is created but not added to the bag, so the widgets are checked on an item the
    // player doesn't own.
    auto stones = C().CreateItem(ITEMID::EnhanceStone1, 7, 0, "n");
    struct Case {
        int kind;
        bool count, check, opens, onEveryChange;
    };
    for (Case k : {Case{PANEL_TYPE::Other, false, false, true, true}, Case{PANEL_TYPE::Tower, true, false, true, true},
                   Case{PANEL_TYPE::Shop, true, true, false, false}, Case{PANEL_TYPE::Smithy, true, true, false, false},
                   Case{PANEL_TYPE::Role, true, true, false, false}}) {
        SCOPED_TRACE(k.kind);
        eng::Node* w = C().InitItemToggle(stones, k.kind, holder);
        w->SetName("W" + IntToText(k.kind));
        const std::string path = "Holder/W" + IntToText(k.kind);
        EXPECT_EQ(game.Active(path + "/CountText"), k.count);
        // The text is expected for all five kinds, including Other, where the CountText node
        // itself is hidden.
        EXPECT_EQ(game.Text(path + "/CountText"), "7");
        EXPECT_EQ(game.Active(path + "/Checkmark"), k.check);
        for (bool on : {true, false}) {
            // Hiding the popup before each change means that an active popup afterwards comes from
            // this change and not from the previous one.
            game.Find("PDetailPanel")->SetActive(false);
            ASSERT_EQ(game.Toggle(path, on), "");
            // Tower turned off gives true && (false || true), so the popup opens on that change as
            // well. Shop turned on gives false && ..., so it stays closed.
            EXPECT_EQ(game.Active("PDetailPanel"), k.opens && (on || k.onEveryChange));
        }
        if (k.opens) {
            EXPECT_FALSE(game.Active("PDetailPanel/Buttons"));
        }
    }

    // A bag row opens the popup with its buttons when it turns on, and not again while on.
    auto spear = Own(232);
    // Toggled directly instead of through Open, because Open first resets the row and would hide
    // the difference between turning on and staying on.
    ASSERT_EQ(game.Toggle(kRows + IntToText(spear->mId), true), "");
    EXPECT_TRUE(game.Shown("EDetailPanel/Buttons"));
    // Closing the popup leaves the bag row on. The next Toggle therefore changes nothing and must
    // not bring the popup back; its result is ignored for that reason.
    ASSERT_EQ(game.Press("PopHideButton"), "");
    game.Toggle(kRows + IntToText(spear->mId), true);
    EXPECT_FALSE(game.Active("EDetailPanel"));
}

TEST_F(Items, PreviewAndStoredRedWeaponTexts) {
    const std::string colorName = G::T->colorInfos.at("r").name;
    const ItemInfo& info = G::ItemInfos.at(422);  // a red spear of the player's own hero
    // The spear's hero has to be the player's hero, or the later check of the active exclusive
    // bonus would fail for a reason unrelated to the popup.
    ASSERT_EQ(info.hero, G::P->S.mHero);

    // A preview: quality "c", no enhance in the name, no stars, no red or enchant section.
    *G::CS = SelectedItem();
    // The selection was just reset and now gets a table row but no owned record. That is what
    // makes it a preview and leads to quality "c" and hidden buttons.
    G::CS->itemId = 422;
    G::CS->itemInfo = info;
    C().OnClickItemToggle(PANEL_TYPE::Other);
    EXPECT_EQ(game.Text("EDetailPanel/NameText"), "<color=#ff0000ff>" + colorName + ":" + info.name + "</color>");
    EXPECT_EQ(game.Text("EDetailPanel/QualityText"), G::T->qualityInfos.at("c").name);
    EXPECT_FALSE(game.Active("EDetailPanel/Buttons"));
    EXPECT_FALSE(game.Active("EDetailPanel/Buttons/ArtifactButton"));
    EXPECT_FALSE(game.Active("EDetailPanel/mStar1"));
    EXPECT_EQ(game.Text("EDetailPanel/DetailText").find("ShenQi"), std::string::npos);
    EXPECT_EQ(game.Text("EDetailPanel/DetailText").find("【FuMo】"), std::string::npos);
    EXPECT_EQ(game.Text("EDetailPanel/TypeText"), G::T->wTypeInfos.at("j").name);

    // Stored, +2, two stars above the first, enchanted.
    auto spear = Own(422, [](Item& it) {
        // Star level 2 means stars 1 to 3 are shown, one more than the level. The first three
        // slots carry distinct codes so that the detail text can also be checked for their order.
        it.mEnhance = 2;
        it.mStarLevel = 2;
        it.mStar1 = "cr", it.mStar2 = "cdr", it.mStar3 = "er", it.mStar4 = "n", it.mStar5 = "n";
        it.mEnchantType = "a";
        it.mEnchantLevel = 3;
    });
    // Needed for the equip press further down, since a level below that of the item is refused.
    G::P->S.mLevel = 150;
    Open(spear);
    EXPECT_EQ(game.Text("EDetailPanel/NameText"),
              "<color=#ff0000ff>" + colorName + ":" + info.name + " +2</color>");
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(game.Active("EDetailPanel/mStar" + IntToText(k)), k <= 3) << k;
    EXPECT_TRUE(game.Active("EDetailPanel/Buttons/ArtifactButton"));
    // For a red item the money field shows the number of artifact pieces that decomposing gives,
    // not coins.
    EXPECT_EQ(game.Text("EDetailPanel/MoneyText"), IntToText(C().DecomposeArtifactPiece()));
    const std::string detail = game.Text("EDetailPanel/DetailText");
    const std::string heroName = G::HeroInfos.at(info.hero).name;
    // The value is computed by the same static function the game offers instead of being written
    // out, so the test checks the text's layout and tags. The percent sign appears only for
    // properties marked isRate.
    const std::string bonus = "   " + G::T->secondPInfos.at(info.suit).name + "+" +
                              IntToText(GameController::GetPopertyValue(info, 0, info.suit, 0)) +
                              (G::T->secondPInfos.at(info.suit).isRate ? "%" : "") + "</color>\n";
    // Not worn: the exclusive bonus in grey with the hero's name.
    EXPECT_NE(detail.find("<color=#FFFF00FF>【zhuanshu】</color><color=#808080ff>(" + heroName + " jihuo)\n" + bonus),
              std::string::npos);
    // Rebuilds one star line from the tables. The ShenQi check joins three of them with nothing in
    // between, so an extra, missing or reordered star fails it.
    auto starLine = [](const std::string& code) {
        return "   " + G::T->secondPInfos.at(code).name + "+" + IntToText(G::T->starPInfos.at(code)) +
               (G::T->secondPInfos.at(code).isRate ? "%" : "") + "\n";
    };
    EXPECT_NE(detail.find("<color=#ff0000ff>【ShenQi】\n" + starLine("cr") + starLine("cdr") + starLine("er") + "</color>"),
              std::string::npos);
    EXPECT_NE(detail.find("<color=#00ff00ff>【FuMo】\n   " + G::T->enchantLInfos.at(3).colorStr + "FuMo：" +
                          G::T->mainPInfos.at("a").name + "+" + IntToText(GameController::GetEnchantValue(*spear)) +
                          "</color>"),
              std::string::npos);

    // Worn by its own hero the bonus is active; with another hero of the same weapon it is grey.
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    // The popup is opened again after equipping so that its text is built with the item worn.
    Open(spear);
    EXPECT_NE(game.Text("EDetailPanel/DetailText").find("<color=#FFFF00FF>【zhuanshu】\n" + bonus), std::string::npos);
    // The hero is switched directly in the saved state, so the spear stays worn. With the weapon
    // type unchanged, the exclusive hero is the one condition that no longer holds, which shows
    // that being worn isn't enough for the bonus.
    G::P->S.mHero = "YuanShu";
    ASSERT_EQ(G::HeroInfos.at("YuanShu").wType, info.wType);
    Open(spear);
    EXPECT_NE(game.Text("EDetailPanel/DetailText").find("</color><color=#808080ff>(" + heroName + " jihuo)\n"),
              std::string::npos);
}

TEST_F(Items, BaseLineAgainstTheWornItem) {
    // Both spears come from one table row and get the same mQualityExt, so that the later
    // comparison gives exactly 0.
    auto worn = Own(232, [](Item& it) { it.mQualityExt = 0; });
    auto twin = Own(232, [](Item& it) { it.mQualityExt = 0; });
    Open(worn);
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    const std::string name = G::T->mainPInfos.at("w").name;
    const int b = GameController::GetBasePropertyValue(232);
    // A lambda and not a stored value, because worn->mEnhance changes between the checks and the
    // result must follow it. It is also used for the twin, which works since the two items are
    // equal at that point.
    auto e = [&] { return IntToText(GameController::GetBasePropertyEnhanceValue(232, worn->mId)); };

    // The worn one: "xiexia", no decompose, no arrows, the activation hint below 10.
    Open(worn);
    EXPECT_EQ(game.Text("EDetailPanel/Buttons/EquipButton/Text"), "xiexia");
    EXPECT_FALSE(game.Active("EDetailPanel/Buttons/DecomposeButton"));
    EXPECT_EQ(game.Text("EDetailPanel/BasePropertyText"),
              name + ":" + e() + "\n<color=#808080ff>" + name + ":" + IntToText(b) +
                  "</color>\t\t<color=#ffa500ff><size=15>（+ 10jihuo）</size></color> ");
    // At +10 the second property line is active: the grey colour and the hint both disappear. The
    // record is changed directly, so the popup must be reopened to show it.
    worn->mEnhance = 10;
    Open(worn);
    EXPECT_EQ(game.Text("EDetailPanel/BasePropertyText"), name + ":" + e() + "\n" + name + ":" + IntToText(b));

    // An equal one shows a red 0 with a down arrow on both lines.
    worn->mEnhance = 0;
    Open(twin);
    EXPECT_EQ(game.Text("EDetailPanel/Buttons/EquipButton/Text"), "ZhuangBei");
    EXPECT_TRUE(game.Active("EDetailPanel/Buttons/DecomposeButton"));
    EXPECT_EQ(game.Text("EDetailPanel/BasePropertyText"),
              name + ":" + e() + Down0() + "\n<color=#808080ff>" + name + ":" + IntToText(b) + "</color>" + Down0());
}

TEST_F(Items, PropPopupListsItsSourcesUpToTheRowOfTheFiftiethAndItsUseButtons) {
    // An unchanged copy of the food row under a new id, so that the enemies set up below are its
    // drop sources.
    const int drop = Info(ITEMID::Food, 9001, [](ItemInfo&) {});
    HeroInfo hero = G::HeroInfos.at("LiuBei");
    hero.index = "TestDrop";
    // The id appears twice in one enemy's drops, so a search that listed each match would count
    // that enemy double.
    hero.item = {0, drop, drop, 0};  // listed once per enemy
    G::HeroInfos["TestDrop"] = hero;
    int rows = 0;
    for (auto& [id, row] : G::AdventureInfos) {
        // Replacing the enemies in all rows makes the number of sources predictable. It also means
        // that no adventure enemy drops enhance stones any more, which the check without sources
        // below depends on.
        for (auto& e : row.enemy) e = "TestDrop";
        ++rows;
    }
    // With only nine rows the list would end at 54 anyway, and the limit would not be tested. From
    // ten rows on, a missing stop would list at least 60.
    ASSERT_GE(rows, 10);
    auto stack = Own(drop);
    Open(stack);
    const std::string detail = game.Text("PDetailPanel/DetailText");
    // Nine rows of six reach 54, past 50: the list ends with the ninth row.
    int listed = 0;
    // Counts sources by their "Lv" prefix, so the copied item's detail and the hero's name must
    // not contain "Lv" themselves.
    for (size_t at = detail.find("Lv"); at != std::string::npos; at = detail.find("Lv", at + 1)) ++listed;
    // After eight rows 48 sources are listed, still below 50, so a ninth full row is added. The
    // limit is checked between rows, not inside one, which is why the total passes 50.
    EXPECT_EQ(listed, 54);
    EXPECT_NE(detail.find("\n\nhuoqutujin： Lv" + IntToText(G::AdventureInfos.at(1).enemyLevel[0]) + hero.name + " "),
              std::string::npos);

    // No source: nothing after the detail.
    auto stones = Own(ITEMID::EnhanceStone1);
    Open(stones);
    EXPECT_EQ(game.Text("PDetailPanel/DetailText"), G::ItemInfos.at(ITEMID::EnhanceStone1).detail + "\n\n");
    struct Case {
        int itemId;
        bool one, many;
    };
    for (Case k : {Case{ITEMID::EnhanceStone1, false, false}, Case{ITEMID::VipExpPotion, true, false},
                   Case{ITEMID::Chest1, true, true}, Case{ITEMID::GoldBag, true, true}}) {
        SCOPED_TRACE(k.itemId);
        // The buttons follow the kind of item and not its count: a chest stack of one already
        // shows the two buttons for larger amounts.
        Open(Own(k.itemId));
        EXPECT_EQ(game.Active("PDetailPanel/Buttons/UseButton"), k.one);
        EXPECT_EQ(game.Active("PDetailPanel/Buttons/UseButton2"), k.many);
        EXPECT_EQ(game.Active("PDetailPanel/Buttons/UseButton3"), k.many);
    }
}

TEST_F(Items, EquipRefusesSwapsTakesOffAndSetsTheFightCountAndSpeed) {
    auto& s = G::P->S;
    // The wrong weapon type, then a level too low (also for taking off).
    auto sword = Own(231);
    Open(sword);
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    const HeroInfo& hero = G::HeroInfos.at(s.mHero);
    // The weapon type is refused before anything is put on: the popup stays open and mWeapon keeps
    // 0, the value for an empty slot.
    EXPECT_EQ(LastToast(), GameController::Red(hero.name + "ShiYong" + G::T->wTypeInfos.at(hero.wType).name));
    EXPECT_TRUE(game.Active("EDetailPanel"));
    EXPECT_EQ(s.mWeapon, 0);
    auto red = Own(422);
    Open(red);
    // Guards the next step: if the shipped row were at or below the starting level, the press
    // would equip the spear and the refusal would go untested.
    ASSERT_GT(G::ItemInfos.at(422).level, s.mLevel);
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    EXPECT_EQ(LastToast(), GameController::Red("dengjibuzu！"));
    EXPECT_TRUE(game.Active("EDetailPanel"));
    s.mLevel = 150;
    // Pressed again without reopening the popup, so the level must be read at the moment of the
    // press.
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    EXPECT_EQ(s.mWeapon, red->mId);
    // Lowering the level with the red spear on leaves it worn, and taking it off is now refused as
    // well, so mWeapon doesn't change.
    s.mLevel = 1;
    Open(red);
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    EXPECT_EQ(s.mWeapon, red->mId);

    // Another spear swaps the marks; choosing the worn one again takes it off.
    auto spear = Own(232);
    Open(spear);
    // Still at level 1, the swap works although the red spear could not be taken off: the
    // requirement is checked on the chosen item, not on the one it replaces.
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    EXPECT_EQ(s.mWeapon, spear->mId);
    EXPECT_FALSE(game.Active(kRows + IntToText(red->mId) + "/EquipText"));
    EXPECT_TRUE(game.Active(kRows + IntToText(spear->mId) + "/EquipText"));
    Open(spear);
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    EXPECT_EQ(s.mWeapon, 0);
    EXPECT_FALSE(game.Active(kRows + IntToText(spear->mId) + "/EquipText"));

    // A seal sets the fight count, a mount the fight speed, both shown on the adventure panel.
    Open(Own(171));
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    EXPECT_EQ(G::fightCount, G::P->mFightCount);
    EXPECT_EQ(game.Text("AdventurePanel/FightCountText"), IntToText(G::P->mFightCount));
    Open(Own(201));
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    EXPECT_EQ(G::fightSpeed, G::P->mFightSpeedRate);
    // The rate is a percentage, so 150 would be shown as 1.5 times. Dividing by 100.0f keeps the
    // fraction that an integer division would drop.
    EXPECT_EQ(game.Text("AdventurePanel/FightSpeedText"), F2(G::P->mFightSpeedRate / 100.0f));
}

TEST_F(Items, DecomposeYieldsAndConfirmations) {
    auto& s = G::P->S;
    // Money 0 in the row leaves the price to the rule for the item's colour, which is 20 coins for
    // green.
    const int green30 = Info(231, 9231, [](ItemInfo& i) {
        i.color = "g", i.level = 30, i.money = 0;
    });
    // Plain: at once, 20 coins and no stones.
    Open(Own(green30, [](Item& it) { it.mEnhance = 0; }));
    int money = s.mMoney;
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/DecomposeButton"), "");
    EXPECT_EQ(s.mMoney, money + 20);
    EXPECT_EQ(Stack(ITEMID::EnhanceStone1), 0);
    EXPECT_FALSE(game.Active("ConfirmDecomposePanel"));

    // Enhanced to +3 it asks first, then gives 20 coins and ceil(30 / 5) * 3 * 2 = 36 stones.
    auto enhanced = Own(green30, [](Item& it) { it.mEnhance = 3; });
    Open(enhanced);
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/DecomposeButton"), "");
    ASSERT_TRUE(game.Active("ConfirmDecomposePanel"));
    EXPECT_EQ(game.Text("ConfirmDecomposePanel/ConfirmText"), "QueDingFenJieQiangHua");
    ASSERT_EQ(game.Press("ConfirmDecomposePanel/ConfirmButton"), "");
    // `money` was read before the first decompose, so the expected sum covers both: 20 for the
    // plain sword and 20 for the enhanced one.
    EXPECT_EQ(s.mMoney, money + 40);
    EXPECT_EQ(Stack(ITEMID::EnhanceStone1), 36);
    EXPECT_FALSE(Owns(enhanced));
    // A completed decompose closes the background button along with the panels. The refused red
    // treasure at the end of this test shows the opposite.
    EXPECT_FALSE(game.Active("PopHideButton"));

    // Enchanted asks too.
    Open(Own(green30, [](Item& it) { it.mEnchantLevel = 1, it.mEnchantType = "a"; }));
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/DecomposeButton"), "");
    EXPECT_EQ(game.Text("ConfirmDecomposePanel/ConfirmText"), "QueDingFenJieQiangHua");
    // Dismissing the question cancels it and clears the screen for the next case; the enchanted
    // sword isn't confirmed.
    ASSERT_EQ(game.Press("PopHideButton"), "");

    // Red pieces: level 61 gives 3, level 30 gives 1; never coins.
    for (auto [level, pieces] : {std::pair{61, 3}, std::pair{30, 1}}) {
        SCOPED_TRACE(level);
        const int id = Info(422, 9500 + level, [level](ItemInfo& i) { i.level = level, i.money = 0; });
        Open(Own(id));
        money = s.mMoney;
        // Pieces pile up in one stack over the two rounds, so the yield is measured as a
        // difference.
        const int before = Stack(ITEMID::ArtifactPiece);
        ASSERT_EQ(game.Press("EDetailPanel/Buttons/DecomposeButton"), "");
        EXPECT_EQ(game.Text("ConfirmDecomposePanel/ConfirmText"), "quedingfenjieshenqi？");
        ASSERT_EQ(game.Press("ConfirmDecomposePanel/ConfirmButton"), "");
        EXPECT_EQ(Stack(ITEMID::ArtifactPiece), before + pieces);
        EXPECT_EQ(s.mMoney, money);
    }

    // A white treasure gives its coins and one tear; a red one is refused at the confirmation.
    auto white = Own(101);
    Open(white);
    ASSERT_EQ(game.Press("TDetailPanel/Buttons/DecomposeButton"), "");
    // The treasure popup gives way to the question, so the item being decomposed has to be
    // remembered apart from the visible popup.
    EXPECT_FALSE(game.Active("TDetailPanel"));
    EXPECT_EQ(game.Text("ConfirmDecomposePanel/ConfirmText"), "quedingfenjiebaowu？");
    money = s.mMoney;
    ASSERT_EQ(game.Press("ConfirmDecomposePanel/ConfirmButton"), "");
    // A row without a price of its own sells for 10 coins, so the expectation holds whether or not
    // the shipped row has one.
    const int coins = G::ItemInfos.at(101).money > 0 ? G::ItemInfos.at(101).money : 10;
    EXPECT_EQ(s.mMoney, money + coins);
    EXPECT_EQ(Stack(ITEMID::Tear), 1);
    auto redTreasure = Own(151);
    Open(redTreasure);
    ASSERT_EQ(game.Press("TDetailPanel/Buttons/DecomposeButton"), "");
    ASSERT_EQ(game.Press("ConfirmDecomposePanel/ConfirmButton"), "");
    EXPECT_EQ(LastToast(), "hongbaiwuxianlian！");
    EXPECT_TRUE(Owns(redTreasure));
    // After a refusal the dialog isn't dismissed, and the treasure is still owned.
    EXPECT_TRUE(game.Active("PopHideButton"));
}

TEST_F(Items, PropStacksSellOneAtATimeOrThroughTheSellPanel) {
    auto& s = G::P->S;
    const int price = G::ItemInfos.at(ITEMID::Food).money > 0 ? G::ItemInfos.at(ITEMID::Food).money : 10;
    auto food = Own(ITEMID::Food, {}, 9);
    Open(food);
    int money = s.mMoney;
    // With 9 in the stack the button sells one directly, while with 50 it opens the panel. These
    // two counts are what the test fixes; it doesn't show where the limit between them lies.
    ASSERT_EQ(game.Press("PDetailPanel/Buttons/DecomposeButton"), "");
    EXPECT_FALSE(game.Active("SellPanel"));
    EXPECT_EQ(food->mCount, 8);
    EXPECT_EQ(s.mMoney, money + price);
    EXPECT_EQ(LastToast(), "huode" + IntToText(price) + "jinbi");

    food->mCount = 50;
    Open(food);
    ASSERT_EQ(game.Press("PDetailPanel/Buttons/DecomposeButton"), "");
    ASSERT_TRUE(game.Active("SellPanel"));
    EXPECT_EQ(game.Text("SellPanel/ItemImage/CountText"), "50");
    money = s.mMoney;
    // Asking for more than the stack holds sells nothing, not the 50 that are there, and still
    // closes the panel.
    ASSERT_EQ(game.Press("SellPanel/SellButton100"), "");
    EXPECT_EQ(food->mCount, 50);
    EXPECT_EQ(s.mMoney, money);
    EXPECT_FALSE(game.Active("SellPanel"));
    Open(food);
    ASSERT_EQ(game.Press("PDetailPanel/Buttons/DecomposeButton"), "");
    ASSERT_EQ(game.Press("SellPanel/SellButton10"), "");
    EXPECT_EQ(food->mCount, 40);
    // `money` dates from before the refused sale of 100, so this also confirms that the refusal
    // paid nothing.
    EXPECT_EQ(s.mMoney, money + 10 * price);
    // The bag row must be refreshed by the sale too, not just the record.
    EXPECT_EQ(game.Text(kProps + IntToText(food->mId) + "/CountText"), "40");
}

TEST_F(Items, BatchDecomposeTakesWhatTheSwitchesSelectAndNeverWornEnhancedOrEnchanted) {
    auto& s = G::P->S;
    // The two helmets share a table row and differ in quality alone, so one going and the other
    // staying shows that the best switch looks at quality "b".
    auto bestHelmet = Own(404, [](Item& it) { it.mQuality = "b"; });
    auto goodHelmet = Own(404, [](Item& it) { it.mQuality = "g"; });
    auto orangeTreasure = Own(141);
    auto whiteTreasure = Own(101);
    auto worn = Own(232);
    auto enhanced = Own(232, [](Item& it) { it.mEnhance = 1; });
    auto enchanted = Own(232, [](Item& it) { it.mEnchantLevel = 1, it.mEnchantType = "a"; });
    // The control for the three spears above: same row and same quality, but not worn, enhanced or
    // enchanted. Its loss shows that the switches do cover such spears and that the others were
    // spared by the exclusions.
    auto plain = Own(232);
    Open(worn);
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");

    const int goldAd = s.mGoldAd;
    ASSERT_EQ(game.Press("PacketPanel/DecomposeButton"), "");
    // The orange switch is on and the orange treasure is still kept below, whereas the white
    // switch does take the white treasure. Colour alone therefore doesn't decide for treasures.
    for (const char* t : {"BestToggle", "OToggle", "WToggle"})
        ASSERT_EQ(game.Toggle(std::string("BatchDecomposePanel/") + t, true), "");
    ASSERT_EQ(game.Press("BatchDecomposePanel/ConfirmButton"), "");
    EXPECT_FALSE(Owns(bestHelmet));
    EXPECT_TRUE(Owns(goodHelmet));
    EXPECT_TRUE(Owns(orangeTreasure));
    EXPECT_FALSE(Owns(whiteTreasure));
    EXPECT_FALSE(Owns(plain));
    for (const auto& kept : {worn, enhanced, enchanted}) EXPECT_TRUE(Owns(kept));
    // The best red helmet of the bonus ids: a piece per 30 levels and a video diamond.
    EXPECT_EQ(Stack(ITEMID::ArtifactPiece), 2);
    EXPECT_EQ(s.mGoldAd, goldAd + 1);
    EXPECT_EQ(LastToast(), "shipin zhuanshix1");
    EXPECT_EQ(Stack(ITEMID::Tear), 1);

    // From 5000 video diamonds on, a chest instead.
    s.mGoldAd = 5000;
    Own(404, [](Item& it) { it.mQuality = "b"; });
    // Fixes the random draw, so that the reward in place of the diamond doesn't vary between runs.
    R().ForceValue(0.0f);
    // The handler is called directly and no switch is set again, so this run depends on the
    // settings made for the first one. The spared items are in the bag again and must not add to
    // the rewards.
    C().OnClickBatchDecomposeButton();
    EXPECT_EQ(s.mGoldAd, 5000);
    EXPECT_EQ(Stack(ITEMID::Chest1), 1);
    EXPECT_EQ(LastToast(), "huodeyige" + G::ItemInfos.at(ITEMID::Chest1).name);
}

TEST_F(Items, EnhanceStonePricesFollowTheSinglePrecisionFormula) {
    struct Case {
        int level;
        const char* color;
        std::vector<int> needs;  // for enhance levels 0, 1, ...
        int from = 0;
    };
    // The counts fit ceil(level / 5) * colour factor * (enhance + 1), with factor 1 for white, 3
    // for blue and 6 for red, divided by 10 from +10 on and cut to an integer. Level 7 white at
    // +13 gives 2 * 14 / 10 = 2.8, so 2. Level 75 blue at +13 is 15 * 3 * 14 / 10 = 63 on paper,
    // but 62 is expected, and red gives 125 instead of 126: single precision lands just below the
    // whole number before the cut.
    const std::vector<Case> cases = {
        {100, "r", {120, 240, 360, 480, 600, 720, 840, 960, 1080, 1200, 132, 144, 156, 168, 180}},
        {7, "w", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 2, 2, 2, 2, 3}},
        {75, "b", {62}, 13},
        {75, "r", {125}, 13},
        {3, "w", {1}},
    };
    for (const Case& k : cases) {
        const int id = Info(232, 9700 + k.level, [&](ItemInfo& i) { i.level = k.level, i.color = k.color; });
        auto item = Own(id);
        // GetEnhanceStoneCount takes no argument and works on the current selection, so the
        // selection is filled by hand here in place of opening the popup.
        G::CS->itemId = id;
        G::CS->id = item->mId;
        G::CS->itemInfo = G::ItemInfos.at(id);
        G::CS->item = item;
        for (size_t e = 0; e < k.needs.size(); ++e) {
            item->mEnhance = k.from + static_cast<int>(e);
            EXPECT_EQ(C().GetEnhanceStoneCount(), k.needs[e]) << k.level << k.color << " +" << item->mEnhance;
        }
    }
}

TEST_F(Items, EnhanceAttemptsPayCountAndStopAtTheCap) {
    auto& s = G::P->S;
    auto spear = Own(232);
    // Opening the popup also selects the spear. The enhance panel and the later
    // GetEnhanceStoneCount calls work on that selection.
    Open(spear);
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EnhanceButton"), "");
    ASSERT_TRUE(game.Active("EnhancePanel"));

    // No stones: refused, nothing spent, nothing counted.
    ASSERT_EQ(game.Press("EnhancePanel/EnhanceButton"), "");
    EXPECT_EQ(LastToast(), "cailiaobuzu！");
    EXPECT_EQ(s.mEnhanceCount, 0);
    // One stone is needed at +0, and the owned count is red because it falls short.
    EXPECT_EQ(game.Text("EnhancePanel/StuffCountText"), "<color=#ff0000ff>0</color>/1");

    // The chance by the level before the attempt, just below and at the limit.
    Own(ITEMID::EnhanceStone1, {}, 1000);
    Own(ITEMID::EnhanceStone2, {}, 1000);
    struct Case {
        int level;
        float u;
        bool wins;
    };
    // An attempt wins when the draw is below the chance, so a draw equal to it loses. The pairs
    // place the chances at 0.9 for +2, 0.7 for +3 and +4, 0.6 for +7, 0.4 for +8 and +9, 0.2 for
    // +10 to +13 and 0.1 for +14.
    for (Case k : {Case{2, 0.899f, true}, Case{2, 0.9f, false}, Case{3, 0.699f, true}, Case{4, 0.7f, false},
                   Case{7, 0.599f, true}, Case{8, 0.4f, false}, Case{9, 0.399f, true}, Case{10, 0.2f, false},
                   Case{13, 0.199f, true}, Case{14, 0.1f, false}, Case{14, 0.099f, true}}) {
        SCOPED_TRACE(k.level);
        spear->mEnhance = k.level;
        // From +10 on the second kind of stone is paid, which is also where the price drops to a
        // tenth.
        const int stone = k.level < 10 ? ITEMID::EnhanceStone1 : ITEMID::EnhanceStone2;
        // The price must be read before the press, because a win raises the level and with it the
        // result of GetEnhanceStoneCount.
        const int before = Stack(stone), need = C().GetEnhanceStoneCount(), count = s.mEnhanceCount;
        const int active = s.mEnhanceActive, limit = s.mEnhanceLimit;
        R().ForceValue(k.u);
        // Without clearing, a success toast left from an earlier round would satisfy the check for
        // this one.
        ClearToasts();
        ASSERT_EQ(game.Press("EnhancePanel/EnhanceButton"), "");
        // A failed attempt keeps the level, but the stones are spent and the attempt is counted
        // just the same.
        EXPECT_EQ(spear->mEnhance, k.level + (k.wins ? 1 : 0));
        EXPECT_EQ(Stack(stone), before - need);
        EXPECT_EQ(s.mEnhanceCount, count + 1);
        EXPECT_TRUE(Toasted(k.wins ? GameController::Green("chengong+1") : GameController::Red("shibai")));
        // These two counters move when a threshold is reached: the first on the step from +9 to
        // +10, the second on the step from +14 to +15. A failure at +14 leaves both alone.
        EXPECT_EQ(s.mEnhanceActive, active + (k.wins && k.level == 9 ? 1 : 0));
        EXPECT_EQ(s.mEnhanceLimit, limit + (k.wins && k.level == 14 ? 1 : 0));
    }
    // At 15: the cap toast, and the panel shows none owned with the last stone picture.
    ASSERT_EQ(spear->mEnhance, 15);
    // Stones of the second kind are still in the bag, so the 0 comes from the cap and not from an
    // empty stack.
    EXPECT_EQ(game.Text("EnhancePanel/StuffCountText"),
              "<color=#ff0000ff>0</color>/" + IntToText(C().GetEnhanceStoneCount()));
    EXPECT_EQ(game.Find("EnhancePanel/StuffImage")->Get<eng::Image>()->SpritePath(), "Sprites/Uis/GaoJiQiangHuaShi1");
    const int count = s.mEnhanceCount;
    ASSERT_EQ(game.Press("EnhancePanel/EnhanceButton"), "");
    EXPECT_EQ(LastToast(), "yijindadaozuigaoqianghua！");
    EXPECT_EQ(s.mEnhanceCount, count);
}

TEST_F(Items, TreasureLevelButtonStopsAtFiveAndOpensItsForgeOnTheTargetSelection) {
    auto treasure = Own(101, [](Item& it) { it.mEnhance = 5; });
    Open(treasure);
    ASSERT_EQ(game.Press("TDetailPanel/Buttons/LevelButton"), "");
    EXPECT_EQ(LastToast(), "yijindadaozuigaoqianghua");
    EXPECT_TRUE(game.Active("TDetailPanel"));
    // The popup stayed open after the refusal, and the same button now goes through, so the level
    // is taken from the record at the press.
    treasure->mEnhance = 4;
    ASSERT_EQ(game.Press("TDetailPanel/Buttons/LevelButton"), "");
    EXPECT_FALSE(game.Active("TDetailPanel"));
    EXPECT_TRUE(game.Active("TreasureEnhancePanel"));
    EXPECT_TRUE(game.Active("BgButton"));
    // The forge has its own selection, G::TS, apart from the popup's G::CS. It must hold both the
    // record id and the table id.
    EXPECT_EQ(G::TS->id, treasure->mId);
    EXPECT_EQ(G::TS->itemId, 101);
}

TEST_F(Items, RolePanelLinesHeroSkillsAndSlots) {
    auto& s = G::P->S;
    // Collects the texts in display order and skips nodes marked for destruction, since a refresh
    // replaces the old lines.
    auto lines = [&] {
        std::vector<std::string> out;
        for (const auto& n : game.Find("RolePanel/ScrollView/Viewport/Content")->Children())
            if (!n->MarkedForDestroy()) out.push_back(n->Get<eng::Text>()->GetText());
        return out;
    };
    // Two refreshes in one frame leave one list: 37 lines of totals, the two reborn lines, one empty.
    C().UpdateRolePanel();
    C().UpdateRolePanel();
    game.Frame();
    auto all = lines();
    // 37 + 2 + 1 = 40 lines; a list left over from the first refresh would give 80. The ASSERT
    // also guards the fixed indexes below from reading past the end.
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all[0], "shenming:" + IntToText(G::P->mLife));
    EXPECT_EQ(all[7], "jichushenmingjia:" + IntToText(G::P->mBasicLifeRate) + "%");
    EXPECT_EQ(all[6], "");
    EXPECT_EQ(all[37], "重生次数:0");
    EXPECT_EQ(all[38], "修炼上限:0重");
    EXPECT_EQ(all[39], "");

    // A hero with a bow-beating weapon: 30 % against bows, 0 % on the other three lines.
    s.mHero = "HuaXiong";
    ASSERT_EQ(G::HeroInfos.at("HuaXiong").wType, "d");
    C().UpdateRolePanel();
    game.Frame();
    all = lines();
    // Indexes 24 to 27 hold the bonuses against the four weapon types; the end iterator at 28 is
    // not included.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 24, all.begin() + 28),
              (std::vector<std::string>{"duidaoxizengjia:0%", "duigongxizengjia:30%", "duijianxizengjia:0%",
                                        "duiqiangxizengjia:0%"}));

    // A red hero's second and third skills are grey below level 90; the first never is.
    s.mHero = "ShenGuoJia";
    const HeroInfo& red = G::HeroInfos.at("ShenGuoJia");
    auto skill = [&](int k) { return G::SkillInfos.At(red.skill[k]).name; };
    // The two sides of the limit: at 89 the second and third skills are grey, at 90 they are
    // plain.
    for (int level : {89, 90}) {
        s.mLevel = level;
        C().UpdateRolePanel();
        auto grey = [&](int k) { return level < 90 ? GameController::Gray(skill(k)) : skill(k); };
        EXPECT_EQ(game.Text("RolePanel/HeroButton/Text"),
                  "JiNeng:\n[" + skill(0) + "]\n[" + grey(1) + "]\n[" + grey(2) + "]\n");
    }
    EXPECT_EQ(game.Text("RolePanel/HeroButton/NameText"),
              GameController::GetStr(red.name, "r") + GameController::Black("[" + G::T->wTypeInfos.at(red.wType).name + "]"));

    // Slots: a red weapon at star level 2 shows stars 1 to 3, a red treasure none; the empty
    // mount slot its own picture. Each slot toggle has one listener and opens the popup.
    s.mLevel = 150;
    s.mHero = "LiuBei";
    auto weapon = Own(422, [](Item& it) {
        // Slots 4 and 5 carry real codes here and still have to stay hidden, so the star level
        // decides what is shown, not whether a slot is filled.
        it.mStarLevel = 2, it.mStar1 = "cr", it.mStar2 = "cdr", it.mStar3 = "er", it.mStar4 = "er", it.mStar5 = "er";
        it.mEnhance = 4;
    });
    auto treasure = Own(151);
    // The items are put on by writing their record ids, without the equip button, so the panel has
    // to be refreshed by hand afterwards.
    s.mWeapon = weapon->mId;
    s.mTreasure = treasure->mId;
    C().UpdateRolePanel();
    // The second refresh is there for the listener count below: adding a listener on each refresh
    // without removing the old one would give 2.
    C().UpdateRolePanel();
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(game.Active("RolePanel/w/EquipToggle/mStar" + IntToText(k)), k <= 3) << k;
        EXPECT_FALSE(game.Active("RolePanel/t/EquipToggle/mStar" + IntToText(k))) << k;
    }
    EXPECT_EQ(game.Text("RolePanel/w/EquipToggle/EnhanceText"), "+4");
    EXPECT_EQ(game.Text("RolePanel/w/EquipToggle/LevelText"),
              G::T->qualityInfos.at(weapon->mQuality).name + " Lv" + IntToText(G::ItemInfos.at(422).level));
    EXPECT_EQ(game.Text("RolePanel/t/EquipToggle/LevelText"),
              G::T->qualityInfos.at("b").name + " Lv" + IntToText(G::ItemInfos.at(151).level));
    EXPECT_FALSE(game.Active("RolePanel/m/EquipToggle"));
    EXPECT_EQ(game.Find("RolePanel/m")->Get<eng::Image>()->SpritePath(), "Sprites/Items/NUllMount");
    EXPECT_EQ(game.Find("RolePanel/w/EquipToggle")->Get<eng::Toggle>()->ListenerCount(), 1);
    // The bag has been the open panel since SetUp, so the role panel is brought up before its slot
    // is used.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/RoleButton"), "");
    ASSERT_EQ(game.Toggle("RolePanel/t/EquipToggle", true), "");
    EXPECT_TRUE(game.Shown("TDetailPanel/Buttons"));
    // A slot selects the worn record just as a bag row does, so the popup has its buttons and
    // offers to take the item off.
    EXPECT_EQ(G::CS->id, treasure->mId);
    EXPECT_EQ(game.Text("TDetailPanel/Buttons/EquipButton/Text"), "xiexia");
}
