/*
 * Pins down the saved form of the game state: field order and version of the records, loading of a
 * player's record written at another version, and what the G::D accessors do to the shared G::
 * containers. The fixture tests begin with StartFresh, because those containers are global and
 * carry state from step to step. Where a reload matters, a test writes the store with SaveTables
 * or RewriteTag and then calls Restart, so the values asserted afterwards have been through the
 * file. The last test compares decrypted resource tables with their plain sources.
 */
#include <gtest/gtest.h>

#include "engine/tag_store.h"
#include "game/save/resource_texts.h"
#include "game/save/save_types.h"
#include "save_fixture.h"

namespace {

// The saved layout of the player's record; a change here is a change of the save format.
const char* const kCharacterLayout[] = {
    "mId", "mUID", "mName", "mTitle", "mLevel", "mExp", "mMaxExp", "mChestMissionCount", "mMoney", "mGold",
    "mGoldPay", "mGoldExchange", "mGoldAh", "mGoldAd", "mMissionPoint", "mAhPoint", "mHighTower", "mCurrentTower",
    "mIsFailTower", "mHero", "mBook", "mHelmet", "mArmor", "mWeapon", "mSeal", "mMount", "mTreasure",
    "mAdventurePassId", "mAdventurePassEnemyId", "mLife", "mAtk", "mDef", "mCrt", "mCrtDamage", "mIsNicknameDone",
    "mEnhanceLimit", "mEnhanceActive", "mEnhanceCount", "mEnchantSSS", "mEnchantCount", "mQualityCount", "mChest",
    "mKillEnemy", "mKillBoss", "mKillHide", "mDungeon", "mTowerCount", "mTowerRelive", "mAdventureRelive",
    "mRoleEnhance", "mMission", "mManual", "mKillDragon", "mMountCount", "mDragonCount", "mTreasureDrop",
    "mVipLevel", "mRedWeaponDrop", "mArtifactReset", "mHeroCount", "mTowerReset", "mHeroReborn", "mSmithyCount",
    "mBookEnhance", "mRedHeroCount", "mShopCount", "mCrtCount", "mLostCount", "mSkillCount", "mFrozenCount",
    "mBurnCount", "mBlockCount", "mDizzyCount", "mBloodCount", "mAtkUpCount", "mDefUpCount", "mRebornCount",
    "mRebornUpCount"};

// Writes the player's record as an older or newer build would: the given version, then the
// fields that version had.
struct OldCharacterWriter {
    // Goes out ahead of the fields and also decides which of them Write leaves out.
    int version;
    // Walks the live field table in order, so the record follows the layout checked below. Version
    // 1 lacks the two reborn counters; version 3 has the same fields as version 2 and differs only
    // in its number.
    void Write(const CharacterSave& s, eng::SaveWriter& w) const {
        w.WriteInt(version);
        for (const auto& f : CharacterSave::Fields().Fields()) {
            // A std::string, so that the comparisons below look at the text and not at pointers.
            std::string name = f.name;
            if (version < 2 && (name == "mRebornCount" || name == "mRebornUpCount")) continue;
            if (f.kind == FieldKind::Int)
                w.WriteInt(s.*(f.intMember));
            else
                w.WriteString(s.*(f.stringMember));
        }
    }
    // Gives a default record without touching the reader. Reads in these tests go through
    // SaveType_Character.
    CharacterSave Read(eng::SaveReader&) const { return {}; }
};

// Replaces one tag of the main file and rehashes, as a store written by another build.
template <class Set>
void RewriteTag(Set&& set) {
    // The main file must already exist, which is why callers run StartFresh first.
    auto doc = eng::TagStore::Open(G::D->MainPath());
    set(doc);
    doc.Commit(G::D->MainPath());
    // Has to follow Commit, so that the integrity data describes the file just written and not the
    // one it replaced.
    G::D->SaveIntegrity();
}

}  // namespace

