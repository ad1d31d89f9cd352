/*
 * Works out the app's folders from environment variables, with fallbacks under the home folder and
 * beside the executable. Computing paths creates nothing; Create() makes the two writable folders.
 */
#include "engine/folders.h"

#include <cstdlib>
#include <system_error>

namespace eng {

namespace {
std::filesystem::path Xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    // A relative value is ignored like an unset one, since it would depend on the working
    // directory.
    if (v && *v && std::filesystem::path(v).is_absolute()) return std::filesystem::path(v) / "tavrinhollow";
    const char* home = std::getenv("HOME");
    // Without HOME the base is the temporary folder, giving for example /tmp/.cache/tavrinhollow.
    std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    return base / fallback / "tavrinhollow";
}
}  // namespace

std::filesystem::path Folders::BinaryDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path();
    return exe.parent_path();
}

Folders Folders::Default() {
    Folders f;
    f.data = Xdg("XDG_DATA_HOME", ".local/share");
    f.cache = Xdg("XDG_CACHE_HOME", ".cache");
    const char* assets = std::getenv("TH_ASSETS_DIR");
    f.assets = assets && *assets ? std::filesystem::path(assets) : BinaryDir() / "assets";
    return f;
}

Folders Folders::Under(const std::filesystem::path& dir) {
    // Starts from the defaults so that assets keeps its usual place.
    Folders f = Default();
    f.data = dir;
    f.cache = dir / "cache";
    return f;
}

void Folders::Create() const {
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(cache);
}

}  // namespace eng
