/*
 * Pins the starting values, numbering and field tables of the game's data model, so that a change
 * to any of the checked ones shows up as a failed test. The tests move from constants and default
 * records to the state held in G, then to Character, its saved part S and its fight part F, and
 * last to access by field name. G is shared by the whole test process, so the CreateState test
 * fills it with leftovers before it asks for a fresh game. ASSERT guards sizes and pointers where
 * later lines depend on them.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/records.h"
#include "game/model/character.h"

namespace {

// The numbers do not follow the names: Hard is 0 and Easy 2, and Chest3 (22) comes before Chest1
// (35). Code that compares or loops over them must not assume otherwise. The name in each case
// identifies the constant that moved.
TEST(DataConstants, ValuesWithASurprisingOrder) {
    struct Case {
        const char* name;
        int value;
        int expected;
    };
    const Case cases[] = {
        {"DIFFICULTY.Hard", DIFFICULTY::Hard, 0},
        {"DIFFICULTY.Normal", DIFFICULTY::Normal, 1},
        {"DIFFICULTY.Easy", DIFFICULTY::Easy, 2},
        {"NEW_TYPE.LevelGift", NEW_TYPE::LevelGift, 0},
        {"NEW_TYPE.Expedition", NEW_TYPE::Expedition, 34},
        {"AH_TYPE.mLevel", AH_TYPE::mLevel, 0},
        {"AH_TYPE.mHighTower", AH_TYPE::mHighTower, 14},
        {"AH_TYPE.mDefUpCount", AH_TYPE::mDefUpCount, 42},
        {"LIMIT.Smithy", LIMIT::Smithy, 1},
        {"LIMIT.Pk", LIMIT::Pk, 18},
        {"Code.Notice", Code::Notice, 1},
        {"Code.PkEnd", Code::PkEnd, 10},
        {"Key.Db", Key::Db, 1},
        {"Key.Text", Key::Text, 5},
        {"FIGHT_TYPE.Pk", FIGHT_TYPE::Pk, 8},
        {"QUALITY.Best", QUALITY::Best, 3},
        {"ITEMID.Chest3", ITEMID::Chest3, 22},
        {"ITEMID.Chest1", ITEMID::Chest1, 35},
        {"ITEMID.ReserveEquip", ITEMID::ReserveEquip, 508},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    // The targets are C strings, so their characters are compared and not their addresses.
    EXPECT_STREQ(TARGET::Player, "Player");
    EXPECT_STREQ(TARGET::Enemy, "Enemy");
}

TEST(DataRecords, NewRecordsAndPreviewItem) {
    Item preview;  // what a preview is made from: never stored, so no record id
    EXPECT_EQ(preview.mId, 0);
    EXPECT_EQ(preview.mItemId, 1);
    EXPECT_EQ(preview.mCount, 1);
    EXPECT_EQ(preview.mQuality, "c");
    EXPECT_EQ(preview.mStar5, "n");
    EXPECT_EQ(preview.mEnchantType, "n");

    SelectedItem sel;
    EXPECT_EQ(sel.id, 0);
    EXPECT_EQ(sel.item, nullptr);

    // The text fields checked here start as "n" and not as an empty string, so a test with empty()
    // would not find an unset one.
    Mission m;
    EXPECT_EQ(m.heroIndex, "n");
    Hero h;
    EXPECT_EQ(h.property, "n");
    Enemy e(414, "n");
    EXPECT_EQ(e.levelOrItemId, 414);
    EXPECT_EQ(e.index, "n");

    Common c;
    EXPECT_EQ(c.PacketLimit, 300);
    EXPECT_EQ(c.EnhanceLimit, 15);
    EXPECT_EQ(c.redHeroAwakeLevel, 90);
    EXPECT_FLOAT_EQ(c.BaseDropRate, 0.3f);
}

// The second member counts microseconds, and an exact half second goes to the even neighbour:
// 1500000 and 2500000 both give 2, while 2500001 is past the half and gives 3. Negative times
// follow the same rule, so -1500000 gives -2.
TEST(DataState, UnixTimestampHalvesToEven) {
    EXPECT_EQ(G::DateTimeToUnixTimestamp({DateTimeKind::Local, 500000}), 0);
    EXPECT_EQ(G::DateTimeToUnixTimestamp({DateTimeKind::Local, 1500000}), 2);
    EXPECT_EQ(G::DateTimeToUnixTimestamp({DateTimeKind::Local, 2500000}), 2);
    EXPECT_EQ(G::DateTimeToUnixTimestamp({DateTimeKind::Local, 2500001}), 3);
    EXPECT_EQ(G::DateTimeToUnixTimestamp({DateTimeKind::Utc, -1500000}), -2);

    DateTime target{DateTimeKind::Local, 123};
    DateTime back = G::UnixTimestampToDateTime(target, 1700000000);
    EXPECT_EQ(back.kind, DateTimeKind::Local);
    EXPECT_EQ(G::DateTimeToUnixTimestamp(back), 1700000000);

    // The local clock's seconds lie within a day of the universal ones.
    int64_t now = G::DateTimeToUnixTimestamp(DateTime::Now());
    int64_t utc = static_cast<int64_t>(std::time(nullptr));
    // The widest zone offset in use is 14 hours, so 26 hours leaves room for any zone the test
    // machine is set to.
    EXPECT_LE(std::llabs(now - utc), 26 * 3600);
}

TEST(DataState, CreateStateBuildsAFreshGame) {
    // Leftovers of an earlier game: CreateState has to empty both containers, not merely add to
    // them.
    G::Items[7] = std::make_shared<Item>();
    G::Cdkeys.push_back("used");
    G::CreateState();

    ASSERT_NE(G::COMMON, nullptr);
    EXPECT_TRUE(G::Items.empty());
    EXPECT_TRUE(G::Cdkeys.empty());
    // The size, the first id and the last id together describe heroes numbered 1 to 499. Only hero
    // 1 of the two looked at starts done, with property "cr".
    ASSERT_EQ(G::Heros.size(), 499u);
    EXPECT_EQ(G::Heros.begin()->first, 1);
    EXPECT_EQ(G::Heros.rbegin()->first, 499);
    EXPECT_EQ(G::Heros[1]->isDone, 1);
    EXPECT_EQ(G::Heros[1]->property, "cr");
    EXPECT_EQ(G::Heros[2]->isDone, 0);
    EXPECT_EQ(G::Heros[2]->property, "n");
    // Two ids must not share one record, or a change to one hero would show up in the other.
    EXPECT_NE(G::Heros[1], G::Heros[2]);

    // Books count from 0, unlike heroes. The first two start at 0 and the later ones sampled here
    // at -1, so 0 must not be read as "not there".
    ASSERT_EQ(G::Books.size(), 100u);
    EXPECT_EQ(G::Books[0], 0);
    EXPECT_EQ(G::Books[1], 0);
    EXPECT_EQ(G::Books[2], -1);
    EXPECT_EQ(G::Books[99], -1);
    EXPECT_EQ(G::Ahs.size(), 1000u);
    EXPECT_EQ(G::Manuals.size(), 1000u);
    EXPECT_EQ(G::LevelGifts.size(), 200u);
    EXPECT_EQ(G::RechargeGifts.size(), 100u);

    ASSERT_NE(G::P, nullptr);
    ASSERT_NE(G::E, nullptr);
    // Player and enemy must be separate characters, or damage to one would land on both.
    EXPECT_NE(G::P, G::E);
    EXPECT_EQ(G::P->S.mHero, "LiuBei");
    ASSERT_NE(G::CS, nullptr);
    EXPECT_NE(G::CS, G::TS);
    EXPECT_TRUE(G::Enemys.empty());
}

// The table iterates in order of insertion: "zz" went in first and stays in front of "aa", where a
// sorted map would swap them. A second insert under the same key is refused and leaves the size at
// 2. For a missing key Find returns null, while At throws.
TEST(DataState, SkillTableKeepsItsOrder) {
    OrderedMap<std::string, SkillInfo> skills;
    SkillInfo s;
    EXPECT_TRUE(skills.Insert("zz", s));
    EXPECT_TRUE(skills.Insert("aa", s));
    EXPECT_FALSE(skills.Insert("zz", s));
    ASSERT_EQ(skills.size(), 2u);
    EXPECT_EQ(skills.begin()->first, "zz");
    EXPECT_NE(skills.Find("aa"), nullptr);
    EXPECT_EQ(skills.Find("n"), nullptr);
    EXPECT_THROW(skills.At("n"), std::out_of_range);
}

TEST(DataCharacter, SetDefaultRates) {
    Character c;
    EXPECT_EQ(c.mCrtRate, 0);  // the constructor leaves the totals alone
    c.S.mLevel = 40;
    c.F.mColor = "p";
    // A stale total, there to show that SetDefault clears it to 0 and does not keep or add to it.
    c.mAtk = 999;
    c.SetDefault();
    EXPECT_EQ(c.mCrtRate, 10);
    EXPECT_EQ(c.mCrtDamageRate, 120);
    EXPECT_EQ(c.mBasicLifeRate, 100);
    EXPECT_EQ(c.mItemDropRate, 100);
    EXPECT_EQ(c.mSkillRate, 10);
    EXPECT_EQ(c.mHideRate, 3);
    EXPECT_EQ(c.mFightCount, 5);
    EXPECT_EQ(c.mRoleEnhanceRate, 50);
    EXPECT_EQ(c.mAtk, 0);
    EXPECT_EQ(c.mSkills[0], "n");
    EXPECT_EQ(c.mSkills[2], "n");
    EXPECT_EQ(c.S.mLevel, 40);   // the saved part stays
    EXPECT_EQ(c.F.mColor, "p");  // and so does the fight state
}

// FightInit copies mLife into mLifeFight, so the totals must be computed before it is called. With
// mLife at 0 the old 77 becomes 0, and with 250 the fight starts at 250. The burn and defence
// counters are cleared, but colour and mount id survive.
TEST(DataCharacter, FightInitStartsAtFullLifeAndKeepsTheColour) {
    Character c;
    c.SetDefault();
    c.F.mColor = "r";
    c.F.mMountId = 414;
    c.F.mLifeFight = 77;
    c.F.mBurn = 3;
    c.F.mDefDownCount = 2;
    c.FightInit();  // mLife is 0
    EXPECT_EQ(c.F.mLifeFight, 0);
    EXPECT_EQ(c.F.mBurn, 0);
    EXPECT_EQ(c.F.mDefDownCount, 0);
    EXPECT_EQ(c.F.mColor, "r");
    EXPECT_EQ(c.F.mMountId, 414);

    c.mLife = 250;
    c.FightInit();
    EXPECT_EQ(c.F.mLifeFight, 250);
}

TEST(DataCharacter, SavedFieldsInSaveOrder) {
    const auto& f = CharacterSave::Fields().Fields();
    // Positions run from 0 to 77, so inserting or moving a field shifts the names checked below.
    ASSERT_EQ(f.size(), 78u);
    EXPECT_STREQ(f.front().name, "mId");
    EXPECT_STREQ(f[1].name, "mUID");
    EXPECT_EQ(f[1].kind, FieldKind::String);
    EXPECT_STREQ(f[19].name, "mHero");
    EXPECT_STREQ(f[35].name, "mEnhanceLimit");
    EXPECT_STREQ(f[76].name, "mRebornCount");
    EXPECT_STREQ(f.back().name, "mRebornUpCount");
    // Every entry reaches its own member: writing through the table changes that field only.
    CharacterSave s;
    // The sum below needs a zero start, and some fields have other defaults;
    // mAdventurePassEnemyId, for one, begins at 1.
    for (const auto& d : f)
        if (d.kind == FieldKind::Int) s.*(d.intMember) = 0;
    s.SetInt("mTowerRelive", 5);
    int sum = 0;
    for (const auto& d : f)
        if (d.kind == FieldKind::Int) sum += s.*(d.intMember);
    // If a second entry pointed at the same member, its 5 would be counted twice and the sum would
    // be 10.
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(s.mTowerRelive, 5);

    EXPECT_EQ(Item::Fields().Count(), 14u);
    EXPECT_STREQ(Item::Fields().Fields().back().name, "mEnchantLevel");
    EXPECT_EQ(Mission::Fields().Count(), 7u);
    EXPECT_EQ(Hero::Fields().Count(), 3u);
}

TEST(DataCharacter, FieldAccessByName) {
    Character c;
    EXPECT_TRUE(c.SetInt("mAtk", 120));
    EXPECT_EQ(c.mAtk, 120);
    EXPECT_EQ(c.GetInt("mAtk"), 120);
    EXPECT_TRUE(c.SetInt("mRoleEnhanceRate", 7));
    EXPECT_EQ(c.mRoleEnhanceRate, 7);
    EXPECT_EQ(Character::Fields().Count(), 28u);

    CharacterSave s;
    EXPECT_TRUE(s.SetInt("mHelmet", 9));
    EXPECT_EQ(s.mHelmet, 9);
    // Raising a counter by name takes a read and a write; from the default of 0 it ends at 1.
    EXPECT_TRUE(s.SetInt("mKillEnemy", s.GetInt("mKillEnemy") + 1));
    EXPECT_EQ(s.mKillEnemy, 1);
    EXPECT_EQ(s.GetInt("mAdventurePassEnemyId"), 1);

    Item item;
    EXPECT_TRUE(item.SetString("mStar3", "l"));
    EXPECT_EQ(item.mStar3, "l");
    EXPECT_EQ(item.GetString("mStar3"), "l");
    EXPECT_TRUE(item.SetInt("mEnhance", 12));
    EXPECT_EQ(item.GetInt("mEnhance"), 12);
}

// A wrong name or a wrong type is refused without a throw: setters return false, GetInt gives 0
// and GetString an empty text. A 0 from GetInt can therefore also be a stored value, and only the
// log tells the two apart.
TEST(DataCharacter, UnknownFieldNamesAreRefusedAndLogged) {
    eng::SetLogQuiet(true);
    eng::LogCapture log;
    Character c;
    CharacterSave s;
    Item item;
    EXPECT_FALSE(c.SetInt("mNoSuch", 1));
    EXPECT_EQ(c.GetInt("mNoSuch"), 0);
    EXPECT_FALSE(c.SetInt("", 1));        // the empty name of the code "n"
    EXPECT_FALSE(c.SetInt("mLevel", 1));  // a saved field, not a total
    EXPECT_FALSE(s.SetInt("mName", 3));   // a text field read as a number
    EXPECT_EQ(s.mName, "Nickname");
    EXPECT_FALSE(item.SetString("mStar6", "l"));
    EXPECT_EQ(item.GetString("mEnhance"), "");
    EXPECT_TRUE(log.Contains("Character has no int field \"mNoSuch\""));
    EXPECT_TRUE(log.Contains("CharacterSave has no int field \"mName\""));
    EXPECT_TRUE(log.Contains("Item has no string field \"mStar6\""));
    // The quiet flag outlives the test, so it has to be put back. The checks above are EXPECT and
    // not ASSERT, so a failed one still reaches this line.
    eng::SetLogQuiet(false);
}

}  // namespace
