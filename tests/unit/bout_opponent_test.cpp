// The bout opponent check over the shipped data: a snapshot a player could have passes, one
// outside the data's range is refused with its fault named.
#include <gtest/gtest.h>

#include <functional>

#include "game/data/common.h"
#include "game/data/data_tables.h"
#include "game/online/bout_opponent.h"

namespace {

using Json = nlohmann::json;

// The static is parsed on the first call and shared by every later one. No localizer is passed,
// since these tests compare rule values and fault messages, not display names.
const DataTables& Shipped() {
    static const DataTables t = ParseDataTables(FolderDataSource(TH_BIN_DIR "/assets/data"), nullptr);
    return t;
}

// The tables and the Common are both static, so they outlive the returned BoutData whether it
// copies them or refers to them.
BoutData Data() {
    static const Common c;
    return {Shipped().HeroInfos, Shipped().SkillInfos, c.LevelLimit, c.redHeroAwakeLevel};
}

// A level-90 snapshot of a red hero with its three skills.
Json Snapshot() {
    // 90 is the lowest level at which these three skills pass; the table of cases below refuses
    // the same skills at 89.
    Json j = {{"mLevel", 90}, {"mHero", "ShenGuoJia"}, {"mName", "Rival"},
              {"mSkill0", "Bind4"}, {"mSkill1", "Expose4"}, {"mSkill2", "Blaze4"}};
    for (const char* t : kPkTotals) j[t] = 100;
    return j;
}

TEST(BoutOpponent, ASnapshotAPlayerCouldHavePasses) {
    auto o = ReadBoutOpponent(Snapshot(), Data());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->level, 90);
    EXPECT_EQ(o->skills[2], "Blaze4");
    // Below the awakening level a red hero has only its first skill; the ordered form reads the same.
    Json j = Snapshot();
    // One level under the awakening, both later skills have to be "n", not merely ignored.
    j["mLevel"] = 89;
    j["mSkill1"] = j["mSkill2"] = "n";
    EXPECT_TRUE(ReadBoutOpponent(nlohmann::ordered_json(j), Data()));
    // The later skills are still "n" here. Level 150 is within the allowed 1 to 150, so it is the
    // missing skills that refuse the snapshot, not the level.
    j["mLevel"] = 150;
    EXPECT_FALSE(ReadBoutOpponent(j, Data()));
}

TEST(BoutOpponent, SnapshotsOutsideTheDataAreRefused) {
    // Each edit breaks one thing in a valid snapshot, and the fault must match in full. 4294967296
    // is 2^32, which would wrap to 0 in a 32-bit int, and 2147483648 is one above the largest int,
    // so both must be caught before narrowing. 90.0 fails for its JSON type although its value is
    // whole.
    const struct {
        const char* change;
        std::function<void(Json&)> edit;
        const char* fault;
    } cases[] = {
        {"level 10,000,000", [](Json& j) { j["mLevel"] = 10000000; }, "mLevel 10000000 is outside 1 to 150"},
        {"level 151", [](Json& j) { j["mLevel"] = 151; }, "mLevel 151 is outside 1 to 150"},
        {"level 0", [](Json& j) { j["mLevel"] = 0; }, "mLevel 0 is outside 1 to 150"},
        {"level beyond an int", [](Json& j) { j["mLevel"] = 4294967296LL; }, "mLevel is out of range"},
        {"level as a float", [](Json& j) { j["mLevel"] = 90.0; }, "mLevel is not a whole number"},
        {"unknown hero", [](Json& j) { j["mHero"] = "NoSuchHero"; }, "mHero \"NoSuchHero\" is not a known hero"},
        {"no name", [](Json& j) { j.erase("mName"); }, "mName is not a text"},
        {"a skill of another hero", [](Json& j) { j["mSkill0"] = "Flurry1"; },
         "mSkill0 \"Flurry1\" is not the skill of ShenGuoJia"},
        {"an unknown skill", [](Json& j) { j["mSkill2"] = "NoSuchSkill"; },
         "mSkill2 \"NoSuchSkill\" is not the skill of ShenGuoJia"},
        {"awakened skills below the awakening level", [](Json& j) { j["mLevel"] = 89; },
         "mSkill1 \"Expose4\" is not the skill of ShenGuoJia"},
        {"a negative total", [](Json& j) { j["mDef"] = -5; }, "mDef is negative"},
        {"a total beyond an int", [](Json& j) { j["mAtk"] = 2147483648LL; }, "mAtk is out of range"},
        {"a missing total", [](Json& j) { j.erase("mFightCount"); }, "mFightCount is not a whole number"},
        {"no life", [](Json& j) { j["mLife"] = 0; }, "mLife is below 1"},
    };
    for (const auto& c : cases) {
        // A fresh snapshot for each case keeps one edit from hiding or causing the fault of the
        // next.
        Json j = Snapshot();
        c.edit(j);
        std::string why;
        EXPECT_FALSE(ReadBoutOpponent(j, Data(), &why)) << c.change;
        EXPECT_EQ(why, c.fault) << c.change;
    }
    std::string why;
    EXPECT_FALSE(ReadBoutOpponent(Json::array(), Data(), &why));
    EXPECT_EQ(why, "snapshot is not an object");
}

}  // namespace
