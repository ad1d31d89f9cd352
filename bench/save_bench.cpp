// The full save and load of a well-played store, against the floor of writing the same bytes
// to a file and hashing them twice.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "engine/atomic_file.h"
#include "engine/crypto.h"
#include "engine/log.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/online/keys.h"
#include "game/save/db_controller.h"
#include "game/save/fatal_stop.h"
#include "game/save/save_folders.h"

namespace fs = std::filesystem;

namespace {

struct BenchStore {
    fs::path dir;
    BenchStore() {
        eng::SetLogQuiet(true);
        std::random_device rd;
        dir = fs::temp_directory_path() / ("th-save-bench-" + std::to_string(rd()));
        fs::create_directories(dir);
        SaveFolders::persistentData = dir;
        SaveFolders::assets = TH_BIN_DIR "/assets";
        ResetFatalStop();
        G::CreateState();
        G::D = std::make_shared<DbController>();
        G::D->SetPsw(GetKey(1));
        G::D->CopyDb();
        G::D->FixTables();
        G::D->LoadTables();
        // A full bag: 300 equipment records and 60 prop stacks; 30 missions; every hero.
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
        fs::remove_all(dir);
    }
};

BenchStore& Store() {
    static BenchStore s;
    return s;
}

void BM_SaveTables(benchmark::State& state) {
    Store();
    for (auto _ : state) {
        G::P->S.mMoney += 1;
        G::D->SaveTables();
    }
    state.counters["bytes"] = static_cast<double>(eng::ReadWholeFile(G::D->MainPath())->size());
}
BENCHMARK(BM_SaveTables)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes written atomically once and hashed twice.
void BM_WriteAndHashTwice(benchmark::State& state) {
    Store();
    auto bytes = *eng::ReadWholeFile(G::D->MainPath());
    fs::path f = Store().dir / "floor.bin";
    for (auto _ : state) {
        eng::WriteFileAtomic(f, bytes);
        benchmark::DoNotOptimize(eng::crypto::Md5HexUpper(bytes));
        benchmark::DoNotOptimize(eng::crypto::Md5HexUpper(bytes));
    }
}
BENCHMARK(BM_WriteAndHashTwice)->Unit(benchmark::kMicrosecond);

// What any durable save of the pair costs at least: both files written atomically.
void BM_WritePairAndHashTwice(benchmark::State& state) {
    Store();
    auto bytes = *eng::ReadWholeFile(G::D->MainPath());
    auto hash = *eng::ReadWholeFile(G::D->IntegrityPath());
    fs::path f = Store().dir / "floor.bin", h = Store().dir / "floor-hash.bin";
    for (auto _ : state) {
        eng::WriteFileAtomic(h, hash);
        eng::WriteFileAtomic(f, bytes);
        benchmark::DoNotOptimize(eng::crypto::Md5HexUpper(bytes));
        benchmark::DoNotOptimize(eng::crypto::Md5HexUpper(bytes));
    }
}
BENCHMARK(BM_WritePairAndHashTwice)->Unit(benchmark::kMicrosecond);

void BM_LoadTables(benchmark::State& state) {
    Store();
    for (auto _ : state) G::D->LoadTables();
    state.counters["items"] = static_cast<double>(G::Items.size());
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMicrosecond);

}  // namespace