TEST(SaveTypes, RecordLayoutsAreTheSavedOnes) {
    const auto& f = CharacterSave::Fields().Fields();
    // Stops the test on a different count; otherwise the loop could index past the end of
    // kCharacterLayout.
    ASSERT_EQ(f.size(), std::size(kCharacterLayout));
    for (size_t i = 0; i < f.size(); ++i) EXPECT_STREQ(f[i].name, kCharacterLayout[i]) << i;
    std::vector<std::string> item, mission, hero;
    for (const auto& d : Item::Fields().Fields()) item.push_back(d.name);
    for (const auto& d : Mission::Fields().Fields()) mission.push_back(d.name);
    for (const auto& d : Hero::Fields().Fields()) hero.push_back(d.name);
    EXPECT_EQ(item, (std::vector<std::string>{"mId", "mItemId", "mCount", "mQuality", "mQualityExt", "mStarLevel",
                                              "mStar1", "mStar2", "mStar3", "mStar4", "mStar5", "mEnhance",
                                              "mEnchantType", "mEnchantLevel"}));
    EXPECT_EQ(mission, (std::vector<std::string>{"mId", "type", "targetId", "heroIndex", "level", "count", "currentCount"}));
    EXPECT_EQ(hero, (std::vector<std::string>{"isDone", "point", "property"}));
    // The versions stand beside the layouts because the two change together: the player's record
    // is at 2 since it gained the reborn counters, while the others are at 1.
    EXPECT_EQ(SaveType_Character{}.codeVersion, 2);
    EXPECT_EQ(SaveType_Item{}.codeVersion, 1);
    EXPECT_EQ(SaveType_Mission{}.codeVersion, 1);
    EXPECT_EQ(SaveType_Hero{}.codeVersion, 1);
}

TEST_F(SaveStoreTest, OlderPlayerRecordLoadsWithDefaultsAndNewerIsRefused) {
    StartFresh();
    CharacterSave old;
    old.mLevel = 42;
    // An empty name is a value of its own and must come back empty.
    old.mName = "";
    old.mRebornCount = 5;  // not in a version-1 record
    RewriteTag([&](eng::TagStore& d) { d.SetRecord("tb_character", old, OldCharacterWriter{1}, G::D->encryptStr); });
    {
        // Starts before Restart so that the messages logged during loading are caught.
        eng::LogCapture log;
        Restart();
        EXPECT_EQ(G::P->S.mLevel, 42);
        EXPECT_EQ(G::P->S.mName, "");
        EXPECT_EQ(G::P->S.mRebornCount, 0);
        EXPECT_EQ(G::P->S.mRebornUpCount, 0);
        int ignored = 0;
        // With start position 0, rfind can match only at the front of the line, so this is a
        // prefix test. The spelling has to stay equal to the logged text.
        for (const auto& l : log.Lines()) ignored += l.rfind("ingnore field=", 0) == 0 ? 1 : 0;
        // Exactly two: no other field of the older record may have fallen back to its default.
        EXPECT_EQ(ignored, 2);
        EXPECT_TRUE(log.Contains("ingnore field=mRebornCount"));
        EXPECT_TRUE(log.Contains("ingnore field=mRebornUpCount"));
    }
    // The next full save writes it back as version 2.
    G::D->SaveTables();
    // Reads the tag straight from the file, past the loaded G::P.
    auto rec = eng::TagStore::Open(G::D->MainPath()).GetRecord<CharacterSave>("tb_character", SaveType_Character{}, G::D->encryptStr);
    EXPECT_EQ(rec->mLevel, 42);

    // Version 3 is above codeVersion 2, so loading must stop, although the fields themselves are
    // the same.
    RewriteTag([&](eng::TagStore& d) { d.SetRecord("tb_character", old, OldCharacterWriter{3}, G::D->encryptStr); });
    ExpectStop([this] { Restart(); }, "cannot use high version db in old version game");
}

TEST_F(SaveStoreTest, StoredArraysKeepTheirLength) {
    StartFresh();
    // Ten entries, far fewer than the index used below, so a load that padded the array would
    // show.
    G::Ahs.assign(10, 1);
    G::D->SaveTables();
    Restart();
    EXPECT_EQ(G::Ahs.size(), 10u);
    // A test past the stored end reads "open"; a set there grows the array instead of
    // writing past it.
    EXPECT_FALSE(G::D->IsAhDone(500));
    G::D->DoneAhPoint(500);
    EXPECT_TRUE(G::D->IsAhPointDone(500));
    // Index 500 needs 501 entries. The gap from 10 to 499 is filled with zeros, so the flags in
    // between still read as not done.
    EXPECT_EQ(G::Ahs.size(), 501u);
    EXPECT_EQ(G::Ahs[499], 0);
}

