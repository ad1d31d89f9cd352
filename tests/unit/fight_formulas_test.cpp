// Value formulas, the damage of a hit and coloured text, on the shipped tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/data_tables.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"

namespace {
using GC = GameControllerCore;

// The tables are loaded once and shared by the tests of this suite, so a test may read them but
// must not change them. Fighters are built afresh in each test.
class Formulas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order counts: the state comes first, then the texts and the empty table put into it,
        // then the data source, and LoadJsons last, as it reads through that source.
        G::CreateState();
        auto l = std::make_shared<eng::Localizer>();
        l->Load(std::filesystem::path(TH_SOURCE_DIR) / "assets" / "lang");
        l->SetKeysAsTexts(true);
        G::L = l;
        G::T = std::make_shared<GameTable>();
        SetDataSource(FolderDataSource(std::filesystem::path(TH_SOURCE_DIR) / "assets" / "data"));
        LoadJsons();
    }
    // The random source is a single shared instance, so a roll forced here would otherwise carry
    // over into later tests.
    void TearDown() override { eng::Random::Instance().ClearForced(); }

    // Defaults first, then the values under test; the other way round SetDefault could wipe them.
    static Character Fighter(int atk, int def, int level) {
        Character c;
        c.SetDefault();
        c.mAtk = atk;
        c.mDef = def;
        c.S.mLevel = level;
        c.S.mHero = "LiuBei";
        return c;
    }
    // Fixes the roll, so the damage can be checked as an exact number instead of a range.
    static int Damage(const Character& a, const Character& d, int roll) {
        eng::Random::Instance().ForceRange(roll);
        return GC::FormulaDamage(a, d);
    }
};

TEST_F(Formulas, ItemPropertyValues) {
    ItemInfo mount;
    mount.type = "m";
    mount.color = "r";
    mount.level = 150;
    // Above level 100 the speed of a mount grows ten times slower: level 150 counts as 105;
    // its other properties use the full level.
    const float full = G::T->secondPInfos.at("fc").gain * 150.0f * G::T->colorInfos.at("r").gain * 0.4f;
    EXPECT_EQ(GC::GetPopertyValue(mount, 0, "fc", 0), static_cast<int>(std::ceil(full)));
    // 105 is 100 plus a tenth of the 50 levels above it. The factor 0.4 is what FormulaEnhance
    // gives for 0, and the result is rounded up.
    const float g = G::T->secondPInfos.at("fsr").gain * 105.0f * G::T->colorInfos.at("r").gain * 0.4f;
    EXPECT_EQ(GC::GetPopertyValue(mount, 0, "fsr", 0), static_cast<int>(std::ceil(g)));

    ItemInfo treasure;
    treasure.type = "t";
    treasure.color = "b";
    // For these two properties the last argument has no effect, while for "l" below it multiplies
    // the value.
    for (int e : {0, 5, 15}) {
        EXPECT_EQ(GC::GetPopertyValue(treasure, 7, "rc", e), 7);
        EXPECT_EQ(GC::GetPopertyValue(treasure, 7, "hr", e), 7);
    }
    EXPECT_EQ(GC::GetPopertyValue(treasure, 300, "l", 0), 300);
    EXPECT_EQ(GC::GetPopertyValue(treasure, 300, "l", 10), 2100);  // 2.5 + 3.5 + 1 = 7
    EXPECT_EQ(GC::GetPopertyValue(treasure, 8, "er", 1), 10);       // floor(1.285 × 8)
}

TEST_F(Formulas, BaseEnhanceEnchantAndBookValues) {
    // Takes the first weapon in the table, so the test is not tied to one id. Zero means that
    // there is none, and the assertion below stops the test there.
    const int itemId = [] {
        for (const auto& [id, info] : G::ItemInfos)
            if (info.type == "w") return id;
        return 0;
    }();
    ASSERT_GT(itemId, 0);
    const int base = GC::GetBasePropertyValue(itemId);
    // Starts from the base as a whole number, already rounded, and is rounded up once more.
    // Working from an unrounded base could come out one off.
    const float preview = static_cast<float>(base) / 0.6f * G::T->qualityInfos.at("c").gain;
    EXPECT_EQ(GC::GetBasePropertyEnhanceValue(itemId, 0), static_cast<int>(std::ceil(preview)));

    EXPECT_FLOAT_EQ(GC::FormulaEnhance(0), 0.4f);
    EXPECT_FLOAT_EQ(GC::FormulaEnhance(10), 0.8f);
    EXPECT_FLOAT_EQ(GC::FormulaEnchant(5), 0.6f);

    // The numbers below hold only for a start value of 40, so a changed table stops the test here.
    // One step adds a tenth, 44, and a negative level counts as 0.
    ASSERT_EQ(G::T->bookInfos.at(1).initValue, 40);
    EXPECT_EQ(GC::GetBookMainProperty(1, 0), 40);
    EXPECT_EQ(GC::GetBookMainProperty(1, 1), 44);
    EXPECT_EQ(GC::GetBookMainProperty(1, -1), 40);
}

