#pragma once
// Where the app keeps things: persistent data, cache, and the shipped assets.
#include <filesystem>

namespace eng {

struct Folders {
    std::filesystem::path data;    // $XDG_DATA_HOME/tavrinhollow (~/.local/share/tavrinhollow)
    std::filesystem::path cache;   // $XDG_CACHE_HOME/tavrinhollow (~/.cache/tavrinhollow)
    std::filesystem::path assets;  // <bindir>/assets, or $TH_ASSETS_DIR

    // The desktop defaults; any field may be overridden afterwards.
    static Folders Default();
    // All three under one folder: data = dir, cache = dir/cache; assets as Default().
    static Folders Under(const std::filesystem::path& dir);
    // The folder of the running executable.
    static std::filesystem::path BinaryDir();
    // Creates data and cache when missing.
    void Create() const;
};

}  // namespace eng