TEST_F(SaveStoreTest, AccessorsAllocateIdsAndKeepFlags) {
    StartFresh();
    // Leaves a hole at id 3.
    for (int id : {1, 2, 4}) {
        auto it = std::make_shared<Item>();
        it->mId = id;
        G::Items[id] = it;
    }
    auto third = std::make_shared<Item>();
    G::D->PacketItemAdd(third);
    // An added item takes the lowest free id, here 3 and not 5.
    EXPECT_EQ(third->mId, 3);
    G::D->PacketItemDelete(G::Items.at(1));
    // Gives the next free id, not the largest in use: with 2, 3 and 4 left, the answer is 1.
    EXPECT_EQ(G::D->PacketMaxId(), 1);
    auto m1 = std::make_shared<Mission>(), m2 = std::make_shared<Mission>();
    G::D->MissionItemAdd(m1);
    G::D->MissionItemAdd(m2);
    EXPECT_EQ(m2->mId, 2);
    G::D->MissionItemDelete(m1);
    // Missions follow the same rule: 2 is still taken, and 1 is free again.
    EXPECT_EQ(G::D->MissionMaxId(), 1);

    G::D->DoneAh(7);
    EXPECT_TRUE(G::D->IsAhDone(7));
    // Done and point-done are separate flags. DoneAh sets the first alone, while DoneAhPoint sets
    // both, as entry 8 shows without a DoneAh call.
    EXPECT_FALSE(G::D->IsAhPointDone(7));
    G::D->DoneAhPoint(8);
    EXPECT_TRUE(G::D->IsAhDone(8) && G::D->IsAhPointDone(8));
    G::D->DoneManualPoint(999);
    EXPECT_TRUE(G::D->IsManualDone(999) && G::D->IsManualPointDone(999));
    G::D->DoneLevelGift(199);
    EXPECT_TRUE(G::D->IsLevelGiftDone(199));
    // A negative index reads as not done.
    EXPECT_FALSE(G::D->IsGiftDone(-1));

    EXPECT_EQ(G::D->GetBookEnhance(1), 0);
    // -1 means the book has no entry, while 0 is a real level. Setting -1 brings a book back to
    // that state.
    EXPECT_EQ(G::D->GetBookEnhance(2), -1);
    G::D->SetBookEnhance(2, 3);
    EXPECT_EQ(G::D->GetBookEnhance(2), 3);
    G::D->SetBookEnhance(2, -1);
    EXPECT_EQ(G::D->GetBookEnhance(2), -1);

    G::D->CdkeyAdd("Gift-1");
    G::D->CdkeyAdd("Gift-1");
    G::D->CdkeyAdd("gift-1");
    // A repeated code is dropped and case counts, so three adds leave two entries in the order
    // they came.
    EXPECT_EQ(G::Cdkeys, (std::vector<std::string>{"Gift-1", "gift-1"}));
    EXPECT_TRUE(G::D->CdkeyContains("Gift-1"));
    EXPECT_FALSE(G::D->CdkeyContains("GIFT-1"));
    G::D->PayIdAdd("order-9");
    G::D->PayIdAdd("order-9");
    EXPECT_EQ(G::PayIds.size(), 1u);
    EXPECT_TRUE(G::D->PayIdContains("order-9"));

    HeroInfo liu;
    liu.id = 2;
    liu.index = "LiuBei";
    // Heroes are addressed by name but stored by id, so the name must be in HeroInfos first.
    // "LiuBei" leads to id 2, where the property is found below.
    G::HeroInfos["LiuBei"] = liu;
    EXPECT_FALSE(G::D->IsHeroDone("LiuBei"));
    G::D->DoneHero("LiuBei");
    G::D->SetHeroPoint("LiuBei", 30);
    G::D->SetHeroProperty("LiuBei", "atk");
    EXPECT_TRUE(G::D->IsHeroDone("LiuBei"));
    EXPECT_EQ(G::D->GetHeroPoint("LiuBei"), 30);
    EXPECT_EQ(G::Heros.at(2)->property, "atk");
    // An unknown name gives "n" and does not throw.
    EXPECT_EQ(G::D->GetHeroProperty("Nobody"), "n");
}

TEST_F(SaveStoreTest, DataTablesComeFromTheEncryptedResources) {
    auto source = EncryptedResourceDataSource();
    for (const char* name : {"item", "skill", "hero"}) {
        auto plain = eng::ReadWholeFile(std::filesystem::path(TH_SOURCE_DIR) / "assets" / "data" / (std::string(name) + ".json"));
        ASSERT_TRUE(plain);
        std::string text(plain->begin(), plain->end());
        // Drops one final newline from the plain file, as the decrypted text is expected without
        // it. Further blank lines would still count as a difference.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        EXPECT_EQ(source(name), text) << name;
    }
    EXPECT_THROW(source("no-such-table"), std::runtime_error);
}
