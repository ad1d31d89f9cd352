// The full save and load of a well-played store. Goal: SaveTables at most 1.25 times the floor
// that any durable save of the two files pays (both written to temporary files and flushed with
// their folder at once, as the save flushes them, then renamed with one more folder flush) plus
// hashing the main file's bytes twice.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/atomic_file.h"
#include "engine/crypto.h"
#include "engine/log.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/online/keys.h"
#include "game/save/db_controller.h"
#include "game/save/fatal_stop.h"
#include "game/save/save_folders.h"
#include "game_start.h"
#include "goals.h"

namespace fs = std::filesystem;

namespace {

// A store of its own in a fresh folder: a full bag (300 equipment records and 60 prop stacks),
// 30 missions and every hero, saved once. G is global: one BenchStore at a time.
struct BenchStore {
    fs::path dir;
    BenchStore() {
        eng::SetLogQuiet(true);
        dir = bench::FreshFolder("save");
        SaveFolders::persistentData = dir;
        SaveFolders::assets = TH_BIN_DIR "/assets";
        ResetFatalStop();
        G::CreateState();
        G::D = std::make_shared<DbController>();
        G::D->SetPsw(GetKey(1));
        G::D->CopyDb();
        G::D->FixTables();
        G::D->LoadTables();
        for (int i = 0; i < 360; ++i) {
            auto it = std::make_shared<Item>();
            it->mItemId = 100 + i;
            it->mCount = i < 300 ? 1 : 99;
            it->mQuality = "b";
            it->mStar1 = "atk";
            it->mStar2 = "def";
            it->mEnhance = i % 16;
            it->mEnchantType = "w";
            G::D->PacketItemAdd(it);
        }
        for (int i = 0; i < 30; ++i) {
            auto m = std::make_shared<Mission>();
            m->type = i % 4;
            m->heroIndex = "ZhaoYun";
            m->count = 10;
            G::D->MissionItemAdd(m);
        }
        for (auto& [k, h] : G::Heros) {
            h->isDone = 1;
            h->point = k;
            h->property = "crt";
        }
        G::D->SaveTables();
    }
    ~BenchStore() {
        G::D.reset();
        G::CreateState();
        fs::remove_all(dir);
    }
    BenchStore(const BenchStore&) = delete;
    BenchStore& operator=(const BenchStore&) = delete;

    // What a save changes between two kills: the coins, and one item of the bag.
    void Play() {
        G::P->S.mMoney += 1;
        G::Items.begin()->second->mEnhance ^= 1;
    }

    // Both files written durably, the way any crash-safe save of the pair must, and the main
    // file's bytes hashed twice. The disk steps are the save's own: the staged files and their
    // folder flushed at once, the main file renamed and the folder flushed, then the hash file
    // renamed (left to the next flush, as the save leaves it, so each side pays the same).
    struct Floor {
        eng::Bytes main, hash;
        fs::path folder, mainFile, hashFile, mainStaged, hashStaged;
        explicit Floor(const BenchStore& s)
            : main(*eng::ReadWholeFile(G::D->MainPath())),
              hash(*eng::ReadWholeFile(G::D->IntegrityPath())),
              folder(s.dir / "floor"),
              mainFile(folder / "main.bin"),
              hashFile(folder / "hash.bin"),
              mainStaged(folder / "main.bin.tmp"),
              hashStaged(folder / "hash.bin.tmp") {
            fs::create_directories(folder);
        }
        void operator()() const {
            const eng::FileBytes files[] = {{hashStaged, hash}, {mainStaged, main}};
            eng::WriteFilesDurable(files, folder);
            eng::RenameFile(mainStaged, mainFile);
            eng::SyncFolder(folder);
            eng::RenameFile(hashStaged, hashFile);
            benchmark::DoNotOptimize(eng::crypto::Md5HexUpper(main));
            benchmark::DoNotOptimize(eng::crypto::Md5HexUpper(main));
        }
    };
};

void BM_SaveTables(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) {
        store.Play();
        G::D->SaveTables();
    }
    state.counters["bytes"] = static_cast<double>(eng::ReadWholeFile(G::D->MainPath())->size());
}
BENCHMARK(BM_SaveTables)->Unit(benchmark::kMicrosecond);

void BM_DurablePairFloor(benchmark::State& state) {
    BenchStore store;
    BenchStore::Floor floor(store);
    for (auto _ : state) floor();
}
BENCHMARK(BM_DurablePairFloor)->Unit(benchmark::kMicrosecond);

void BM_LoadTables(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) G::D->LoadTables();
    state.counters["items"] = static_cast<double>(G::Items.size());
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMicrosecond);

bench::GoalRegistration saveGoal{{"SaveTables / durable pair floor", "x (median of paired rounds)", 1.25, false,
                                  [](int rounds) {
                                      BenchStore store;
                                      BenchStore::Floor floor(store);
                                      return bench::PairedRatio(
                                          rounds,
                                          [&] {
                                              store.Play();
                                              G::D->SaveTables();
                                          },
                                          floor);
                                  }}};

}  // namespace
