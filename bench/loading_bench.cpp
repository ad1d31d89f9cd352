// Start-up and the loading sequence without its waits (one step per frame), on a folder that has
// had its first game. Printed figures, no goal: the sequence's own length on the game clock, the
// CPU its work takes, and that work against LoadJsons over the same tables' plain bytes in memory
// (no decryption, no file reads).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/localizer.h"
#include "game/data/data_tables.h"
#include "game/data/g.h"
#include "game_start.h"
#include "goals.h"

namespace {

namespace fs = std::filesystem;

// A data folder of its own that has had its first game, so every start is a later start.
struct PlayedFolder {
    fs::path dir = bench::FreshFolder("loading");
    std::map<std::string, std::string> plain;  // the tables' plain bytes, for the floor
    std::shared_ptr<eng::Localizer> texts = std::make_shared<eng::Localizer>();  // the floor's
    PlayedFolder() {
        DataSource files = FolderDataSource(TH_SOURCE_DIR "/assets/data");
        for (const auto& name : DataTableNames()) plain[name] = files(name);
        texts->Load(TH_BIN_DIR "/assets/lang");
        texts->SwitchTo("en");
        auto app = bench::StartGame(dir);
        bench::RunLoading(*app);
    }
    ~PlayedFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    PlayedFolder(const PlayedFolder&) = delete;
    PlayedFolder& operator=(const PlayedFolder&) = delete;

    // Tears a game down, untimed. The allocator merges the old game's freed small blocks at the
    // next large request, which would land in the next start (a new process has none to merge):
    // one large request here does it now, and the memory stays with the process.
    static void TearDown(std::unique_ptr<eng::App>& app) {
        app.reset();
        benchmark::DoNotOptimize(std::make_unique<char[]>(64 * 1024).get());
    }

    std::unique_ptr<eng::App> StartAndLoad() const {
        auto app = bench::StartGame(dir);
        bench::RunLoading(*app);
        benchmark::DoNotOptimize(G::loadProgress);
        return app;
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
        auto app = folder.StartAndLoad();
        state.PauseTiming();
        PlayedFolder::TearDown(app);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpAndLoading)->Unit(benchmark::kMillisecond);

// The loading panel as a player sees it: frames at 30 a second until loading is done.
bench::FigureRegistration loadingLength{"loading sequence, length", "s on the game clock at 30 frames a second",
                                        [](int) {
                                            PlayedFolder folder;
                                            auto app = bench::StartGame(folder.dir);
                                            double seconds = 0;
                                            while (app->Running() && G::loadProgress < 100) {
                                                app->Frame(1.0f / 30);
                                                seconds += 1.0 / 30;
                                            }
                                            return seconds;
                                        }};

bench::FigureRegistration loadingCpu{"start-up and loading, CPU", "ms of process CPU (median of rounds)", [](int rounds) {
                                         PlayedFolder folder;
                                         std::vector<double> ms;
                                         for (int r = 0; r < rounds; ++r) {
                                             const double t0 = bench::ProcessCpuSeconds();
                                             auto app = folder.StartAndLoad();
                                             ms.push_back((bench::ProcessCpuSeconds() - t0) * 1000);
                                             PlayedFolder::TearDown(app);
                                         }
                                         return bench::Median(std::move(ms));
                                     }};

bench::FigureRegistration loadingRatio{"start-up and loading / LoadJsons", "x (median of paired rounds)", [](int rounds) {
                                           PlayedFolder folder;
                                           std::unique_ptr<eng::App> app;
                                           return bench::PairedRatio(
                                               rounds, [&] { app = folder.StartAndLoad(); },
                                               [&] { folder.PlainLoadJsons(); }, [&] { PlayedFolder::TearDown(app); });
                                       }};

}  // namespace
