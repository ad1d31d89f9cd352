// The role panel's refresh with every slot worn, against the totals it follows (goal: at most
// 2 times UpdateProperty("Player")); and a press on a bag row in a full bag (300 rows): the
// frame's work and the bytes the page is sent for it (the popup's texts and the two rows).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/game_start.h"
#include "bench/goals.h"
#include "engine/app.h"
#include "engine/log.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"

namespace {

namespace fs = std::filesystem;

struct LoadedGame {
    fs::path dir;
    std::unique_ptr<eng::App> app;

    LoadedGame() : dir(bench::FreshFolder("items")), app(bench::StartGame(dir)) {
        bench::RunLoading(*app);
        app->Frame();
        (void)app->TakeMessage();
    }
    ~LoadedGame() {
        app.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    GameController& C() { return *static_cast<GameController*>(app->GetController()); }

    // One red item in each slot, enhanced, starred and enchanted.
    void WearEverySlot() {
        for (const auto& [slot, mainP] : G::T->mainPInfos) {
            int itemId = 0;
            for (const auto& [id, info] : G::ItemInfos)
                if (info.type == slot && (itemId == 0 || info.color == "r")) itemId = id;
            auto it = C().CreateItem(itemId, 1, 4, "b");
            it->mEnhance = 12;
            if (slot != "t") it->mEnchantType = slot, it->mEnchantLevel = 5;
            C().PacketAddItem(it);
            G::P->S.SetInt(mainP.equipField, it->mId);
        }
        C().UpdateProperty(TARGET::Player);
    }
};

// The refresh and the removal of the lines it replaced, which the end of the frame does.
void RefreshRolePanel(LoadedGame& g) {
    g.C().UpdateRolePanel();
    g.app->GetScene().EndFrame();
}

void BM_UpdateRolePanelEverySlotWorn(benchmark::State& state) {
    LoadedGame g;
    g.WearEverySlot();
    for (auto _ : state) RefreshRolePanel(g);
}
BENCHMARK(BM_UpdateRolePanelEverySlotWorn)->Unit(benchmark::kMicrosecond);

bench::GoalRegistration rolePanelGoal{{"UpdateRolePanel / UpdateProperty(\"Player\")", "x (median of paired rounds)",
                                       2.0, false, [](int rounds) {
                                           LoadedGame g;
                                           g.WearEverySlot();
                                           return bench::PairedRatio(
                                               rounds, [&] { RefreshRolePanel(g); },
                                               [&] { g.C().UpdateProperty(TARGET::Player); });
                                       }}};

void BM_OpenPopupInAFullBag(benchmark::State& state) {
    LoadedGame g;
    const int limit = G::COMMON->PacketLimit;
    for (int i = 0; i < limit; ++i) g.C().PacketAddItem(g.C().CreateItem(232 + i % 4, 1, 0, "n"));
    g.C().OpenOnePanel(g.C().packetPanel);
    g.app->Frame();
    (void)g.app->TakeMessage();
    eng::Node* rows = g.C().equipmentScrollView->Find("Viewport/Content");
    std::vector<int> ids;
    for (const auto& row : rows->Children()) ids.push_back(row->Id());
    size_t next = 0;
    double bytes = 0, seconds = 0;
    for (auto _ : state) {
        const int id = ids[next++ % ids.size()];
        const auto t0 = std::chrono::steady_clock::now();
        g.app->FrameWithInput({{"kind", "toggle"}, {"id", id}, {"on", true}});
        auto msg = g.app->TakeMessage();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes += msg ? static_cast<double>(msg->text.size() + 8) : 0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = seconds / n * 1e6;
    state.counters["budget_pct"] = seconds / n * 30.0 * 100.0;
    state.counters["bytes"] = bytes / n;
    state.counters["rows"] = static_cast<double>(rows->ChildCount());
}
BENCHMARK(BM_OpenPopupInAFullBag)->Unit(benchmark::kMicrosecond);

}  // namespace
