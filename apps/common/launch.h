#pragma once
// What both executables share: the flags that choose folders, seed, device language and scene,
// and the app options and set-up they give.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "apps/demo/demo_controller.h"
#include "engine/app.h"

struct LaunchFlags {
    std::string dataDir, cacheDir, assetsDir, language;
    uint64_t seed = 0;
    CLI::Option* seedOption = nullptr;  // given on the command line when it counts one
    bool demo = false;
};

// Adds --data-dir (with its own help text), --cache-dir, --assets-dir, --seed, --demo, --language.
void AddLaunchFlags(CLI::App& cli, LaunchFlags& flags, const std::string& dataDirHelp);
// Parses the command line: nothing on success, else the exit status (0 for --help, 2 for a bad flag).
std::optional<int> ParseFlags(CLI::App& cli, int argc, char** argv);

// The game, or the engine's demo scene with --demo.
demo::Setup ChooseSetup(const LaunchFlags& flags);
// Folders (the desktop defaults when no data folder is given), scene, seed and device language.
eng::AppOptions MakeAppOptions(const LaunchFlags& flags, const demo::Setup& setup);
// Runs `start`, which starts an app and gives it back; false, with why on standard error ("scene
// data error: ..." or "cannot start: ..."), when the app did not start.
bool StartOrTell(const std::function<eng::App&()>& start);
