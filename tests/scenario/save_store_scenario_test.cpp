// The store as the game uses it across starts: what is saved comes back, what is changed
// outside the game stops it, and a crash at any moment leaves a store that starts.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/tag_store.h"
#include "game/save/save_types.h"
#include "tests/unit/save_fixture.h"

namespace {

constexpr const char* kTampered = "db have been change outside game!";

template <class R, class S>
eng::Bytes Encode(const R& r, const S& ser) {
    eng::SaveWriter w;
    ser.Write(r, w);
    return w.Take();
}

// Everything the fourteen tables hold, as bytes, for comparing two states.
std::vector<eng::Bytes> Snapshot() {
    std::vector<eng::Bytes> s;
    s.push_back(Encode(G::P->S, SaveType_Character{}));
    for (const auto& [k, v] : G::Items) s.push_back(Encode(*v, SaveType_Item{}));
    for (const auto& [k, v] : G::Missions) s.push_back(Encode(*v, SaveType_Mission{}));
    for (const auto& [k, v] : G::Heros) s.push_back(Encode(*v, SaveType_Hero{}));
    for (const auto* a : {&G::RechargeGifts, &G::Ahs, &G::AhGifts, &G::LevelGifts, &G::ManualGifts, &G::HeroGifts,
                          &G::Books, &G::Manuals})
        s.push_back(eng::tagvalue::EncodeIntArray(std::vector<int32_t>(a->begin(), a->end())));
    s.push_back(eng::tagvalue::EncodeStringList(G::Cdkeys));
    s.push_back(eng::tagvalue::EncodeStringList(G::PayIds));
    return s;
}

}  // namespace

TEST_F(SaveStoreTest, PlayedStateComesBackIdenticalAfterARestart) {
    StartFresh();
    G::P->S.mMoney = 2000000000;
    G::P->S.mGold = 55;
    G::P->S.mName = "";
    G::P->S.mHero = "ZhaoYun";
    G::P->S.mRebornCount = 3;
    for (int i = 0; i < 5; ++i) {
        auto it = std::make_shared<Item>();
        it->mItemId = 100 + i;
        it->mQuality = i % 2 ? "b" : "c";
        it->mStar2 = i == 3 ? "" : "atk";
        it->mEnhance = i;
        G::D->PacketItemAdd(it);
    }
    G::D->PacketItemDelete(G::Items.at(2));
    auto m = std::make_shared<Mission>();
    m->type = 2;
    m->heroIndex = "CaoCao";
    m->count = 10;
    m->currentCount = 4;
    G::D->MissionItemAdd(m);
    G::D->SetBookEnhance(5, 12);
    G::Heros.at(7)->isDone = 1;
    G::Heros.at(7)->point = 250;
    G::Heros.at(499)->property = "crt";
    G::D->DoneAhPoint(3);
    G::D->DoneGift(99);
    G::D->CdkeyAdd("SPRING-2026");
    G::D->PayIdAdd("o-1");
    G::D->PayIdAdd("");
    auto before = Snapshot();
    G::D->SaveTables();

    Restart();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(G::Items.count(2), 0u);
    EXPECT_EQ(G::P->S.mMoney, 2000000000);
    EXPECT_EQ(G::Heros.at(499)->property, "crt");
}

TEST_F(SaveStoreTest, AFlippedByteStopsThisStartAndEveryLaterOne) {
    StartFresh();
    G::P->S.mMoney = 10;
    G::D->SaveTables();
    auto main = Main();
    main[main.size() - 3] ^= 0x80;
    WriteMain(main);
    for (int start = 0; start < 3; ++start) ExpectStop([this] { Restart(); }, kTampered);
}

