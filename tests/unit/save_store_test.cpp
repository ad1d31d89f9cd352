#include <gtest/gtest.h>

#include "engine/crypto.h"
#include "engine/tag_store.h"
#include "save_fixture.h"

namespace {
constexpr const char* kTampered = "db have been change outside game!";
}

TEST_F(SaveStoreTest, FirstRunCopiesThePairAndUpgradesVersionTwoChangingOnlyThatTag) {
    eng::LogCapture log;
    ASSERT_TRUE(G::D->IfFirstPlay());
    G::D->CopyDb();
    EXPECT_FALSE(G::D->IfFirstPlay());
    EXPECT_TRUE(log.Contains("copydb success"));
    EXPECT_TRUE(log.Contains("copyValidDb success"));
    EXPECT_TRUE(log.Contains("path=" + dir_.string()));
    EXPECT_FALSE(std::filesystem::exists(G::D->PendingIntegrityPath()));

    // The shipped store is a fresh one: version 2 and the fresh-store settings.
    EXPECT_EQ(G::D->LoadInt("version"), 2);
    EXPECT_EQ(G::D->LoadString("language"), "en");
    EXPECT_EQ(G::D->LoadInt("firstGame"), 1);
    EXPECT_EQ(G::D->LoadInt("music"), 1);
    EXPECT_EQ(G::D->LoadInt("interstitial"), 0);
    EXPECT_EQ(G::D->LoadString("error"), "");

    eng::Bytes before = Main();
    G::D->FixTables();
    EXPECT_TRUE(log.Contains("db codeversion=2"));
    auto expected = eng::TagStore::FromBytes(before);
    expected.SetInt("version", 3, G::D->encryptStr);
    EXPECT_EQ(Main(), expected.ToBytes());
    EXPECT_TRUE(G::D->CheckIntegrity());
    EXPECT_EQ(G::D->LoadInt("version"), 3);

    // Version 3 is left as it is.
    eng::Bytes upgraded = Main(), hash = Integrity();
    G::D->FixTables();
    EXPECT_EQ(Main(), upgraded);
    EXPECT_EQ(Integrity(), hash);
}

TEST_F(SaveStoreTest, UnsupportedVersionsStopAndRecordTheirMessage) {
    StartFresh();
    const struct {
        int version;
        const char* message;
    } cases[] = {{1, "version 1 can not work"},
                 {0, "version 1 can not work"},
                 {-5, "version 1 can not work"},
                 {4, "cannot use high version db in old version game"},
                 {1000, "cannot use high version db in old version game"}};
    for (const auto& c : cases) {
        G::D->Save("version", c.version);
        ExpectStop([] { G::D->FixTables(); }, c.message);
        // The store was healthy: the message is kept with a fresh hash.
        EXPECT_EQ(G::D->LoadString("error"), c.message) << c.version;
    }
}

TEST_F(SaveStoreTest, ChangedFilesStopEveryCheckAndTheHashIsNeverRenewed) {
    StartFresh();
    eng::Bytes main = Main(), hash = Integrity();

    // One byte of the main file.
    eng::Bytes flipped = main;
    flipped[flipped.size() / 2] ^= 1;
    WriteMain(flipped);
    ExpectStop([] { G::D->CheckIntegrity(); }, kTampered);
    EXPECT_EQ(Integrity(), hash);
    for (int start = 0; start < 2; ++start) ExpectStop([this] { Restart(); }, kTampered);
    EXPECT_EQ(Integrity(), hash);

    // A lower-case digest is not the digest.
    WriteMain(main);
    eng::TagStore lower;
    std::string digest = eng::crypto::Md5HexUpper(main);
    for (char& ch : digest) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    lower.SetString("integrity", digest, G::D->encryptStr);
    lower.Commit(G::D->IntegrityPath());
    ExpectStop([] { G::D->LoadInt("music"); }, kTampered);

    // A missing or unreadable integrity file is a mismatch, not a crash.
    std::filesystem::remove(G::D->IntegrityPath());
    ExpectStop([] { G::D->CheckIntegrity(); }, kTampered);
    eng::WriteFileAtomic(G::D->IntegrityPath(), eng::Bytes{1, 2, 3});
    ExpectStop([] { G::D->CheckIntegrity(); }, kTampered);
}

TEST_F(SaveStoreTest, LoadsNeverChangeEitherFileAndTwoSavesGiveTheSameBytes) {
    StartFresh();
    eng::Bytes main = Main(), hash = Integrity();
    G::D->LoadString("language");
    G::D->LoadInt("music");
    G::D->LoadInt("never-saved");
    G::D->LoadTables();
    G::D->CheckIntegrity();
    EXPECT_EQ(Main(), main);
    EXPECT_EQ(Integrity(), hash);
    EXPECT_EQ(G::D->LoadInt("never-saved"), 0);
    EXPECT_EQ(G::D->LoadString("never-saved"), "");

    G::P->S.mMoney = 1234;
    G::D->SaveTables();
    eng::Bytes once = Main(), onceHash = Integrity();
    EXPECT_NE(once, main);
    G::D->SaveTables();
    EXPECT_EQ(Main(), once);
    EXPECT_EQ(Integrity(), onceHash);
}

