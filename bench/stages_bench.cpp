// The stages headless on the virtual clock: a climb of all sixty tower floors and a full dungeon
// repeat chain, as game seconds simulated per CPU second (goal >= 5,000, as for the adventure).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/app.h"
#include "engine/components.h"
#include "engine/log.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"
#include "game_start.h"
#include "goals.h"

namespace {

constexpr int kChainRuns = 20;

struct StagesGame {
    std::filesystem::path dir;
    std::unique_ptr<eng::App> app;

    StagesGame() : dir(bench::FreshFolder("stages")), app(bench::StartGame(dir)) {
        bench::RunLoading(*app);
        // A level-30 player who wins every duel after a few exchanges.
        G::P->S.mLevel = 30;
        G::P->S.mLife = 100000000;
        G::P->S.mAtk = 3000000;
        C().UpdateProperty(TARGET::Player);
        G::battleEffect = 1;
        G::fightSpeed = 100;
    }
    ~StagesGame() {
        app.reset();
        std::filesystem::remove_all(dir);
    }
    GameController& C() { return *static_cast<GameController*>(app->GetController()); }

    // Frames until the series (and its repeats) ended; then the exit button. Game seconds.
    double RunToExit() {
        const double start = app->Time();
        eng::Node* exit = C().fightPanel->Find("ExitButton");
        while (app->Running() && !exit->ActiveSelf()) app->Frame();
        exit->Get<eng::Button>()->Invoke();
        return app->Time() - start;
    }
    // Floors 1 to 60 from floor 0 as one repeat chain, as a player leaves it running.
    double ClimbTower() {
        G::P->S.mCurrentTower = 0;
        G::P->S.mIsFailTower = 0;
        C().towerPanel->Get<eng::Toggle>("AutoToggle")->SetIsOn(true);
        G::fightCount = G::COMMON->TowerLimit;
        C().OnClickNextTowerButton();
        return RunToExit();
    }
    // One repeat chain of the first normal dungeon, kChainRuns runs long.
    double DungeonChain() {
        C().PacketAddItem(C().CreateItem(ITEMID::NormalDungeonTick, kChainRuns, 0, "n"));
        C().dungeonPanel->Get<eng::Toggle>("AutoToggle")->SetIsOn(true);
        G::fightCount = kChainRuns;
        C().OnClickEnterButton(G::DungeonInfos.begin()->first);
        return RunToExit();
    }
};

// CPU seconds of this process that play() takes; its game seconds into gameSeconds.
double CpuSeconds(const std::function<double()>& play, double& gameSeconds) {
    const double t0 = bench::ProcessCpuSeconds();
    gameSeconds = play();
    return bench::ProcessCpuSeconds() - t0;
}

void BM_TowerClimbAndDungeonChain(benchmark::State& state) {
    StagesGame game;
    double gameSeconds = 0;
    for (auto _ : state) gameSeconds += game.ClimbTower() + game.DungeonChain();
    state.counters["game_s_per_cpu_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["towerFloors"] = G::P->S.mHighTower;
}
BENCHMARK(BM_TowerClimbAndDungeonChain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

bench::GoalRegistration stagesGoal{{"tower climb + dungeon chain", "game s per CPU s", 5000, true, [](int rounds) {
                                        StagesGame game;
                                        double gameSeconds = 0, cpu = 0;
                                        for (int r = 0; r < rounds; ++r) {
                                            double g = 0;
                                            cpu += CpuSeconds([&] { return game.ClimbTower() + game.DungeonChain(); }, g);
                                            gameSeconds += g;
                                        }
                                        return cpu > 0 ? gameSeconds / cpu : 0;
                                    }}};

}  // namespace
