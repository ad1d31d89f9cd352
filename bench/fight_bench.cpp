// Continuous adventure fighting with battle effects on, on the virtual clock at 30 frames per
// second: counter game_s_per_cpu_s is game seconds of fighting per CPU second (goal >= 5,000).
// And one rebuild of the player's totals with every slot worn.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"

namespace {

std::filesystem::path BenchFolder() {
    std::random_device rd;
    auto d = std::filesystem::temp_directory_path() / ("th-bench-fight-" + std::to_string(rd()));
    std::filesystem::create_directories(d);
    return d;
}

std::unique_ptr<eng::App> LoadedGame(const std::filesystem::path& dir) {
    eng::SetLogQuiet(true);
    eng::AppOptions o;
    o.folders = eng::Folders::Under(dir);
    o.folders.assets = TH_BIN_DIR "/assets";
    o.logToFile = false;
    o.seed = 1;
    o.deviceLanguage = "en";
    auto app = std::make_unique<eng::App>(o, GameControllerFactory());
    PrepareGameApp(*app);
    app->Start();
    while (app->Running() && G::loadProgress < 100) app->Frame(1.0f);
    return app;
}

GameController& Controller(eng::App& app) { return *static_cast<GameController*>(app.GetController()); }

void StartSeries(eng::App& app) {
    G::Enemys.clear();
    for (int slot = 1; slot <= 5; ++slot) G::Enemys.emplace(slot, Enemy(30, "LiuBei"));
    app.GetRoutines().Start(Controller(app).StartFight(FIGHT_TYPE::Adventure));
}

void BM_AdventureFighting(benchmark::State& state) {
    const auto dir = BenchFolder();
    {
        auto app = LoadedGame(dir);
        GameController& c = Controller(*app);
        G::battleEffect = 1;
        G::fightSpeed = 100;
        // A player who wins every duel after a few exchanges.
        G::P->S.mLife = 10000000;
        G::P->S.mAtk = 300;
        c.UpdateProperty(TARGET::Player);
        eng::Node* exit = c.fightPanel->Find("ExitButton");
        StartSeries(*app);
        constexpr float kSpan = 60.0f;  // game seconds per iteration
        double gameSeconds = 0;
        for (auto _ : state) {
            const double end = app->Time() + kSpan;
            while (app->Time() < end) {
                app->Frame();
                if (exit->ActiveSelf()) StartSeries(*app);
            }
            gameSeconds += kSpan;
        }
        state.counters["game_s_per_cpu_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
        state.counters["kills"] = G::P->S.mKillEnemy;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AdventureFighting)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UpdatePropertyEverySlotWorn(benchmark::State& state) {
    const auto dir = BenchFolder();
    {
        auto app = LoadedGame(dir);
        GameController& c = Controller(*app);
        // One red item of each slot, enhanced, starred and enchanted; the top book; a title.
        int nextId = 900000;
        for (const auto& [slot, mainP] : G::T->mainPInfos) {
            int itemId = 0;
            for (const auto& [id, info] : G::ItemInfos)
                if (info.type == slot && (itemId == 0 || info.color == "r")) itemId = id;
            if (itemId == 0) continue;
            auto it = std::make_shared<Item>();
            it->mId = ++nextId;
            it->mItemId = itemId;
            it->mEnhance = 12;
            it->mQuality = "b";
            if (slot != "t") {
                it->mStar1 = it->mStar2 = it->mStar3 = G::T->starPInfos.begin()->first;
                it->mEnchantType = slot;
                it->mEnchantLevel = 5;
            }
            G::Items[it->mId] = it;
            G::P->S.SetInt(mainP.equipField, it->mId);
        }
        G::P->S.mTitle = G::T->titleInfos.begin()->first;
        G::P->S.mVipLevel = 5;
        for (auto _ : state) {
            c.UpdateProperty(TARGET::Player);
            benchmark::DoNotOptimize(G::P->mLife);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_UpdatePropertyEverySlotWorn)->Unit(benchmark::kMicrosecond);

}  // namespace
