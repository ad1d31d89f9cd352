// What an item property, a base or enhance value, an enchant and a book are worth, and the
// damage of one normal hit. Single precision, evaluated left to right as written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"

// A type "t" item scales the caller's initValue by its enhance level. Any other type ignores both
// initValue and enhanceLevel and derives the number from the item's level, the property's gain and
// the colour's gain. There the property and the colour must be in the tables, since at() throws on
// a missing key.
int GameControllerCore::GetPopertyValue(const ItemInfo& info, int initValue,
                                        const std::string& propertyName, int enhanceLevel) {
    if (info.type == "t") {
        // A treasure's rates of relive and hidden heroes never grow with its enhance level.
        if (propertyName == "rc" || propertyName == "hr") return initValue;
        const float e = static_cast<float>(enhanceLevel);
        // Quadratic growth: enhance level 4 gives 1 + 0.56 + 1 = 2.56, so an initValue of 10
        // becomes 25.6 and is floored to 25. Level 0 leaves the value as it is.
        const float f = (e * 0.25f + e * 0.035f * e) + 1.0f;
        return FloorToInt(f * static_cast<float>(initValue));
    }
    int a = info.level;
    // For "fsr", levels beyond 100 count one tenth, in whole steps: level 150 counts as 105 and
    // level 109 still as 100.
    if (a > 100 && propertyName == "fsr") a = (a - 100) / 10 + 100;
    const float gain = G::T->secondPInfos.at(propertyName).gain;
    const float colorGain = G::T->colorInfos.at(info.color).gain;
    // Rounded up, so a small positive product still yields at least 1.
    return CeilToInt(gain * static_cast<float>(a) * colorGain * 0.4f);
}

// The result depends only on the item's type, level and colour, so two copies of one item get the
// same value whatever their enhance level or quality.
int GameControllerCore::GetBasePropertyValue(int itemId, int id) {
    (void)id;
    const ItemInfo& info = G::ItemInfos.at(itemId);
    const float gain = G::T->mainPInfos.at(info.type).gain;
    const float colorGain = G::T->colorInfos.at(info.color).gain;
    return CeilToInt(gain * static_cast<float>(info.level) * colorGain * activeRate);
}

int GameControllerCore::GetBasePropertyEnhanceValue(int itemId, int id) {
    // Divides activeRate out again, but from a value already rounded up, so that rounding carries
    // into the result. activeRate must not be 0.
    const float x = static_cast<float>(GetBasePropertyValue(itemId)) / activeRate;
    // An id of 0 or less means no owned copy: the value is then that of quality "c", with neither
    // an enhance factor nor mQualityExt.
    if (id <= 0) return CeilToInt(x * G::T->qualityInfos.at("c").gain);
    const Item& it = *G::Items.at(id);
    const float q = G::T->qualityInfos.at(it.mQuality).gain;
    // mQualityExt is added after the multiplication, so quality and enhance level do not magnify
    // it.
    return CeilToInt(x * q * FormulaEnhance(it.mEnhance) + static_cast<float>(it.mQualityExt));
}

// The gain follows the enchant's type, which may differ from the item's own, while level and
// colour come from the item.
int GameControllerCore::GetEnchantValue(const Item& item) {
    const ItemInfo& info = G::ItemInfos.at(item.mItemId);
    const float gain = G::T->mainPInfos.at(item.mEnchantType).gain;
    const float colorGain = G::T->colorInfos.at(info.color).gain;
    return CeilToInt(gain * static_cast<float>(info.level) * colorGain *
                     FormulaEnchant(item.mEnchantLevel));
}

// A negative enhance counts as 0, which gives 20 steps and so the plain initValue. At enhance 4
// there are 16 + 4 + 20 = 40 steps, which doubles it: 100 becomes 200.
int GameControllerCore::GetBookMainProperty(int id, int bookEnhance) {
    const int e = bookEnhance < 0 ? 0 : bookEnhance;
    const int steps = e * e + e + 20;
    const float base = static_cast<float>(G::T->bookInfos.at(id).initValue) / 20.0f;
    return TruncToInt(base * static_cast<float>(steps));
}

