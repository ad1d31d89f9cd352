#pragma once
// A game loaded on a fresh temporary folder (removed at the end) for benchmarks that need the
// whole game: start-up and the loading sequence run to the town, quietly, on a fixed seed.
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/app.h"
#include "game/data/g.h"
#include "game/save/fatal_stop.h"
#include "game/shell/game_controller.h"
#include "game_start.h"

namespace bench {

struct LoadedGame {
    std::filesystem::path dir;
    std::unique_ptr<eng::App> app;

    explicit LoadedGame(uint64_t seed = 3) {
        dir = FreshFolder("game");
        app = StartGame(dir, {.seed = seed});
        while (app->Running() && G::loadProgress < 100) app->Frame();
        app->Frame();
    }
    ~LoadedGame() {
        app.reset();
        ResetFatalStop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    GameController& C() { return *static_cast<GameController*>(app->GetController()); }
};

}  // namespace bench
