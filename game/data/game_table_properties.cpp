// Properties, equipment slots, qualities, grades, weapon types, stars, enchant grades and the
// hero property tables; also the constructor that builds every table.
#include <stdexcept>

#include "engine/localizer.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"

namespace {
}  // namespace

// Builds the property, slot, quality and grade tables itself and then runs the other two builders,
// so a GameTable is complete once its constructor returns. Display texts are resolved during that
// run and stored as plain strings, so a language switch takes a new object to show. Tables refer
// to each other by short string codes, not by pointers. The hero property tables, however, are
// copied into the grade rows, which fixes the order of steps inside the property builder.
GameTable::GameTable() {
    // Checked before the first lookup, so that a missing localizer ends in an exception with no
    // half-filled object left behind.
    if (!G::L) throw std::logic_error("GameTable needs the texts of the chosen language");
    BuildPropertyTables();
    // Title rows name properties and grades by codes such as "mdr" and "p", but only as strings;
    // this builder does not read the tables filled before it.
    BuildRewardTables();
    BuildUnlockTables();
}

void GameTable::BuildPropertyTables() {
    // Codes are local to their table: "a" here is the armour slot feeding mDef, while "a" in
    // secondPInfos feeds mAtk. Field names are plain strings, so the compiler does not notice a
    // misspelt one.
    mainPInfos = {
        {"h", MainProperty(L("toukui"), L("shenming"), "mLife", "mHelmet", 10)},
        {"a", MainProperty(L("kaijia"), L("fanyu"), "mDef", "mArmor", 3)},
        {"w", MainProperty(L("WuQi"), L("gongji"), "mAtk", "mWeapon", 10)},
        {"s", MainProperty(L("BinFu"), L("baosan"), "mCrtDamage", "mSeal", 1)},
        {"m", MainProperty(L("ZuoJi"), L("baoji"), "mCrt", "mMount", 1)},
        // A treasure has no main total.
        {"t", MainProperty(L("BaoWu"), "", "", "mTreasure", 1)},
    };

    // Row 0 lets `.at(0)` succeed with an empty text. Its gain is 0, not 1, so it is no neutral
    // factor.
    enchantLInfos = {
        {0, EnchantLevel("", 0)},
        {1, EnchantLevel("<color=#ffffffff><size=30><i><b>D</b></i></size></color>", 1.1f)},
        {2, EnchantLevel("<color=#00ff00ff><size=30><i><b>C</b></i></size></color>", 1.3f)},
        {3, EnchantLevel("<color=#00ffffff><size=30><i><b>B</b></i></size></color>", 1.5f)},
        {4, EnchantLevel("<color=#ff00ffff><size=30><i><b>A</b></i></size></color>", 1.75f)},
        {5, EnchantLevel("<color=#ffff00ff><size=30><i><b>S</b></i></size></color>", 2.05f)},
        {6, EnchantLevel("<color=#ffff00ff><size=30><i><b>SS</b></i></size></color>", 2.4f)},
        {7, EnchantLevel("<color=#ffff00ff><size=30><i><b>SSS</b></i></size></color>", 2.9f)},
    };

    // The weights add up to 1000, so a draw in proportion gives "c" half of the time and "b" one
    // time in ten. A changed weight shifts the share of the other rows too.
    qualityInfos = {
        {"c", QualityInfo(QUALITY::Common, ColorText("<color=#ffffffff>", L("putong")), 500, 0.7f)},
        {"g", QualityInfo(QUALITY::Good, ColorText("<color=#00ffffff>", L("lianghao")), 300, 0.8f)},
        {"f", QualityInfo(QUALITY::Find, ColorText("<color=#800080ff>", L("youxiu")), 100, 1.1f)},
        {"b", QualityInfo(QUALITY::Best, ColorText("<color=#ffa500ff>", L("zuoyue")), 100, 1.5f)},
    };

    // The three factors of each type add up to 3.2 (for "d" 0.9 + 1.1 + 1.2), so types trade
    // strengths without a higher sum.
    wTypeInfos = {
        {"d", WTypeInfo(L("dao"), 0.9f, 1.1f, 1.2f)},
        {"j", WTypeInfo(L("jian"), 1.05f, 1.05f, 1.1f)},
        {"q", WTypeInfo(L("qiang"), 1.1f, 1.2f, 0.9f)},
        {"g", WTypeInfo(L("gong"), 1.2f, 0.9f, 1.1f)},
    };

    // What one star of a code adds to the code's total.
    starPInfos = {{"cdr", 1}, {"cr", 1}, {"dir", 2}, {"drr", 2}, {"er", 6},
                  {"hr", 1},  {"idr", 5}, {"mdr", 6}, {"rr", 1}, {"sr", 1}};

    // From here to the red table each grade keeps the codes of the one below and adds at least
    // one, with no value falling. White has no "idr", so `.at("idr")` throws on it; iterate, or
    // test for the code first.
    wHeroPInfos = {{"l", 100}, {"a", 100}, {"d", 50}, {"drr", 1}, {"dir", 1}, {"cr", 1},
                   {"cdr", 1}};
    gHeroPInfos = {{"l", 200}, {"a", 200}, {"d", 100}, {"drr", 2}, {"dir", 2}, {"cr", 1},
                   {"cdr", 2}, {"idr", 1}};
    bHeroPInfos = {{"l", 300}, {"a", 300}, {"d", 150}, {"drr", 3}, {"dir", 3}, {"cr", 2},
                   {"cdr", 3}, {"idr", 2}, {"mdr", 1}};
    pHeroPInfos = {{"l", 500}, {"a", 500}, {"d", 250}, {"drr", 5}, {"dir", 5}, {"cr", 2},
                   {"cdr", 5}, {"idr", 4}, {"mdr", 3}, {"er", 2}};
    oHeroPInfos = {{"l", 700}, {"a", 700}, {"d", 350}, {"drr", 7}, {"dir", 7}, {"cr", 3},
                   {"cdr", 7}, {"idr", 6}, {"mdr", 5}, {"er", 4}, {"rr", 2}};
    rHeroPInfos = {{"l", 1000}, {"a", 1000}, {"d", 500}, {"drr", 10}, {"dir", 10},
                   {"cr", 3},   {"cdr", 10}, {"idr", 9}, {"mdr", 8},  {"er", 7},
                   {"rr", 3},   {"sr", 5},   {"hr", 1}};

    // Must come after the six hero tables: ColorInfo takes its table by value, so an earlier build
    // would store empty ones. The map iterates by letter (b, g, o, p, r, w), not by grade; use
    // index for ranking.
    colorInfos = {
        {"w", ColorInfo(1, L("putong"), "<color=#ffffffff>", 0.5f, 10, wHeroPInfos, 1)},
        {"g", ColorInfo(2, L("YiBan"), "<color=#008000ff>", 0.6f, 20, gHeroPInfos, 0.8f)},
        {"b", ColorInfo(3, L("XiYou"), "<color=#00ffffff>", 0.8f, 40, bHeroPInfos, 0.4f)},
        {"p", ColorInfo(4, L("ChuangShuo"), "<color=#800080ff>", 1.1f, 80, pHeroPInfos, 0.3f)},
        {"o", ColorInfo(5, L("ShiShi"), "<color=#ffa500ff>", 1.5f, 120, oHeroPInfos, 0.2f)},
        {"r", ColorInfo(6, L("ShenQi"), "<color=#ff0000ff>", 2, 240, rHeroPInfos, 0.15f)},
    };

    // "n" is the filler for an unused property place, as in titles with a single bonus; its empty
    // field feeds nothing. Gains can be far below 1 ("hr" has 0.005), so a product cut to an int
    // too early becomes 0.
    secondPInfos = {
        {"n", SecondProperty("", "", false, 1)},
        {"l", SecondProperty(L("shenming"), "mLife", false, 10.01f)},
        {"a", SecondProperty(L("gongji"), "mAtk", false, 10.02f)},
        {"d", SecondProperty(L("fanyu"), "mDef", false, 3.03f)},
        {"c", SecondProperty(L("baoji"), "mCrt", false, 1.01f)},
        {"cd", SecondProperty(L("baosan"), "mCrtDamage", false, 1.02f)},
        {"r", SecondProperty(L("shenminghuifu"), "mRegeneration", false, 6.63f)},
        {"blr", SecondProperty(L("jichushenmingjia"), "mBasicLifeRate", true, 0.51f)},
        {"bar", SecondProperty(L("jichugongjijia"), "mBasicAtkRate", true, 0.52f)},
        {"bdr", SecondProperty(L("jichufanyujia"), "mBasicDefRate", true, 0.53f)},
        {"cr", SecondProperty(L("baojilv"), "mCrtRate", true, 1)},
        {"cdr", SecondProperty(L("baosanlv"), "mCrtDamageRate", true, 1)},
        {"rr", SecondProperty(L("shengminghuifulv"), "mRegenerationRate", true, 1)},
        {"drr", SecondProperty(L("jianshaosoudaode"), "mDamageReduceRate", true, 1)},
        {"dir", SecondProperty(L("duidirenzengjiasanhai"), "mDamageIncreaseRate", true, 1)},
        {"idr", SecondProperty(L("wupingdiaoluo"), "mItemDropRate", true, 0.35f)},
        {"mdr", SecondProperty(L("jinbidiaoluo"), "mMoneyDropRate", true, 0.45f)},
        {"er", SecondProperty(L("jinyanhuode"), "mExpRate", true, 0.5f)},
        {"sr", SecondProperty(L("jinengfadonggailv"), "mSkillRate", true, 1)},
        {"hr", SecondProperty(L("shenjiangchuxian"), "mHideRate", true, 0.005f)},
        {"fsr", SecondProperty(L("zhandousudu"), "mFightSpeedRate", true, 8)},
        {"rc", SecondProperty(L("fuhuocishu"), "mReliveCount", false, 1)},
        {"fc", SecondProperty(L("zhandoucishu"), "mFightCount", false, 0.4f)},
        {"qinglong", SecondProperty(L("qinlongchuxian"), "mHideQingLongRate", true, 1)},
        {"baihu", SecondProperty(L("baihuchuxian"), "mHideBaiHuRate", true, 1)},
        {"zhuque", SecondProperty(L("zhuquechuxian"), "mHideZhuQueRate", true, 1)},
        {"xuanwu", SecondProperty(L("xuanwuchuxian"), "mHideXuanWuRate", true, 1)},
        {"qilin", SecondProperty(L("qilinchuxian"), "mHideQiLinRate", true, 1)},
        {"xiulian", SecondProperty(L("xiulianchenggong"), "mRoleEnhanceRate", true, 1)},
    };
}
