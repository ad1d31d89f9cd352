#pragma once
// The real game started the way the executables start it, on a data folder of its own, for the
// benchmarks that play it. Leaves timing to the caller.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/app.h"

namespace bench {

struct GameStartOptions {
    uint64_t seed = 1;
    bool drainChanges = false;  // each frame's page message built and dropped, as a page takes it
};

// A fresh folder under the system's temporary folder; `what` names it.
std::filesystem::path FreshFolder(const char* what);
// Start-up only (the loading routine's first step has run).
std::unique_ptr<eng::App> StartGame(const std::filesystem::path& dataDir, GameStartOptions o = {});
// Every remaining loading step, each in one frame long enough for its wait.
void RunLoading(eng::App& app);

}  // namespace bench
