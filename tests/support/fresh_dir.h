#pragma once
// A new empty folder under the system's temporary folder: `prefix` and a random number.
#include <filesystem>
#include <random>
#include <string>

namespace gametest {

inline std::filesystem::path FreshDir(const std::string& prefix) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace gametest
