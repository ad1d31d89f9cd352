#pragma once
// A game loaded on a fresh temporary folder (removed at the end) for benchmarks that need the
// whole game: start-up and the loading sequence run to the town, quietly, on a fixed seed.
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "engine/app.h"
#include "engine/log.h"
#include "game/data/g.h"
#include "game/save/fatal_stop.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"

namespace bench {

struct LoadedGame {
    std::filesystem::path dir;
    std::unique_ptr<eng::App> app;

    explicit LoadedGame(uint64_t seed = 3) {
        eng::SetLogQuiet(true);
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("th-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        eng::AppOptions o;
        o.folders = eng::Folders::Under(dir);
        o.folders.assets = TH_BIN_DIR "/assets";
        o.logToFile = false;
        o.seed = seed;
        o.deviceLanguage = "en";
        app = std::make_unique<eng::App>(o, GameControllerFactory());
        PrepareGameApp(*app);
        app->Start();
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
