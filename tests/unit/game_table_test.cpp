/*
 * Checks the contents of GameTable, the game's built-in data, row by row and rule by rule. The
 * table takes its texts from the global G::L, so the fixture puts a localizer there before
 * constructing it. BuildKeys makes texts equal their lookup keys, for tests that should not depend
 * on wording; BuildShipped loads a real language from the assets. Some tests compare chosen rows
 * with known values, others walk whole tables to check order, runs and references between them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/localizer.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"

namespace {

// Builds tables with a language of the caller's choosing and puts G::L back afterwards.
class GameTableTest : public ::testing::Test {
protected:
    void TearDown() override { G::L = saved_; }

    // G::L has to be set before GameTable is constructed, since the names and toasts are put
    // together from its texts. Each call replaces the language of the one before.
    GameTable BuildWith(std::shared_ptr<eng::Localizer> l) {
        G::L = std::move(l);
        return GameTable();
    }
    GameTable BuildShipped(const std::string& code) {
        auto l = std::make_shared<eng::Localizer>();
        l->Load(std::filesystem::path(TH_SOURCE_DIR) / "assets" / "lang");
        l->SwitchTo(code);
        // Catches a language that was not found, which would otherwise show up as puzzling
        // differences in the texts.
        EXPECT_EQ(l->Current().code, code);
        return BuildWith(l);
    }
    // A lookup now gives back its key, so a name reads "putong" and not a translation.
    GameTable BuildKeys() {
        auto l = std::make_shared<eng::Localizer>();
        l->Load(std::filesystem::path(TH_SOURCE_DIR) / "assets" / "lang");
        l->SetKeysAsTexts(true);
        return BuildWith(l);
    }

    // Taken when the fixture object is made. gtest makes a new one for each test, so this is the
    // language from before the test's first build.
    std::shared_ptr<eng::Localizer> saved_ = G::L;
};

// Row count and first and last key of an int-keyed table.
struct Span {
    size_t size;
    int first;
    int last;
};
template <class Map>
Span SpanOf(const Map& m) {
    // The first and last keys are the smallest and largest because the map is sorted. The table
    // must not be empty, as begin and rbegin are read without a check.
    return {m.size(), m.begin()->first, m.rbegin()->first};
}

template <class Map>
std::vector<typename Map::key_type> Keys(const Map& m) {
    std::vector<typename Map::key_type> keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    return keys;
}

TEST_F(GameTableTest, EveryTableHasItsRowsAndKeyRange) {
    GameTable t = BuildKeys();
    struct Case {
        const char* table;
        Span actual;
        Span expected;
    };
    // In each row the size equals last minus first plus one, and map keys are unique, so a match
    // also proves that no key is missing: 129 rows from 1 to 129 leave no gap.
    const Case cases[] = {
        {"enchantLInfos", SpanOf(t.enchantLInfos), {8, 0, 7}},
        {"vipInfos", SpanOf(t.vipInfos), {24, 0, 23}},
        {"rechargeInfos", SpanOf(t.rechargeInfos), {7, 1, 7}},
        {"giftInfos", SpanOf(t.giftInfos), {35, 1, 35}},
        {"ahInfos", SpanOf(t.ahInfos), {129, 1, 129}},
        {"ahTypeInfos", SpanOf(t.ahTypeInfos), {43, 0, 42}},
        {"exchangeInfos", SpanOf(t.exchangeInfos), {28, 1, 28}},
        {"titleInfos", SpanOf(t.titleInfos), {39, 1, 39}},
        {"ahGiftInfos", SpanOf(t.ahGiftInfos), {5, 1, 5}},
        {"heroGiftInfos", SpanOf(t.heroGiftInfos), {25, 1, 25}},
        {"levelGiftInfos", SpanOf(t.levelGiftInfos), {25, 1, 25}},
        {"manualGiftInfos", SpanOf(t.manualGiftInfos), {35, 1, 35}},
        {"bookInfos", SpanOf(t.bookInfos), {13, 1, 13}},
        {"roleEnhanceInfos", SpanOf(t.roleEnhanceInfos), {5, 1, 5}},
        {"newTypeInfos", SpanOf(t.newTypeInfos), {35, 0, 34}},
        {"chestInfos", SpanOf(t.chestInfos), {3, 1, 3}},
        {"limitInfos", SpanOf(t.limitInfos), {18, 1, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(c.actual.size, c.expected.size);
        EXPECT_EQ(c.actual.first, c.expected.first);
        EXPECT_EQ(c.actual.last, c.expected.last);
    }

    // These tables are keyed by text codes, so there is no number range to check and the row count
    // stands alone.
    EXPECT_EQ(t.secondPInfos.size(), 29u);
    EXPECT_EQ(t.starPInfos.size(), 10u);
    EXPECT_EQ(t.colorInfos.size(), 6u);
    EXPECT_EQ(t.wTypeInfos.size(), 4u);
    const std::vector<size_t> heroSizes = {t.wHeroPInfos.size(), t.gHeroPInfos.size(),
                                           t.bHeroPInfos.size(), t.pHeroPInfos.size(),
                                           t.oHeroPInfos.size(), t.rHeroPInfos.size()};
    // The sizes are in the order w, g, b, p, o, r; a row moved from one table to another changes
    // two of them.
    EXPECT_EQ(heroSizes, (std::vector<size_t>{7, 8, 9, 10, 11, 13}));
}

TEST_F(GameTableTest, SortedTablesIterateInKeyOrder) {
    GameTable t = BuildKeys();
    // Code that walks these tables sees the rows in alphabetical order of their codes, not in any
    // order of rank.
    EXPECT_EQ(Keys(t.mainPInfos), (std::vector<std::string>{"a", "h", "m", "s", "t", "w"}));
    EXPECT_EQ(Keys(t.qualityInfos), (std::vector<std::string>{"b", "c", "f", "g"}));
    // Weights stay with their codes whatever the order: "c" is five times as likely as "b".
    EXPECT_FLOAT_EQ(t.qualityInfos.at("c").prob / t.qualityInfos.at("b").prob, 5.0f);
    EXPECT_EQ(Keys(t.starPInfos), (std::vector<std::string>{"cdr", "cr", "dir", "drr", "er", "hr",
                                                           "idr", "mdr", "rr", "sr"}));
}

TEST_F(GameTableTest, AchievementsComeInRunsOfThreeByKind) {
    GameTable t = BuildKeys();
    struct Case {
        int key;
        int type;
        int count;
        int gold;
    };
    // With runs of three from key 1, (key - 1) % 3 gives the place in the run: key 80 gives 1, the
    // second row, so its gold is 20; key 102 gives 2, the third, so its gold is 50.
    const Case cases[] = {
        {1, AH_TYPE::mMountCount, 10, 10},
        {3, AH_TYPE::mMountCount, 100, 50},
        {25, AH_TYPE::mLevel, 10, 10},
        {42, AH_TYPE::mMoney, 10000000, 50},
        {80, AH_TYPE::mKillEnemy, 10000, 20},
        {102, AH_TYPE::mHighTower, 48, 50},
        {127, AH_TYPE::mDizzyCount, 50, 10},
        {129, AH_TYPE::mDizzyCount, 5000, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const AhInfo& a = t.ahInfos.at(c.key);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.count, c.count);
        EXPECT_EQ(a.gold, c.gold);
    }
    // Every kind has exactly one run, its counts rising and its rewards 10, 20, 50.
    std::set<int> kinds;
    // Starts at 1, 4, 7 and so on up to 127, which makes 129 / 3 = 43 runs.
    for (int first = 1; first <= 129; first += 3) {
        SCOPED_TRACE(first);
        const AhInfo& a = t.ahInfos.at(first);
        const AhInfo& b = t.ahInfos.at(first + 1);
        const AhInfo& c = t.ahInfos.at(first + 2);
        EXPECT_TRUE(a.type == b.type && b.type == c.type);
        EXPECT_LT(a.count, b.count);
        EXPECT_LT(b.count, c.count);
        EXPECT_EQ(std::vector<int>({a.gold, b.gold, c.gold}), std::vector<int>({10, 20, 50}));
        // insert reports false for a kind already seen, so a kind split over two runs fails here
        // even if each run is fine by itself.
        EXPECT_TRUE(kinds.insert(a.type).second) << "kind " << a.type << " has two runs";
        EXPECT_TRUE(t.ahTypeInfos.count(a.type));
    }
    // As many kinds as ahTypeInfos has rows, and each was found there, so no row of that table is
    // without a run.
    EXPECT_EQ(kinds.size(), 43u);
}

TEST_F(GameTableTest, CollectionGiftsClimbAndEndAt323) {
    GameTable t = BuildKeys();
    struct Case {
        int key;
        int point;
        int itemId;
        int count;
    };
    // In the rows listed from key 5 to 34 the points are 10 * (key - 3): key 25 gives 220. The
    // last row leaves this pattern, with 323 where it would give 320.
    const Case cases[] = {
        {1, 3, 29, 10},      {5, 20, 32, 2},      {6, 30, 53, 10},     {7, 40, 29, 1000},
        {8, 50, 29, 1000},   {9, 60, 29, 2000},   {10, 70, 29, 2000},  {25, 220, 29, 10000},
        {26, 230, 29, 10000}, {27, 240, 29, 20000}, {28, 250, 29, 20000}, {29, 260, 29, 30000},
        {32, 290, 29, 40000}, {33, 300, 29, 50000}, {34, 310, 29, 50000}, {35, 323, 29, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const ManualGiftInfo& g = t.manualGiftInfos.at(c.key);
        EXPECT_EQ(g.point, c.point);
        EXPECT_EQ(g.itemId, c.itemId);
        EXPECT_EQ(g.count, c.count);
    }
    for (int k = 1; k <= 5; ++k) {
        const AhGiftInfo& g = t.ahGiftInfos.at(k);
        // Steps of 500 points with item ids in a row: gift 3 needs 1500 points and gives item 153.
        EXPECT_EQ(g.point, 500 * k);
        EXPECT_EQ(g.itemId, 150 + k);
        EXPECT_EQ(g.count, 1);
    }
}

// These records take their constructor arguments in an order other than their fields'.
TEST_F(GameTableTest, RowsWithReorderedConstructorsLandInTheRightFields) {
    GameTable t = BuildKeys();
    // The eight values of this row all differ, so two arguments swapped in the constructor call
    // cannot cancel out unseen.
    const VipInfo& v = t.vipInfos.at(19);
    EXPECT_EQ(v.gold, 15000);
    EXPECT_EQ(v.expRate, 450);
    EXPECT_EQ(v.itemDropRate, 300);
    EXPECT_EQ(v.fightCount, 34);
    EXPECT_EQ(v.reliveCount, 14);
    EXPECT_EQ(v.bookId, 11);
    EXPECT_EQ(v.exchangeCount, 6000);
    EXPECT_EQ(v.fightSpeed, 0);
    // 19 to 21 keep the book and the exchange cap; the cap stays 6000 from level 14.
    for (int level = 14; level <= 23; ++level) EXPECT_EQ(t.vipInfos.at(level).exchangeCount, 6000);
    EXPECT_EQ(t.vipInfos.at(21).bookId, 11);
    // Level 13 is the last one below the cap of 6000 and marks where the rise ends.
    EXPECT_EQ(t.vipInfos.at(13).exchangeCount, 5000);

    const ColorInfo& o = t.colorInfos.at("o");
    EXPECT_EQ(o.index, 5);
    EXPECT_EQ(o.colorStr, "<color=#ffa500ff>");
    EXPECT_FLOAT_EQ(o.gain, 1.5f);
    EXPECT_EQ(o.heroPoint, 120);
    EXPECT_FLOAT_EQ(o.rate, 0.2f);
    // Compares contents: the colour row has to carry the same property table as the one held under
    // its own letter.
    EXPECT_EQ(o.heroPInfos, t.oHeroPInfos);
    EXPECT_EQ(t.colorInfos.at("r").heroPInfos, t.rHeroPInfos);

    const TitleInfo& title25 = t.titleInfos.at(25);
    // The three arrays have a fixed length. Unused places are filled, with 0 in condition and with
    // the code "n" and value 0 for a property, as in the second property here.
    EXPECT_EQ(title25.condition, (std::array<int, 3>{63, 69, 71}));
    EXPECT_EQ(title25.property, (std::array<std::string, 2>{"dir", "n"}));
    EXPECT_EQ(title25.value, (std::array<int, 2>{5, 0}));
    EXPECT_EQ(t.titleInfos.at(16).condition, (std::array<int, 3>{8, 20, 0}));
    EXPECT_EQ(t.titleInfos.at(9).condition, (std::array<int, 3>{-1, 2500, 0}));
    EXPECT_EQ(t.titleInfos.at(32).property, (std::array<std::string, 2>{"hr", "rc"}));

    const HeroGiftInfo& h = t.heroGiftInfos.at(9);
    EXPECT_EQ(h.heroCount, 40);
    EXPECT_EQ(h.itemId, 156);
    EXPECT_EQ(h.count, 1);
    const LevelGiftInfo& lg = t.levelGiftInfos.at(1);
    EXPECT_EQ(lg.level, 3);
    EXPECT_EQ(lg.itemId, 207);
    EXPECT_EQ(lg.count, 1);
}

TEST_F(GameTableTest, SpotValues) {
    GameTable t = BuildKeys();
    // Single values from many tables, often a pair from either side of a change, so that a shifted
    // row is noticed.
    EXPECT_FLOAT_EQ(t.secondPInfos.at("hr").gain, 0.005f);
    EXPECT_TRUE(t.secondPInfos.at("fsr").isRate);
    EXPECT_FALSE(t.secondPInfos.at("fc").isRate);
    EXPECT_EQ(t.secondPInfos.at("rr").field, "mRegenerationRate");
    // "n" is the filler code for an unused property; it has a row, so lookups succeed, but its
    // name is empty.
    EXPECT_EQ(t.secondPInfos.at("n").name, "");
    EXPECT_EQ(t.mainPInfos.at("s").equipField, "mSeal");
    EXPECT_EQ(t.mainPInfos.at("t").field, "");
    EXPECT_EQ(t.mainPInfos.at("t").name, "");
    EXPECT_EQ(t.enchantLInfos.at(7).colorStr,
              "<color=#ffff00ff><size=30><i><b>SSS</b></i></size></color>");
    EXPECT_EQ(t.enchantLInfos.at(0).colorStr, "");
    EXPECT_FLOAT_EQ(t.wTypeInfos.at("q").atkGain, 1.2f);
    EXPECT_EQ(t.rHeroPInfos.at("sr"), 5);
    EXPECT_EQ(t.oHeroPInfos.count("sr"), 0u);
    EXPECT_EQ(t.rechargeInfos.at(7).goldAh, 3888);
    EXPECT_EQ(t.giftInfos.at(15).goldPay, 120);
    EXPECT_TRUE(t.giftInfos.at(15).ifOnlyPay);
    // Rows 14 and 15 lie on either side of the change in ifOnlyPay.
    EXPECT_FALSE(t.giftInfos.at(14).ifOnlyPay);
    EXPECT_EQ(t.chestInfos.at(2).itemId, ITEMID::Chest2);
    EXPECT_EQ(t.chestInfos.at(3).vipLevel, 10);
    EXPECT_EQ(t.exchangeInfos.at(9).name, "n");
    // With keys as texts the name is the lookup key itself. Rows 10 and 18 have it while their
    // neighbours 9 and 19 hold "n", which pins both edges.
    EXPECT_EQ(t.exchangeInfos.at(10).name, "shuijishenqishux");
    EXPECT_EQ(t.exchangeInfos.at(18).name, "shuijishenqishux");
    EXPECT_EQ(t.exchangeInfos.at(19).name, "n");
    EXPECT_EQ(t.exchangeInfos.at(5).count, 30);
    EXPECT_EQ(t.roleEnhanceInfos.at(3).limit, 750);
    EXPECT_EQ(t.roleEnhanceInfos.at(5).field, "mCrtDamage");
    EXPECT_EQ(t.ahTypeInfos.at(AH_TYPE::mMoney).nameAfter, "");
    EXPECT_EQ(t.ahTypeInfos.at(AH_TYPE::mDefUpCount).field, "mDefUpCount");

    const BookInfo& liutao = t.bookInfos.at(1);
    EXPECT_EQ(liutao.vipLevel, 0);
    EXPECT_EQ(liutao.gold, 0);
    // Index 5 is the last property in use for this book; places 6 to 9 are filler, "n" with value
    // 0.
    EXPECT_EQ(liutao.property[5], "dir");
    for (int i = 6; i < 10; ++i) {
        EXPECT_EQ(liutao.property[i], "n");
        EXPECT_EQ(liutao.value[i], 0);
    }
    const BookInfo& wei = t.bookInfos.at(13);
    EXPECT_EQ(wei.image, "WeiGuoCe");
    EXPECT_EQ(wei.initValue, 460);
    // This book fills its properties up to the last index, 9, so the end of the arrays is checked
    // as well.
    EXPECT_EQ(wei.property[9], "rr");
    EXPECT_EQ(wei.value[9], 18);
    EXPECT_EQ(t.bookInfos.at(4).image, "SunZiBinFa");
}

TEST_F(GameTableTest, MarkerPathsIncludingGeneratedRows) {
    GameTable t = BuildKeys();
    struct Case {
        int key;
        const char* path1;
        const char* path2;
        const char* content;
    };
    // Ah1 and Ah8 share a pattern that differs in the number at the end. The hero rows carry their
    // letter twice, in upper case for the toggle and in lower case for the scroll view, as in
    // WToggle and wScrollView. Where a row has no second path or content it holds "n", not an
    // empty string.
    const Case cases[] = {
        {NEW_TYPE::Ah1, "MainPanel/AhButton", "AhPanel/ToggleGroup/AhToggle1",
         "AhPanel/AhScrollView1"},
        {NEW_TYPE::Ah8, "MainPanel/AhButton", "AhPanel/ToggleGroup/AhToggle8",
         "AhPanel/AhScrollView8"},
        {NEW_TYPE::HeroW, "MenuPanel/Buttons/OtherButton", "HeroPanel/ToggleGroup/WToggle",
         "HeroPanel/wScrollView"},
        {NEW_TYPE::HeroR, "MenuPanel/Buttons/OtherButton", "HeroPanel/ToggleGroup/RToggle",
         "HeroPanel/rScrollView"},
        {NEW_TYPE::ManualSeal, "MainPanel/ManualButton", "ManualPanel/ToggleGroup/SealToggle",
         "ManualPanel/SealScrollView"},
        {NEW_TYPE::ManualMount, "MainPanel/ManualButton", "ManualPanel/ToggleGroup/MountToggle",
         "ManualPanel/MountScrollView"},
        {NEW_TYPE::Video2, "ShopPanel/VideoButton", "n", "n"},
        {NEW_TYPE::Expedition, "MenuPanel/Buttons/MainButton", "MainPanel/ExpeditionButton", "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const NewTypeInfo& n = t.newTypeInfos.at(c.key);
        EXPECT_EQ(n.path1, c.path1);
        EXPECT_EQ(n.path2, c.path2);
        EXPECT_EQ(n.content, c.content);
    }
}

TEST_F(GameTableTest, UnlockLevelsAndToasts) {
    GameTable en = BuildShipped("en");
    EXPECT_EQ(en.limitInfos.at(LIMIT::Shop).level, 1);
    EXPECT_EQ(en.limitInfos.at(LIMIT::HeroW).level, 1);
    EXPECT_EQ(en.limitInfos.at(LIMIT::Expedition).level, 110);
    EXPECT_EQ(en.limitInfos.at(LIMIT::DungeonHard).path,
              "DungeonPanel/ToggleGroup/HardToggle/Background");
    // A toast is a name, " Lv", the level, a space and a closing text: "Dungeons", 10 and
    // "required" here. Only the name and the closing text change with the language.
    EXPECT_EQ(en.limitInfos.at(LIMIT::DungeonNormal).toast, "Dungeons Lv10 required");
    EXPECT_EQ(en.limitInfos.at(LIMIT::Pk).toast, "PK Lv20 required");

    GameTable zh = BuildShipped("zh");
    EXPECT_EQ(zh.limitInfos.at(LIMIT::Pk).toast, "PK Lv20 开放");
    EXPECT_EQ(zh.limitInfos.at(LIMIT::HeroG).toast, "绿 Lv15 开放");

    // The same row with keys in place of texts shows which two lookups make up the toast, FuBen
    // and kaifang.
    GameTable keys = BuildKeys();
    EXPECT_EQ(keys.limitInfos.at(LIMIT::DungeonNormal).toast, "FuBen Lv10 kaifang");
}

TEST_F(GameTableTest, NamesAreTheChosenLanguagesTexts) {
    GameTable en = BuildShipped("en");
    // Quality names come with the colour tags already around the text, whereas the colour names
    // below are the bare text.
    EXPECT_EQ(en.qualityInfos.at("g").name, "<color=#00ffffff>Good</color>");
    EXPECT_EQ(en.colorInfos.at("w").name, "Common");
    EXPECT_EQ(en.mainPInfos.at("w").name, "Attack");
    GameTable zh = BuildShipped("zh");
    EXPECT_EQ(zh.qualityInfos.at("b").name, "<color=#ffa500ff>卓越</color>");
    EXPECT_EQ(zh.bookInfos.at(4).name, "孙子兵法");
    GameTable keys = BuildKeys();
    EXPECT_EQ(keys.qualityInfos.at("c").name, "<color=#ffffffff>putong</color>");
    EXPECT_EQ(keys.titleInfos.at(39).name, "fenhuannipan");
}

// Every name the tables look up has a text in each shipped language.
TEST_F(GameTableTest, ShippedLanguagesNameEveryRow) {
    for (const char* code : {"en", "zh"}) {
        SCOPED_TRACE(code);
        GameTable t = BuildShipped(code);
        // Collects the looked-up names of one language so that a single loop can check them. Rows
        // whose name is empty by design are left out: "n" among the properties, "t" for its name,
        // and mMoney for its text after the number.
        std::vector<std::string> names;
        for (const auto& [k, p] : t.secondPInfos)
            if (k != "n") names.push_back(p.name);
        for (const auto& [k, m] : t.mainPInfos) {
            // The type name is taken for "t" as well; it is just its name that is empty.
            names.push_back(m.typeName);
            if (k != "t") names.push_back(m.name);
        }
        for (const auto& [k, c] : t.colorInfos) names.push_back(c.name);
        for (const auto& [k, w] : t.wTypeInfos) names.push_back(w.name);
        for (const auto& [k, a] : t.ahTypeInfos) {
            names.push_back(a.name);
            if (k != AH_TYPE::mMoney) names.push_back(a.nameAfter);
        }
        for (const auto& [k, ti] : t.titleInfos) names.push_back(ti.name);
        for (const auto& [k, b] : t.bookInfos) names.push_back(b.name);
        for (const auto& [k, r] : t.roleEnhanceInfos) names.push_back(r.name);
        names.push_back(t.exchangeInfos.at(10).name);
        // A coloured name is more than its two tags.
        for (const auto& [k, q] : t.qualityInfos)
            names.push_back(q.name.substr(17, q.name.size() - 17 - 8));
        // For the quality names the opening tag, such as <color=#00ffffff>, takes 17 characters
        // and </color> takes 8, so the part collected above is the text between them. A failure
        // reports the position in the list, which follows the order of the loops above.
        for (size_t i = 0; i < names.size(); ++i) EXPECT_FALSE(names[i].empty()) << "name " << i;
        // A toast begins with a looked-up name, so a missing one would leave the space before "Lv"
        // in front.
        for (const auto& [k, l] : t.limitInfos) EXPECT_NE(l.toast.front(), ' ') << k;
    }
}

TEST_F(GameTableTest, MissingTextLeavesOnlyTheColourTags) {
    const auto dir = std::filesystem::temp_directory_path() / "game_table_missing_text";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "xx");
    std::ofstream(dir / "xx" / "language.json")
        << R"({"code": "xx", "englishName": "Test", "nativeName": "Test"})";
    // Just two keys have a text, so the rows below show found and missing texts side by side.
    std::ofstream(dir / "xx" / "texts.json") << R"({"putong": "Plain", "kaifang": "open"})";
    auto l = std::make_shared<eng::Localizer>();
    l->Load(dir);
    // SwitchTo is not called: the one language loaded is the one in use, as the text "Plain" below
    // confirms.
    GameTable t = BuildWith(l);
    // The table is built by now and the checks below read only from it, so the folder can go
    // first, even if a check fails.
    std::filesystem::remove_all(dir);

    EXPECT_EQ(t.qualityInfos.at("c").name, "<color=#ffffffff>Plain</color>");
    EXPECT_EQ(t.qualityInfos.at("g").name, "<color=#00ffffff></color>");
    EXPECT_EQ(t.colorInfos.at("g").name, "");
    // The closing text was found and the name was not, so the toast starts with the space that
    // normally follows the name.
    EXPECT_EQ(t.limitInfos.at(LIMIT::Smithy).toast, " Lv5 open");
}

// Every property code a built-in row carries is a known property.
TEST_F(GameTableTest, EveryPropertyCodeIsKnown) {
    GameTable t = BuildKeys();
    // Codes are gathered from the star table, the six hero tables and the property lists of titles
    // and books. Repeats do no harm, and the filler "n" passes because it has a row in
    // secondPInfos.
    std::vector<std::string> codes;
    for (const auto& [k, v] : t.starPInfos) codes.push_back(k);
    // Pointers let one loop run over the six tables without copying them.
    for (const PropertyTable* h : {&t.wHeroPInfos, &t.gHeroPInfos, &t.bHeroPInfos, &t.pHeroPInfos,
                                   &t.oHeroPInfos, &t.rHeroPInfos})
        for (const auto& [k, v] : *h) codes.push_back(k);
    for (const auto& [k, ti] : t.titleInfos) codes.insert(codes.end(), ti.property.begin(),
                                                          ti.property.end());
    for (const auto& [k, b] : t.bookInfos) codes.insert(codes.end(), b.property.begin(),
                                                        b.property.end());
    for (const std::string& c : codes) EXPECT_TRUE(t.secondPInfos.count(c)) << c;
    // These three codes must stay out of the star table.
    for (const char* notStar : {"l", "a", "d"}) EXPECT_FALSE(t.starPInfos.count(notStar));
}

}  // namespace
