/*
 * Checks the table parser on two data sets. The first half parses a small fixture set, verifies
 * how cells land in fields, and then damages one table at a time to pin the exact error message.
 * The second half reads the shipped tables and checks the ids, kinds, ranges and cross-references
 * that game rules lean on. Fixture tests parse afresh through a DataSource, a function from table
 * name to JSON text, while shipped tests share one parse. Only the LoadJsons test writes to the
 * globals in G, and it resets the data source and localizer when it ends.
 */
#include "game/data/data_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>

#include "engine/localizer.h"
#include "game/data/g.h"

namespace {

const std::filesystem::path kFixtures = TH_SOURCE_DIR "/tests/fixtures/data";
// Read from the binary folder rather than the source tree, so the assets must be in place there
// before these tests run.
const std::filesystem::path kShipped = TH_BIN_DIR "/assets/data";

// The fixture set with one table's text edited (or replaced outright when `from` is empty).
DataSource Edited(const std::string& table, const std::string& from, const std::string& to) {
    DataSource base = FolderDataSource(kFixtures);
    // Captures by value, so the returned source owns its copies of the base source and the three
    // strings and can be called after the arguments are gone.
    return [=](const std::string& name) {
        std::string body = base(name);
        if (name != table) return body;
        if (from.empty()) return to;
        // Only the first match is replaced, so `from` must be long enough to pick out the intended
        // row. Text that is not found throws, because an unedited table would make the case test
        // nothing.
        auto at = body.find(from);
        if (at == std::string::npos) throw std::logic_error("fixture edit not found: " + from);
        return body.replace(at, from.size(), to);
    };
}

// Turns a load into a string that can be compared: the error's message, or "(loaded)", which
// matches no expected message, so a table that wrongly loads fails its case with a readable
// result.
std::string LoadError(const DataSource& source) {
    try {
        ParseDataTables(source, nullptr);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(loaded)";
}

// The shipped tables, loaded once with the English texts.
const DataTables& Shipped() {
    // The lambda runs once, on the first call. Its localizer is destroyed when it returns, so
    // names read later can only come from what the parse stored. English is chosen explicitly
    // because a later test expects "Liu Bei".
    static const DataTables t = [] {
        eng::Localizer l;
        l.Load(TH_BIN_DIR "/assets/lang");
        l.SwitchTo("en");
        return ParseDataTables(FolderDataSource(kShipped), &l);
    }();
    return t;
}

// Throws with the id when a row is absent, so a test that needs a missing item ends with a clear
// message.
const ItemInfo& ItemRow(int id) {
    auto it = Shipped().ItemInfos.find(id);
    if (it == Shipped().ItemInfos.end()) throw std::logic_error("no item " + std::to_string(id));
    return it->second;
}

// Hero keys that must exist in the shipped table with colour "r"; renaming one there means
// renaming it here.
const std::vector<std::string> kRedHeroes = {
    "ShenGuoJia",  "ShenZhangFei",   "ShenXiaoQiao", "ShenHuangZhong", "ShenJiangWei",
    "ShenXuCu",    "ShenSiMaYi",     "ShenGanNing",  "ShenPanTong",    "ShenXiaHouYuan",
    "ShenLiuBei",  "ShenGuanYu",     "ShenDianWei",  "ShenDiaoCan",    "ShenZhuGeLiang",
    "ShenSunQuan", "ShenCaoCao",     "ShenZhouYu",   "ShenZhaoYun",    "ShenLvBu"};

}  // namespace

TEST(DataTables, FixtureSetLoadsWithNamesFromTheirKeys) {
    eng::Localizer l;
    // With this on, a lookup yields the key itself, so each name below shows which key the parser
    // built.
    l.SetKeysAsTexts(true);
    DataTables t = ParseDataTables(FolderDataSource(kFixtures), &l);
    ASSERT_EQ(t.ItemInfos.size(), 5u);
    EXPECT_EQ(t.ItemInfos.at(29).name, "item.29.name");
    EXPECT_EQ(t.ItemInfos.at(29).detail, "item.29.detail");
    EXPECT_EQ(t.ItemInfos.at(101).detail, "n");  // "n" is the no-description flag, never a key
    EXPECT_EQ(t.ItemInfos.at(101).value[1], 3);
    EXPECT_EQ(t.ItemInfos.at(101).property[1], "idr");
    EXPECT_EQ(t.ItemInfos.at(422).hero, "LiuBei");
    EXPECT_EQ(t.HeroInfos.at("ShenGuoJia").name, "hero.101");  // by id, not by key
    EXPECT_EQ(t.HeroInfos.at("ShenGuoJia").item[1], 422);
    ASSERT_EQ(t.SkillInfos.size(), 2u);
    // "Frost1" sorts before "Slash1", so a container ordered by key would fail this.
    EXPECT_EQ(t.SkillInfos.begin()->first, "Slash1");  // table order, not key order
    const SkillInfo& frost = t.SkillInfos.At("Frost1");
    EXPECT_EQ(frost.name, "skill.Frost1.name");
    EXPECT_EQ(frost.detail, "skill.Frost1.detail");
    EXPECT_EQ(frost.iceHurt, 30);
    EXPECT_EQ(t.AdventureInfos.at(1).name, "adventure.1.name");
    EXPECT_EQ(t.AdventureInfos.at(1).enemyLevel[5], 5);
    // In the stage tables "n" stands for an enemy slot with nobody in it, and an item id of 0 for
    // an empty item slot.
    EXPECT_EQ(t.DungeonInfos.at(1).enemy[2], "n");
    EXPECT_EQ(t.DungeonInfos.at(1).itemId[2], 29);
    EXPECT_EQ(t.TowerInfos.at(2).itemCount[0], 20);
    // Index 25 is the boss slot, after 25 ordinary ones; unlike those, it may not be "n", as a
    // broken-table case below shows.
    EXPECT_EQ(t.ExpeditionInfos.at(1).enemy[25], "ShenGuoJia");
    EXPECT_EQ(t.ExpeditionInfos.at(1).itemId[5], 0);
    EXPECT_EQ(t.ExpeditionInfos.at(1).card, 29);
    EXPECT_EQ(t.SmithyInfos.at(231).count[0], 1);
    EXPECT_EQ(t.ShopInfos.at(101).price, 500);
}

TEST(DataTables, HeaderOnlyTableIsEmpty) {
    // An empty `from` swaps the whole table. The two rows given are the column names and the
    // column types, which every table carries ahead of its data; the other tables still come from
    // the fixtures.
    DataTables t = ParseDataTables(Edited("shop", "", "[[\"id\"],[\"int\"]]"), nullptr);
    EXPECT_TRUE(t.ShopInfos.empty());
    EXPECT_EQ(t.ItemInfos.size(), 5u);
}

TEST(DataTables, BrokenTablesNameTableRowAndColumn) {
    // `message` is the expected start of the error, not necessarily all of it.
    struct Case {
        const char* table;
        const char* from;
        const char* to;
        const char* message;
    };
    // Rows and columns are counted from 0 and the two header rows count, so the first data row is
    // row 2. In [1,29,"100",10] the quoted price is the third cell, hence "row 2, column 2".
    // Turning the next row's id 101 into 1 repeats the first id and is reported at row 3, column
    // 0. Changing the fixture rows or their order shifts these numbers.
    const Case cases[] = {
        {"shop", "[1,29,100,10]", "[1,29,\"100\",10]",
         "data table \"shop\", row 2, column 2: expected an integer, found a string"},
        {"shop", "[1,29,100,10]", "[1,29,100,10.5]",
         "data table \"shop\", row 2, column 3: expected an integer, found a fractional number"},
        {"shop", "[1,29,100,10]", "[1,29,100,4294967296]", "data table \"shop\", row 2, column 3: integer out of range"},
        {"shop", "[101,", "[1,", "data table \"shop\", row 3, column 0: duplicate id 1"},
        {"shop", "[1,29,100,10]", "[1,30,100,10]", "data table \"shop\", row 2, column 1: unknown item 30"},
        {"shop", "[1,29,100,10]", "[1,29]", "data table \"shop\", row 2, column 2: missing cell (the row has 2)"},
        {"shop", "[1,29,100,10]", "{\"id\":1}", "data table \"shop\", row 2: a row must be an array of cells"},
        {"skill", "\"n\",0,0]", "0,0,0]", "data table \"skill\", row 2, column 14: expected a string, found an integer"},
        {"skill", "[2,\"Frost1\"", "[2,\"Slash1\"", "data table \"skill\", row 3, column 1: duplicate key \"Slash1\""},
        {"item", "\"p\",\"n\",1", "\"x\",\"n\",1", "data table \"item\", row 2, column 4: \"x\" is not a slot letter"},
        {"item", "\"d\",1,5,\"w\"", "\"z\",1,5,\"w\"", "data table \"item\", row 5, column 5: \"z\" is not a weapon type"},
        {"item", "1,5,\"w\"", "1,5,\"k\"", "data table \"item\", row 4, column 8: \"k\" is not a colour"},
        {"item", "60,\"l\"", "60,\"life\"", "data table \"item\", row 3, column 12: \"life\" is not a property code"},
        {"item", "\"LiuBei\",\"a\"", "\"LiuBei\",\"xx\"",
         "data table \"item\", row 6, column 10: \"xx\" is not a property code"},
        {"item", "\"LiuBei\",\"a\"", "\"Nobody\",\"a\"", "data table \"item\", row 6, column 9: unknown hero \"Nobody\""},
        {"item", "[29,", "[1000,", "data table \"item\", row 2, column 0: item id 1000 is outside 1..999"},
        {"adventure", "1,\"HuaXiong\"", "1,\"Nobody\"", "data table \"adventure\", row 2, column 5: unknown hero \"Nobody\""},
        {"hero", "\"Frost1\",\"n\",\"n\"", "\"Frost9\",\"n\",\"n\"",
         "data table \"hero\", row 3, column 6: unknown skill \"Frost9\""},
        {"hero", "[2,\"HuaXiong\"", "[2,\"LiuBei\"", "data table \"hero\", row 3, column 1: duplicate key \"LiuBei\""},
        {"hero", "[2,", "[1,", "data table \"hero\", row 3, column 0: duplicate hero id 1"},
        {"hero", "[101,", "[500,", "data table \"hero\", row 4, column 0: hero id 500 is outside 1..499"},
        {"hero", "\"Hua Xiong\",\"w\",\"d\"", "\"Hua Xiong\",\"w\",\"sword\"",
         "data table \"hero\", row 3, column 5: \"sword\" is not a weapon type"},
        {"hero", "29,231,0,0]", "29,232,0,0]", "data table \"hero\", row 2, column 10: unknown item 232"},
        {"dungeon", "231,101,29,0]", "231,102,29,0]", "data table \"dungeon\", row 2, column 14: unknown item 102"},
        {"tower", ",29,20,", ",28,20,", "data table \"tower\", row 3, column 11: unknown item 28"},
        {"expedition", "\"ShenGuoJia\"", "\"n\"", "data table \"expedition\", row 2, column 54: the boss slot must hold a hero"},
        {"expedition", ",0,0,29]", ",0,0,0]", "data table \"expedition\", row 2, column 61: an expedition needs a card"},
        {"smithy", "[231,0,29,1", "[231,0,39,1", "data table \"smithy\", row 2, column 2: unknown item 39"},
        {"dungeon", "", "[[0],[0],[1,\"x\",10]", "data table \"dungeon\" is not valid JSON: parse error at line 1, column 20: "},
        {"tower", "", "{\"rows\":[]}", "data table \"tower\" must be an array of rows"},
    };
    for (const Case& c : cases) {
        std::string got = LoadError(Edited(c.table, c.from, c.to));
        // Compares only as many characters as the expected message has, which leaves the JSON
        // library's own wording after "column 20: " free to vary. An error shorter than expected
        // still fails.
        EXPECT_EQ(got.substr(0, std::string(c.message).size()), c.message) << c.table << ": " << c.to;
    }
    // Here the source itself throws for one table; the parser must add the table's name and keep
    // the original reason.
    DataSource missing = [](const std::string& name) -> std::string {
        if (name == "hero") throw std::runtime_error("cannot open hero.json");
        return FolderDataSource(kFixtures)(name);
    };
    EXPECT_EQ(LoadError(missing), "data table \"hero\" cannot be read: cannot open hero.json");
}

TEST(DataTables, LoadJsonsFillsGOnlyWhenEveryTableLoads) {
    auto texts = std::make_shared<eng::Localizer>();
    texts->SetKeysAsTexts(true);
    // The localizer has to be set before LoadJsons, since names are resolved while the tables are
    // parsed.
    G::L = texts;
    SetDataSource(FolderDataSource(kFixtures));
    LoadJsons();
    EXPECT_EQ(G::ItemInfos.size(), 5u);
    EXPECT_EQ(G::HeroInfos.at("LiuBei").name, "hero.1");
    EXPECT_EQ(G::ShopInfos.size(), 2u);

    // The second load meets a duplicate skill key and throws; the sizes from the first load must
    // still stand afterwards.
    SetDataSource(Edited("skill", "[2,\"Frost1\"", "[2,\"Slash1\""));
    EXPECT_THROW(LoadJsons(), std::runtime_error);
    EXPECT_EQ(G::ItemInfos.size(), 5u);
    EXPECT_EQ(G::ShopInfos.size(), 2u);
    // G and the data source are global to the process, so both settings are undone for whichever
    // test runs next. The filled tables stay.
    SetDataSource(nullptr);
    G::L.reset();
}

// ---- the shipped data set -------------------------------------------------------------

TEST(ShippedData, LoadsWithEveryTextInBothLanguages) {
    const DataTables& t = Shipped();
    // A second localizer is needed because the shared tables hold English only. The keys are built
    // from the rows and then looked up in each language.
    eng::Localizer l;
    l.Load(TH_BIN_DIR "/assets/lang");
    std::vector<std::string> keys;
    for (const auto& [id, info] : t.ItemInfos) {
        keys.push_back("item." + std::to_string(id) + ".name");
        // A detail of "n" means the item has no description, so no text is required for it. Skills
        // get no such exception: each needs both a name and a detail.
        if (info.detail != "n") keys.push_back("item." + std::to_string(id) + ".detail");
    }
    for (const auto& [id, info] : t.AdventureInfos) keys.push_back("adventure." + std::to_string(id) + ".name");
    for (const auto& [id, info] : t.DungeonInfos) keys.push_back("dungeon." + std::to_string(id) + ".name");
    for (const auto& [id, info] : t.ExpeditionInfos) keys.push_back("expedition." + std::to_string(id) + ".name");
    for (const auto& [key, info] : t.HeroInfos) keys.push_back("hero." + std::to_string(info.id));
    for (const auto& [key, info] : t.SkillInfos) {
        keys.push_back("skill." + key + ".name");
        keys.push_back("skill." + key + ".detail");
    }
    for (const char* code : {"en", "zh"}) {
        l.SwitchTo(code);
        // Without this check, a switch that did not take effect would test the previous language
        // twice and pass.
        ASSERT_EQ(l.Current().code, code);
        for (const auto& k : keys) EXPECT_FALSE(l.Text(k).empty()) << code << ": " << k;
    }
    // Reads the shared tables, which were parsed in English; switching `l` to "zh" above does not
    // touch them.
    EXPECT_EQ(t.HeroInfos.at("LiuBei").name, "Liu Bei");
}

TEST(ShippedData, ItemsTheRulesNameExistWithTheirKinds) {
    std::vector<int> named;
    for (int id = 22; id <= 72; ++id) named.push_back(id);
    for (int id : {101, 102, 104, 111, 112, 117, 121, 122, 127, 131, 132, 133, 141, 142, 143, 145, 147, 148, 165,
                   166, 167, 201, 206, 207, 426, 430, 434, 438, 444, 448, 450, 458, 461, 508})
        named.push_back(id);
    for (int id = 151; id <= 156; ++id) named.push_back(id);
    for (int id = 399; id <= 422; ++id) named.push_back(id);
    for (int id = 462; id <= 470; ++id) named.push_back(id);
    // Each base stands for three ids in a row: 473 adds 473, 474 and 475.
    for (int base : {473, 478, 483, 488})
        for (int k = 0; k < 3; ++k) named.push_back(base + k);
    // EXPECT rather than ASSERT, so one run lists every missing id.
    for (int id : named) EXPECT_TRUE(Shipped().ItemInfos.count(id)) << "item " << id;

    // Consumed by count, so they must stack.
    std::vector<int> props = {22, 23, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    for (int id = 45; id <= 68; ++id) props.push_back(id);
    // Cards and smithy yields are gathered from the tables, so a new expedition or recipe is
    // covered without editing the list above.
    for (const auto& [id, e] : Shipped().ExpeditionInfos) props.push_back(e.card);
    for (const auto& [id, s] : Shipped().SmithyInfos)
        for (int i = 0; i < 5; ++i)
            if (s.decompose[i] > 0) {
                // `decompose` and `count` run in parallel: slot i yields count[i] of item
                // decompose[i]. An id of 0 is an unused slot, and its count is not checked.
                props.push_back(s.decompose[i]);
                EXPECT_GE(s.count[i], 1) << "recipe " << id;
            }
    for (int id : props) EXPECT_EQ(ItemRow(id).type, "p") << "item " << id;

    const std::pair<int, const char*> kinds[] = {{156, "t"}, {406, "m"}, {407, "s"}, {408, "h"}, {409, "a"},
                                                 {448, "w"}, {201, "m"}, {399, "m"}, {402, "m"}, {410, "m"},
                                                 {414, "m"}, {418, "m"}, {206, "s"}, {207, "m"}};
    for (auto [id, type] : kinds) EXPECT_EQ(ItemRow(id).type, type) << "item " << id;
    // tests/tools/books_save.cpp puts 407, 408, 409 and 448 on a player of level 70, the same
    // limit as here.
    for (int id : {406, 407, 408, 409, 448}) EXPECT_LE(ItemRow(id).level, 70) << "reborn piece " << id;
    EXPECT_LE(ItemRow(156).level, 60);
    EXPECT_EQ(ItemRow(422).color, "r");
    EXPECT_LE(ItemRow(422).level, 6);
    // Taken from the hero's row instead of a literal, so changing that hero's weapon type means
    // changing items 422 and 448 with it.
    const std::string starter = Shipped().HeroInfos.at("LiuBei").wType;
    EXPECT_EQ(ItemRow(422).wType, starter);
    EXPECT_EQ(ItemRow(448).wType, starter);
}

TEST(ShippedData, ItemRulesHoldForEveryRow) {
    // These sets and counters fill up during the single pass over the items and are judged after
    // it. lastMountLevel also depends on rows arriving in rising id order.
    std::set<std::string> treasurePools, beastCodes;
    int collection = 0;
    int lastMountLevel = 0;
    for (const auto& [id, info] : Shipped().ItemInfos) {
        // Treasures after 155 are left out, so 156 cannot stand in for a colour missing from the
        // pools.
        if (info.type == "t" && id <= 155) treasurePools.insert(info.color);
        if (info.type != "p" && id <= 507) ++collection;
        if (info.type != "p" && info.type != "t") {
            EXPECT_LE(info.level, 150) << "item " << id;
        }
        for (const auto& p : info.property)
            if (p == "xuanwu" || p == "zhuque" || p == "baihu" || p == "qinglong" || p == "qilin") beastCodes.insert(p);
        // A bonus is only read on bound weapons and on helmet/armour pairs.
        if (info.suit != "n") {
            // A pair is a helmet with its armour at the very next id: 408 is a helmet and 409 an
            // armour, so 408 looks up one id and 409 looks down one. Each count() comes before
            // at(), so a neighbour that does not exist gives false instead of throwing.
            const bool bound = info.type == "w" && info.hero != "n";
            const bool pair = (info.type == "h" && Shipped().ItemInfos.count(id + 1) &&
                               Shipped().ItemInfos.at(id + 1).type == "a") ||
                              (info.type == "a" && Shipped().ItemInfos.count(id - 1) &&
                               Shipped().ItemInfos.at(id - 1).type == "h");
            EXPECT_TRUE(bound || pair) << "item " << id;
            EXPECT_NE(info.suit, "drr");
            EXPECT_NE(info.suit, "rr");
        }
        // at() finds the hero because the parser already refuses an item that names an unknown
        // one. The weapon types must agree as well as the names.
        if (info.hero != "n") {
            EXPECT_EQ(info.type, "w") << "item " << id;
            EXPECT_EQ(info.wType, Shipped().HeroInfos.at(info.hero).wType) << "bound weapon " << id;
        }
        // Scoutable mounts climb in level, all ordinary ones before the first red one.
        if (info.type == "m" && id >= 21 && id <= 401 && info.color != "r") {
            // Equal levels are allowed: 20, 20, 25 passes, while 25 followed by 20 fails. Red
            // mounts are skipped and do not move the mark.
            EXPECT_GE(info.level, lastMountLevel) << "mount " << id;
            lastMountLevel = info.level;
        }
    }
    // count() on a set is 0 or 1, so a sum of 5 means that each of the five colours has at least
    // one treasure. Red is not in the sum.
    EXPECT_EQ(treasurePools.count("w") + treasurePools.count("g") + treasurePools.count("b") +
                  treasurePools.count("p") + treasurePools.count("o"),
              5u);
    // The set ignores repeats, so 5 means each of the beast codes turns up in some item's
    // properties.
    EXPECT_EQ(beastCodes.size(), 5u);
    EXPECT_GE(collection, 341);

    // The reborn weapon can be had: a drop list, a recipe or a shop row.
    bool obtainable = Shipped().SmithyInfos.count(448) > 0;
    // Any position in a hero's item list will do, and one hero is enough.
    for (const auto& [key, h] : Shipped().HeroInfos)
        obtainable = obtainable || std::find(std::begin(h.item), std::end(h.item), 448) != std::end(h.item);
    EXPECT_TRUE(obtainable);
}

TEST(ShippedData, HeroesCoverEveryTierAndColour) {
    const auto& heroes = Shipped().HeroInfos;
    EXPECT_EQ(heroes.at("LiuBei").id, 1);
    for (size_t k = 0; k < kRedHeroes.size(); ++k) {
        // ASSERT, since at() on the next line would throw for a missing key and hide which hero it
        // was.
        ASSERT_TRUE(heroes.count(kRedHeroes[k])) << kRedHeroes[k];
        EXPECT_EQ(heroes.at(kRedHeroes[k]).color, "r") << kRedHeroes[k];
    }
    std::map<std::string, int> perColour;
    std::set<std::string> inAdventure;
    for (const auto& [id, a] : Shipped().AdventureInfos)
        for (const auto& e : a.enemy) inAdventure.insert(e);
    for (const auto& [key, h] : heroes) {
        ++perColour[h.color];
        EXPECT_NE(h.skill[0], "n") << key;
        // Red heroes need a first skill like the rest, but are exempt from appearing in an
        // adventure and from the rule on the first drop.
        if (h.color != "r") {
            EXPECT_TRUE(inAdventure.count(key)) << key << " can never be met for loyalty";
            // Stops before ItemRow is asked for item 0, which would throw without naming the hero.
            ASSERT_GT(h.item[0], 0) << key;
            EXPECT_EQ(ItemRow(h.item[0]).type, "p") << key << ": first drop feeds prop missions";
        }
    }
    // operator[] gives 0 for a colour that never occurred, so a missing colour fails the
    // comparison instead of throwing.
    for (const char* c : {"w", "g", "b", "p", "o", "r"}) EXPECT_GE(perColour[c], 19) << c;
    const auto& red2 = heroes.at("ShenZhangFei").item;
    EXPECT_NE(std::find(std::begin(red2), std::end(red2), 422), std::end(red2));
}

TEST(ShippedData, StagesAreCompleteAndInRange) {
    const auto& adv = Shipped().AdventureInfos;
    ASSERT_EQ(adv.size(), 20u);
    std::set<int> levels;
    for (int k = 1; k <= 20; ++k) {
        ASSERT_TRUE(adv.count(k)) << "stage " << k;
        const auto& s = adv.at(k);
        for (int slot = 0; slot < 6; ++slot) {
            // Only the first slot may be empty. Levels are not checked for an empty slot, and it
            // adds none to the set.
            if (s.enemy[slot] == "n") {
                EXPECT_EQ(slot, 0) << "stage " << k << " slot " << slot << " stops the map";
                continue;
            }
            EXPECT_GE(s.enemyLevel[slot], 1);
            EXPECT_LE(s.enemyLevel[slot], 100);
            // Integer division puts five levels in each stage: level 5 gives 9 / 5 = 1, level 6
            // gives 10 / 5 = 2, and level 100 gives 104 / 5 = 20.
            EXPECT_EQ((s.enemyLevel[slot] + 4) / 5, k) << "stage " << k << " slot " << slot;
            levels.insert(s.enemyLevel[slot]);
        }
    }
    // With 20 stages of five possible levels each, 100 distinct values means no stage lacks any of
    // its five. The sixth slot is left to be empty or to repeat a level.
    EXPECT_EQ(levels.size(), 100u);  // missions find every level 1..100 in its stage

    const auto& dun = Shipped().DungeonInfos;
    for (int k = 1; k <= 18; ++k) ASSERT_TRUE(dun.count(k)) << "dungeon " << k;
    EXPECT_NE(dun.at(1).enemy[0], "n");
    const std::set<int> hellLevels = {30, 40, 50, 60, 70, 80, 90, 100};
    for (const auto& [id, d] : dun) {
        EXPECT_TRUE(std::any_of(std::begin(d.enemy), std::end(d.enemy), [](auto& e) { return e != "n"; })) << id;
        // Ids from 100 up are the hard dungeons, held to the eight levels listed. Ordinary ones
        // must leave the fourth item slot empty.
        if (id >= 100) {
            EXPECT_TRUE(hellLevels.count(d.level)) << "hard dungeon " << id;
        } else {
            EXPECT_EQ(d.itemId[3], 0) << "dungeon " << id;
        }
    }

    const auto& tower = Shipped().TowerInfos;
    for (int f = 1; f <= 60; ++f) {
        ASSERT_TRUE(tower.count(f)) << "floor " << f;
        const auto& t = tower.at(f);
        EXPECT_TRUE(std::any_of(std::begin(t.enemy), std::end(t.enemy), [](auto& e) { return e != "n"; })) << f;
        for (int i = 0; i < 3; ++i)
            if (t.itemId[i] > 0) {
                // A reward slot in use needs a count of at least 1; an unused slot has id 0 and is
                // skipped.
                EXPECT_GE(t.itemCount[i], 1) << "floor " << f;
            }
    }

    const auto& exp = Shipped().ExpeditionInfos;
    for (int e = 1; e <= 8; ++e) {
        ASSERT_TRUE(exp.count(e)) << "expedition " << e;
        const auto& x = exp.at(e);
        // Looks at the 25 ordinary slots only. The boss slot after them must always hold a hero
        // for the table to load, so including it would make this check pass every time.
        EXPECT_TRUE(std::any_of(std::begin(x.enemy), std::begin(x.enemy) + 25, [](auto& s) { return s != "n"; }));
    }
    for (const auto& [id, s] : Shipped().ShopInfos) {
        EXPECT_GE(s.count, 1) << "shop " << id;
        EXPECT_GE(s.price, 1) << "shop " << id;
    }
}

TEST(ShippedData, SkillsAlwaysHitAndNeverHeal) {
    for (const auto& [key, s] : Shipped().SkillInfos) {
        EXPECT_GE(s.damage, 1) << key;
        EXPECT_GE(s.damageCount, 1) << key;
        // The cap of 80 applies to these two debuffs only; other buffs may carry any value as far
        // as this test goes.
        if (s.buff == "atkDown" || s.buff == "defDown") {
            EXPECT_LE(s.buffValue, 80) << key;
        }
        EXPECT_GE(s.pIndex, 1) << key;
        EXPECT_LE(s.pIndex, 60) << key;  // 61 is the heal animation
    }
}
