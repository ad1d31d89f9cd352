// The loading sequence without its waits (one step per frame) against reading the data tables
// alone, the way the loading sequence reads them (encrypted resources). Goal: at most twice.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "game/data/data_tables.h"
#include "game/data/g.h"
#include "game/save/resource_texts.h"
#include "game/save/save_folders.h"
#include "game/shell/game_app.h"

namespace {

// A data folder that has had its first game, so every run is a later start.
const std::filesystem::path& PlayedFolder() {
    static const std::filesystem::path dir = [] {
        std::random_device rd;
        auto d = std::filesystem::temp_directory_path() / ("th-bench-loading-" + std::to_string(rd()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

eng::AppOptions Options() {
    eng::AppOptions o;
    o.folders = eng::Folders::Under(PlayedFolder());
    o.folders.assets = TH_BIN_DIR "/assets";
    o.logToFile = false;
    o.seed = 1;
    o.deviceLanguage = "en";
    return o;
}

std::unique_ptr<eng::App> StartGame() {
    auto app = std::make_unique<eng::App>(Options(), GameControllerFactory());
    PrepareGameApp(*app);
    app->Start();
    return app;
}

// Every remaining step, each in one frame long enough for its wait.
void RunLoading(eng::App& app) {
    while (app.Running() && G::loadProgress < 100) app.Frame(1.0f);
}

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::SetLogQuiet(true);
    auto app = StartGame();
    RunLoading(*app);
}

void BM_LoadJsonsFromResources(benchmark::State& state) {
    Prepare();
    auto app = StartGame();  // the language and the key material, as loading has them
    RunLoading(*app);
    SetDataSource(EncryptedResourceDataSource());
    for (auto _ : state) {
        LoadJsons();
        benchmark::DoNotOptimize(G::ItemInfos.size());
    }
}
BENCHMARK(BM_LoadJsonsFromResources)->Unit(benchmark::kMillisecond);

// Loading steps 1 to 35 (step 0 runs inside start-up, which is not timed).
void BM_LoadingSteps(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        state.PauseTiming();
        auto app = StartGame();
        state.ResumeTiming();
        RunLoading(*app);
        benchmark::DoNotOptimize(G::loadProgress);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadingSteps)->Unit(benchmark::kMillisecond);

// Start-up and every loading step: what a player waits for apart from the waits.
void BM_StartUpAndLoading(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        auto app = StartGame();
        RunLoading(*app);
        benchmark::DoNotOptimize(G::loadProgress);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpAndLoading)->Unit(benchmark::kMillisecond);

}  // namespace