TEST_F(SaveStoreTest, ASaveMakesEachStepDurableBeforeTheNextDependsOnIt) {
    StartFresh();
    std::vector<std::string> steps;
    eng::WatchFileSteps([&](std::string_view step, const std::filesystem::path& p) {
        steps.push_back(std::string(step) + " " + (step == "sync-folder" ? std::string("folder") : p.filename().string()));
    });
    G::P->S.mMoney += 5;
    G::D->SaveTables();
    eng::WatchFileSteps({});
    // The pending hash reaches the disk before the main file is replaced, and the main file's
    // rename before the hash that matches it.
    const std::vector<std::string> expected = {
        "sync Shop.db.pending",    "sync TavrinHollow.db.tmp", "sync-folder folder",
        "rename TavrinHollow.db",  "sync-folder folder",       "rename Shop.db",
    };
    EXPECT_EQ(steps, expected);
    Restart();
    EXPECT_EQ(G::P->S.mMoney, 5);
}

TEST_F(SaveStoreTest, AChangeMadeOutsideBetweenTwoSavesOfOneRunIsStillFound) {
    StartFresh();
    G::D->SaveTables();
    G::D->SaveTables();  // the second save trusts the pair the first one wrote
    // Same size, one byte changed, written the way an editor would (a new file renamed over).
    eng::Bytes changed = Main();
    changed[changed.size() - 1] ^= 0x10;
    WriteMain(changed);
    ExpectStop([] { G::D->SaveTables(); }, kTampered);
}

TEST_F(SaveStoreTest, FatalStopRecordsOnceAndThenSavesNothing) {
    StartFresh();
    ExpectStop([] { G::Freeze("first"); }, "first");
    EXPECT_EQ(G::D->LoadString("error"), "first");

    try {
        G::Freeze("second");
    } catch (const eng::FatalStop&) {
    }
    eng::Bytes main = Main(), hash = Integrity();
    // Still stopping: a second stop and any save leave the files as they are.
    try {
        G::Freeze("third");
    } catch (const eng::FatalStop&) {
    }
    G::P->S.mMoney = 99;
    G::D->SaveTables();
    G::D->Save("music", 0);
    EXPECT_EQ(Main(), main);
    EXPECT_EQ(Integrity(), hash);
    ResetFatalStop();
    EXPECT_EQ(G::D->LoadString("error"), "second");
}

TEST_F(SaveStoreTest, InterruptedSaveIsCompletedOrDiscardedBeforeTheFirstCheck) {
    StartFresh();
    eng::Bytes oldMain = Main(), oldHash = Integrity();
    G::P->S.mMoney = 77;
    G::D->SaveTables();
    eng::Bytes newMain = Main(), newHash = Integrity();

    // Died after the main file was replaced: the staged hash is put in place.
    eng::WriteFileAtomic(G::D->IntegrityPath(), oldHash);
    eng::WriteFileAtomic(G::D->PendingIntegrityPath(), newHash);
    Restart();
    EXPECT_EQ(G::P->S.mMoney, 77);
    EXPECT_EQ(Integrity(), newHash);
    EXPECT_FALSE(std::filesystem::exists(G::D->PendingIntegrityPath()));

    // Died before: the staged hash belongs to no main file and is dropped.
    WriteMain(oldMain);
    eng::WriteFileAtomic(G::D->IntegrityPath(), oldHash);
    eng::WriteFileAtomic(G::D->PendingIntegrityPath(), newHash);
    Restart();
    EXPECT_EQ(G::P->S.mMoney, 0);
    EXPECT_EQ(Integrity(), oldHash);
    EXPECT_FALSE(std::filesystem::exists(G::D->PendingIntegrityPath()));
}

TEST_F(SaveStoreTest, FirstRunCopyOverwritesAnOldIntegrityFile) {
    // A stale integrity file without its main file: the copy brings both from one source.
    eng::WriteFileAtomic(G::D->IntegrityPath(), eng::Bytes{9, 9, 9});
    StartFresh();
    EXPECT_TRUE(G::D->CheckIntegrity());
}

TEST_F(SaveStoreTest, FreshStoreHasTheDefaultsAndTheDeviceIdentifier) {
    G::D->CreatTables();
    std::string uid = G::P->S.mUID;
    ASSERT_EQ(uid.size(), 10u);
    for (char c : uid) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << uid;
    EXPECT_EQ(G::D->GetAndroidUid(), uid);     // stable on this device
    EXPECT_EQ(G::D->SetUidToKeychain(), uid);
    EXPECT_EQ(G::D->LoadInt("version"), 2);
    EXPECT_EQ(G::D->LoadString("receipt"), "");
    EXPECT_EQ(G::D->LoadInt("battleEffect"), 1);
    EXPECT_EQ(G::D->LoadInt("rating"), 0);

    G::CreateState();
    G::D->LoadTables();
    EXPECT_EQ(G::P->S.mUID, uid);
    EXPECT_EQ(G::Heros.size(), 499u);
    EXPECT_EQ(G::Heros.at(1)->property, "cr");
    EXPECT_EQ(G::Heros.at(2)->property, "n");
    EXPECT_EQ(G::Books.size(), 100u);
    EXPECT_EQ(G::Ahs.size(), 1000u);
    EXPECT_EQ(G::LevelGifts.size(), 200u);
    EXPECT_TRUE(G::Items.empty());
}
