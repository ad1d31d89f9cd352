// One kill's rewards with the bag near its limit, and sorting a full bag, on the loaded game.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/fatal_stop.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"
#include "loaded_game.h"

namespace {

struct LoadedGame : bench::LoadedGame {
    // Equipment up to `rows` records, plus a few prop stacks.
    void FillBag(int rows) {
        for (int id : {29, 39, 36, 37, 31, 52}) C().PacketAddItem(C().CreateItem(id, 5, 0, "n"));
        const std::vector<int> kinds{231, 237, 422, 101, 171, 236, 201, 285};
        int n = 0;
        for (const auto& [id, item] : G::Items) n += G::ItemInfos.at(item->mItemId).type != "p";
        for (int k = 0; n < rows; ++k, ++n)
            C().PacketAddItem(C().CreateItem(kinds[k % kinds.size()], 1, 0, "n"));
        app->Frame();
    }
};

void BM_FightWinOneNearFullBag(benchmark::State& state) {
    LoadedGame game;
    G::fightType = FIGHT_TYPE::Adventure;
    G::difficulty = DIFFICULTY::Hard;
    game.FillBag(295);
    const Enemy enemy(1, "HuaXiong");
    for (auto _ : state) {
        game.C().FightWinOne(enemy, false);
        state.PauseTiming();
        // Back to 295 rows so that every kill meets the same bag.
        std::vector<int> extra;
        int n = 0;
        for (const auto& [id, item] : G::Items)
            if (G::ItemInfos.at(item->mItemId).type != "p" && ++n > 295) extra.push_back(id);
        for (int id : extra) game.C().PacketReduceItem(G::Items.at(id)->mItemId, 1, id);
        G::P->S.mLevel = 1;
        G::P->S.mExp = 0;
        G::P->S.mMaxExp = 10;
        game.app->Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FightWinOneNearFullBag)->Unit(benchmark::kMicrosecond);

void BM_SortPacketFullBag(benchmark::State& state) {
    LoadedGame game;
    game.FillBag(300);
    for (auto _ : state) {
        game.C().SortPacket();
        state.PauseTiming();
        game.app->Frame();  // the old rows go at the end of the frame
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(G::Items.size());
}
BENCHMARK(BM_SortPacketFullBag)->Unit(benchmark::kMillisecond);

}  // namespace
