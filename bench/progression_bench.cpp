// The cost of achievements, missions and hero loyalty on the loaded game: one kill with every
// achievement, mission kind and loyalty check live, against the same kill with none of them
// left to do; and the loading's check of every achievement type against LoadJsons.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

#include "engine/random.h"
#include "game/data/constants.h"
#include "game/data/data_tables.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "goals.h"
#include "loaded_game.h"

namespace {

struct Veteran : bench::LoadedGame {
    const Enemy enemy{10, "MiFang"};

    Veteran() : bench::LoadedGame(5) {
        G::fightType = FIGHT_TYPE::Adventure;
        G::difficulty = DIFFICULTY::Hard;
        G::P->S.mLevel = 40;
    }

    // Every achievement open, one open mission of each kind with its row (the Adventure one
    // for this enemy), and the enemy's loyalty below its cap: every check of a kill has work.
    void Live() {
        std::fill(G::Ahs.begin(), G::Ahs.end(), 0);
        if (live.empty()) {
            G::Missions.clear();
            C().CreateMission(MISSION_TYPE::Prop, 29, 1000000, "n", 0);
            C().CreateMission(MISSION_TYPE::Adventure, 0, 1000000, enemy.index, enemy.levelOrItemId);
            C().CreateMission(MISSION_TYPE::Dungeon, 5, 1000000, "n", 0);
            C().CreateMission(MISSION_TYPE::Hide, 0, 1000000, C().redHeroIndexs[2], 10);
            C().CreateMission(MISSION_TYPE::Mount, 205, 1000000, "n", 0);
            live = G::Missions;
        }
        G::Missions = live;
        G::D->SetHeroPoint(enemy.index, 0);
    }
    // The kill as it was before these features: nothing open to reach and one mission that
    // no kill matches (so that no batch is drawn).
    void Idle() {
        std::fill(G::Ahs.begin(), G::Ahs.end(), 2);
        if (idle.empty()) idle.emplace(1, std::make_shared<Mission>());
        G::Missions = idle;
    }
    std::map<int, std::shared_ptr<Mission>> live, idle;
    void Kill() {
        G::P->S.mExp = 0;
        C().FightWinOne(enemy, false);
        app->Frame();
    }
};

void BM_KillEveryCheckLive(benchmark::State& state) {
    Veteran v;
    for (auto _ : state) {
        state.PauseTiming();
        v.Live();
        state.ResumeTiming();
        v.Kill();
    }
}
BENCHMARK(BM_KillEveryCheckLive)->Unit(benchmark::kMicrosecond);

void BM_KillNothingLeft(benchmark::State& state) {
    Veteran v;
    for (auto _ : state) {
        state.PauseTiming();
        v.Idle();
        state.ResumeTiming();
        v.Kill();
    }
}
BENCHMARK(BM_KillNothingLeft)->Unit(benchmark::kMicrosecond);

void BM_CheckAhEveryType(benchmark::State& state) {
    Veteran v;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(G::Ahs.begin(), G::Ahs.end(), 0);
        state.ResumeTiming();
        for (int t = AH_TYPE::mLevel; t <= AH_TYPE::mDefUpCount; ++t) v.C().CheckAh(t);
    }
}
BENCHMARK(BM_CheckAhEveryType)->Unit(benchmark::kMicrosecond);

// Rounds of several kills each, so that one kill's random drops do not decide a round.
bench::GoalRegistration killGoal{{"kill with every check live / none", "x (median of paired rounds)", 1.5, false,
                                  [](int rounds) {
                                      Veteran v;
                                      constexpr int kKills = 20;
                                      return bench::PairedRatio(
                                          rounds,
                                          [&] {
                                              for (int k = 0; k < kKills; ++k) {
                                                  v.Live();
                                                  v.Kill();
                                              }
                                          },
                                          [&] {
                                              for (int k = 0; k < kKills; ++k) {
                                                  v.Idle();
                                                  v.Kill();
                                              }
                                          });
                                  }}};

bench::GoalRegistration checkAhGoal{{"CheckAh of every type / LoadJsons", "x (median of paired rounds)", 0.1, false,
                                     [](int rounds) {
                                         Veteran v;
                                         // A check takes about a tenth of a millisecond: many
                                         // rounds, so that the median does not follow the noise.
                                         return bench::PairedRatio(
                                             rounds * 10,
                                             [&] {
                                                 std::fill(G::Ahs.begin(), G::Ahs.end(), 0);
                                                 for (int t = AH_TYPE::mLevel; t <= AH_TYPE::mDefUpCount; ++t)
                                                     v.C().CheckAh(t);
                                             },
                                             [] { LoadJsons(); });
                                     }}};

}  // namespace
