/*
 * Turns a command line into what an app needs to start, in a fixed order. The flags object is
 * bound to the parser first, filled by the parse, and only then read to choose a set-up and build
 * the options. The parser writes straight into that object, so it must stay alive and in place
 * until the parse is over. Parse errors and start-up failures become exit statuses, or false with
 * a message.
 */
#include "apps/common/launch.h"

#include <iostream>

#include "engine/scene.h"
#include "game/shell/game_app.h"

void AddLaunchFlags(CLI::App& cli, LaunchFlags& flags, const std::string& dataDirHelp) {
    cli.add_option("--data-dir", flags.dataDir, dataDirHelp);
    cli.add_option("--cache-dir", flags.cacheDir, "cache folder");
    cli.add_option("--assets-dir", flags.assetsDir, "the shipped assets (default: assets beside the binary)");
    flags.seedOption = cli.add_option("--seed", flags.seed, "random seed");
    cli.add_flag("--demo", flags.demo, "run the engine's small demo scene instead of the game");
    cli.add_option("--language", flags.language, "the device language on a first run");
}

std::optional<int> ParseFlags(CLI::App& cli, int argc, char** argv) {
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CLI11 derives the help request from ParseError, so it has to be caught first or --help
        // would return 2.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        cli.exit(e);
        return 2;
    }
    return std::nullopt;
}

demo::Setup ChooseSetup(const LaunchFlags& flags) {
    return flags.demo ? demo::DemoSetup() : demo::Setup{"Main", GameControllerFactory(), PrepareGameApp};
}

eng::AppOptions MakeAppOptions(const LaunchFlags& flags, const demo::Setup& setup) {
    eng::AppOptions options;
    options.folders = flags.dataDir.empty() ? eng::Folders::Default() : eng::Folders::Under(flags.dataDir);
    if (!flags.cacheDir.empty()) options.folders.cache = flags.cacheDir;
    if (!flags.assetsDir.empty()) options.folders.assets = flags.assetsDir;
    options.sceneName = setup.sceneName;
    // The option's count decides, not the value, so an explicit --seed 0 is passed on while an
    // absent flag leaves the seed as the options had it.
    if (flags.seedOption && flags.seedOption->count() > 0) options.seed = flags.seed;
    options.deviceLanguage = flags.language;
    return options;
}

bool StartOrTell(const std::function<eng::App&()>& start) {
    try {
        if (eng::App& app = start(); app.StartFailed()) {
            std::cerr << "cannot start: " << app.StopMessage() << "\n";
            return false;
        }
    } catch (const eng::SceneError& e) {
        std::cerr << "scene data error: " << e.what() << "\n";
        return false;
    } catch (const std::exception& e) {
        std::cerr << "cannot start: " << e.what() << "\n";
        return false;
    }
    return true;
}