float GameControllerCore::FormulaLevel(int level) { return static_cast<float>(level); }

// Starts at 0.4 for level 0 and reaches 0.8 at level 10.
float GameControllerCore::FormulaEnhance(int level) {
    const float l = static_cast<float>(level);
    return (0.01f * l * l + 1.0f) * 0.4f;
}

// Steeper than FormulaEnhance: 0.4 at level 0, 1.2 at level 10.
float GameControllerCore::FormulaEnchant(int level) {
    const float l = static_cast<float>(level);
    return (0.02f * l * l + 1.0f) * 0.4f;
}

namespace {
// A hero without an entry gives an empty type, which matches no pair in HasWeaponAdvantage.
std::string WeaponTypeOf(const Character& c) {
    auto it = G::HeroInfos.find(c.S.mHero);
    return it == G::HeroInfos.end() ? std::string() : it->second.wType;
}

// A closed cycle of four: d beats g, g beats j, j beats q, q beats d. The beaten side gets no
// penalty, only no bonus.
bool HasWeaponAdvantage(const std::string& atk, const std::string& def) {
    return (atk == "d" && def == "g") || (atk == "g" && def == "j") ||
           (atk == "j" && def == "q") || (atk == "q" && def == "d");
}
}  // namespace

int GameControllerCore::FormulaDamage(const Character& atker, const Character& defer) {
    int a = 100;
    if (atker.F.mAtkUpCount > 0) a = 100 + atker.F.mAtkUp;
    // Up and down effects add up in percent points instead of multiplying: 30 up and 20 down give
    // 110.
    if (atker.F.mAtkDownCount > 0) a = a - atker.F.mAtkDown;
    int b = 100;
    if (defer.F.mDefUpCount > 0) b = 100 + defer.F.mDefUp;
    if (defer.F.mDefDownCount > 0) b = b - defer.F.mDefDown;

    // Attacker levels more than 5 above the defender add nothing: level 50 against level 30 counts
    // as 35.
    const int cap = defer.S.mLevel + 5;
    const int d = atker.S.mLevel < cap ? atker.S.mLevel : cap;

    float g = static_cast<float>(atker.mDamageIncreaseRate) / 100.0f + 1.0f;
    if (HasWeaponAdvantage(WeaponTypeOf(atker), WeaponTypeOf(defer))) g = g + G::COMMON->WeaponRate;

    float r = static_cast<float>(100 - defer.mDamageReduceRate) / 100.0f;
    // A reduction of 100 or more removes the whole computed part, leaving the hit only the random
    // n.
    if (r <= 0) r = 0;

    const int n = eng::Random::Instance().Range(1, 10);

    const float x = static_cast<float>(atker.mAtk) * 3.5f * static_cast<float>(a) / 100.0f *
                    static_cast<float>(d);
    // The defence product stays in the 32-bit range; a defence at or below zero (no armour,
    // or broken by defence-down effects) counts as 1 so that the hit stays finite.
    const int64_t product = static_cast<int64_t>(defer.mDef) * b;
    const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(
        product, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // Integer division drops the fraction, so a product of 50 would give 0 and is raised to 1
    // before it divides x.
    int y = clamped / 100;
    if (y <= 0) y = 1;

    // With mAtk 100, level 10, mDef 50 and no modifiers, x is 3500 and the hit is 70 plus n. The
    // sum is made in 64 bits so that adding n to a huge hit cannot overflow before the clamp.
    const int64_t total =
        static_cast<int64_t>(n) + TruncToInt(r * (g * (x / static_cast<float>(y))));
    // A hit never heals: at least 0, at most the int range.
    return static_cast<int>(std::clamp<int64_t>(total, 0, std::numeric_limits<int32_t>::max()));
}
