// Start-up and the loading sequence without its waits (one step per frame), on a folder that has
// had its first game, against LoadJsons over the same tables' plain bytes in memory (no
// decryption, no file reads). Goal: at most twice.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "game/data/data_tables.h"
#include "game/data/g.h"
#include "game/shell/game_app.h"
#include "goals.h"

namespace {

namespace fs = std::filesystem;

// A data folder of its own that has had its first game, so every start is a later start.
struct PlayedFolder {
    fs::path dir;
    std::map<std::string, std::string> plain;  // the tables' plain bytes, for the floor
    std::shared_ptr<eng::Localizer> texts = std::make_shared<eng::Localizer>();  // the floor's
    PlayedFolder() {
        texts->Load(TH_BIN_DIR "/assets/lang");
        texts->SwitchTo("en");
        eng::SetLogQuiet(true);
        dir = fs::temp_directory_path() / ("th-bench-loading-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        DataSource files = FolderDataSource(TH_SOURCE_DIR "/assets/data");
        for (const auto& name : DataTableNames()) plain[name] = files(name);
        auto app = Start();
        Load(*app);
    }
    ~PlayedFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    PlayedFolder(const PlayedFolder&) = delete;
    PlayedFolder& operator=(const PlayedFolder&) = delete;

    std::unique_ptr<eng::App> Start() const {
        eng::AppOptions o;
        o.folders = eng::Folders::Under(dir);
        o.folders.assets = TH_BIN_DIR "/assets";
        o.logToFile = false;
        o.seed = 1;
        o.deviceLanguage = "en";
        auto app = std::make_unique<eng::App>(o, GameControllerFactory());
        PrepareGameApp(*app);
        app->Start();
        return app;
    }
    // Every remaining step, each in one frame long enough for its wait.
    static void Load(eng::App& app) {
        while (app.Running() && G::loadProgress < 100) app.Frame(1.0f);
    }
    // LoadJsons over the plain bytes, with the texts a loaded game has.
    void PlainLoadJsons() const {
        G::L = texts;
        SetDataSource([this](const std::string& name) { return plain.at(name); });
        LoadJsons();
        benchmark::DoNotOptimize(G::ItemInfos.size());
    }
};

// Start-up and every loading step: what a player waits for apart from the waits.
void BM_StartUpAndLoading(benchmark::State& state) {
    PlayedFolder folder;
    for (auto _ : state) {
        auto app = folder.Start();
        PlayedFolder::Load(*app);
        benchmark::DoNotOptimize(G::loadProgress);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpAndLoading)->Unit(benchmark::kMillisecond);

bench::GoalRegistration loadingGoal{{"start-up and loading / LoadJsons", "x (median of paired rounds)", 2.0, false,
                                     [](int rounds) {
                                         PlayedFolder folder;
                                         std::unique_ptr<eng::App> app;
                                         return bench::PairedRatio(
                                             rounds,
                                             [&] {
                                                 app = folder.Start();
                                                 PlayedFolder::Load(*app);
                                             },
                                             [&] { folder.PlainLoadJsons(); }, [&] { app.reset(); });
                                     }}};

}  // namespace