TEST_F(SaveStoreTest, EveryDamageToASmallStoreEndsInTheFatalStop) {
    // A small pair: a few single-value tags.
    {
        eng::TagStore s;
        s.SetInt("version", 3, G::D->encryptStr);
        s.SetString("language", "zh", G::D->encryptStr);
        s.SetInt("music", 0, G::D->encryptStr);
        s.SetString("error", "", G::D->encryptStr);
        s.Commit(G::D->MainPath());
        G::D->SaveIntegrity();
    }
    ASSERT_EQ(G::D->LoadString("language"), "zh");
    const eng::Bytes main = Main(), hash = Integrity();
    const auto mainPath = G::D->MainPath(), hashPath = G::D->IntegrityPath();

    auto expectStopped = [&](const char* what, size_t at) {
        try {
            G::D->CheckIntegrity();
            ADD_FAILURE() << what << " " << at << " passed the check";
        } catch (const eng::FatalStop& e) {
            EXPECT_EQ(std::string(e.what()), kTampered) << what << " " << at;
        }
        ResetFatalStop();
        eng::WriteFileAtomic(mainPath, main);
        eng::WriteFileAtomic(hashPath, hash);
    };
    for (size_t i = 0; i < main.size(); ++i) {
        auto b = main;
        b[i] ^= static_cast<uint8_t>(1u << (i % 8));
        eng::WriteFileAtomic(mainPath, b);
        expectStopped("main byte", i);
    }
    for (size_t i = 0; i < hash.size(); ++i) {
        auto b = hash;
        b[i] ^= static_cast<uint8_t>(1u << (i % 8));
        eng::WriteFileAtomic(hashPath, b);
        expectStopped("integrity byte", i);
    }
    for (size_t n = 0; n < main.size(); n += 3) {
        eng::WriteFileAtomic(mainPath, std::span(main).first(n));
        expectStopped("main cut at", n);
    }
    for (size_t n = 0; n < hash.size(); ++n) {
        eng::WriteFileAtomic(hashPath, std::span(hash).first(n));
        expectStopped("integrity cut at", n);
    }
}

TEST_F(SaveStoreTest, DamageBehindAMatchingHashStopsInsteadOfCrashing) {
    // A pair whose hash was made for damaged bytes (a bad restore, a hand-made file): the
    // reader refuses it through the fatal stop, never by reading out of bounds.
    StartFresh();
    G::D->SaveTables();
    const eng::Bytes main = Main();
    std::mt19937 rng(7);
    int loaded = 0, stopped = 0;
    auto attempt = [&](const eng::Bytes& bytes) {
        WriteMain(bytes);
        G::D->SaveIntegrity();
        try {
            G::CreateState();
            G::D->LoadTables();
            ++loaded;
        } catch (const eng::FatalStop&) {
            ++stopped;
        }
        ResetFatalStop();
    };
    for (int k = 0; k < 60; ++k) attempt(eng::Bytes(main.begin(), main.begin() + static_cast<long>(rng() % main.size())));
    for (int k = 0; k < 200; ++k) {
        auto b = main;
        b[rng() % b.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        attempt(b);
    }
    EXPECT_GT(stopped, 200);
    EXPECT_EQ(loaded + stopped, 260);
}

TEST_F(SaveStoreTest, KilledWhileSavingTheNextStartLoadsTheOldOrTheNewState) {
    StartFresh();
    G::Cdkeys.assign(1, "0");
    G::D->SaveTables();
    std::mt19937 rng(20261226);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int last = 0, kills = 0;
    // Kill moments spread over a few saves; the spread widens while no save gets through
    // (slow builds), so the test sees both old and new states.
    unsigned spread = 4000;
    while (kills < 300 && std::chrono::steady_clock::now() < deadline) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child saves a new state over and over until it is killed; each state keeps
            // three tables in step so a mixed store would show.
            try {
                for (int k = last + 1;; ++k) {
                    G::P->S.mMoney = k;
                    G::Ahs[0] = k;
                    G::Cdkeys.assign(1, std::to_string(k));
                    G::D->SaveTables();
                }
            } catch (...) {
            }
            _exit(1);
        }
        usleep(static_cast<useconds_t>(200 + rng() % spread));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ++kills;
        try {
            Restart();
        } catch (const eng::FatalStop& e) {
            FAIL() << "start after kill " << kills << " stopped: " << e.what();
        }
        ASSERT_GE(G::P->S.mMoney, last);
        ASSERT_EQ(G::Ahs[0], G::P->S.mMoney);
        ASSERT_EQ(G::Cdkeys.size(), 1u);
        ASSERT_EQ(G::Cdkeys[0], std::to_string(G::P->S.mMoney));
        if (G::P->S.mMoney == last && spread < 256000) spread *= 2;
        last = G::P->S.mMoney;
    }
    EXPECT_GT(kills, 50);
    EXPECT_GT(last, 0);  // the child did get saves through
}
