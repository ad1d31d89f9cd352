/*
 * Starts the game quietly on a given data folder and steps it through loading, StartGame first and
 * RunLoading after it.
 */
#include "game_start.h"

#include <string>

#include "engine/log.h"
#include "game/data/g.h"
#include "game/shell/game_app.h"
#include "tests/support/fresh_dir.h"

namespace bench {

std::filesystem::path FreshFolder(const char* what) { return gametest::FreshDir(std::string("th-bench-") + what + "-"); }

std::unique_ptr<eng::App> StartGame(const std::filesystem::path& dataDir, GameStartOptions options) {
    eng::SetLogQuiet(true);
    eng::AppOptions o;
    o.folders = eng::Folders::Under(dataDir);
    // Must come after the assignment above, which replaces the whole set of folders.
    o.folders.assets = TH_BIN_DIR "/assets";
    o.logToFile = false;
    o.seed = options.seed;
    o.deviceLanguage = "en";
    o.drainChanges = options.drainChanges;
    auto app = std::make_unique<eng::App>(o, GameControllerFactory());
    PrepareGameApp(*app);
    app->Start();
    return app;
}

// Also ends when the app stops running, so progress may still be below 100 on return.
void RunLoading(eng::App& app) {
    while (app.Running() && G::loadProgress < 100) app.Frame(1.0f);
}

}  // namespace bench