TEST_F(Formulas, DamageOfANormalHit) {
    const Character a = Fighter(100, 10, 1);
    const Character d = Fighter(100, 10, 1);
    // x = 100 × 3.5 × 100 / 100 × 1 = 350, y = 10: 35 plus the roll.
    EXPECT_EQ(Damage(a, d, 1), 36);
    EXPECT_EQ(Damage(a, d, 9), 44);

    // The attacker's level counts up to the defender's level + 5.
    const Character high = Fighter(100, 10, 30);
    // Level 30 against level 1 counts as 1 + 5 = 6, so 35 × 6 = 210 and the roll of 1 make 211.
    // Without the limit it would be 35 × 30.
    EXPECT_EQ(Damage(high, d, 1), 1 + 35 * 6);

    // Full reduction: only the roll.
    Character armoured = Fighter(100, 10, 1);
    // More than a full reduction must not turn the hit negative: 150 gives the same as full, and
    // the roll is added after it.
    armoured.mDamageReduceRate = 150;
    for (int n : {1, 5, 9}) EXPECT_EQ(Damage(a, armoured, n), n);
}

TEST_F(Formulas, DamageStaysFiniteAndNeverNegative) {
    const Character a = Fighter(100, 10, 1);
    Character bare = Fighter(100, 0, 1);
    // No defence counts as a defence of 1.
    EXPECT_EQ(Damage(a, bare, 1), 351);
    Character broken = Fighter(100, 10, 1);
    // Takes away more than the whole defence. The result is that of the bare fighter, 350 / 1 + 1
    // = 351, and not a division by zero or by a negative number.
    broken.F.mDefDown = 300;
    broken.F.mDefDownCount = 1;
    EXPECT_EQ(Damage(a, broken, 1), 351);

    Character weak = Fighter(100, 10, 1);
    // Takes away more than the whole attack. Even the highest roll used here, 9, does not lift the
    // damage above 0.
    weak.F.mAtkDown = 250;
    weak.F.mAtkDownCount = 1;
    EXPECT_EQ(Damage(weak, a, 9), 0);

    const Character huge = Fighter(std::numeric_limits<int>::max(), 1, 150);
    const Character tough = Fighter(1, std::numeric_limits<int>::max(), 150);
    // The product is far beyond what an int holds, so it must stop at the largest int instead of
    // wrapping round.
    EXPECT_EQ(Damage(huge, bare, 1), std::numeric_limits<int>::max());
    // 350 divided by so large a defence is practically nothing, but the roll of 1 still counts.
    EXPECT_GE(Damage(a, tough, 1), 1);
}

TEST_F(Formulas, WeaponAdvantageAddsTheWeaponRate) {
    // Holds the first hero found for each one-letter weapon type, indexed by the letter's
    // character code. Types of another length are skipped, and the assertions below make sure both
    // letters were found.
    std::string byType[128];
    for (const auto& [key, h] : G::HeroInfos)
        if (h.wType.size() == 1 && byType[static_cast<int>(h.wType[0])].empty()) byType[static_cast<int>(h.wType[0])] = key;
    ASSERT_FALSE(byType['d'].empty());
    ASSERT_FALSE(byType['g'].empty());
    Character a = Fighter(100, 10, 1);
    Character d = Fighter(100, 10, 1);
    a.S.mHero = byType['d'];
    d.S.mHero = byType['g'];
    // 1.3 × 35 = 45.5 is cut to 45, and the roll makes it 46. The other way round there is no
    // bonus, so the plain 36 remains.
    EXPECT_EQ(Damage(a, d, 1), 1 + static_cast<int>(1.3f * 35.0f));
    EXPECT_EQ(Damage(d, a, 1), 36);
}

TEST(ColouredText, TagsByCode) {
    EXPECT_EQ(GC::Red("abc"), "<color=#ff0000ff>abc</color>");
    EXPECT_EQ(GC::Gray("abc"), "<color=#C2C2C2ff>abc</color>");
    // An empty text still gets its opening and closing tag.
    EXPECT_EQ(GC::GetStr("", "g"), "<color=#7FFF00ff></color>");
    EXPECT_EQ(GC::Yellow("x"), "<color=#ffff00ff>x</color>");
    EXPECT_EQ(GC::Black("x"), "<color=#000000ff>x</color>");
    EXPECT_EQ(GC::GetStr("x", "o"), GC::Orange("x"));
}

}  // namespace
