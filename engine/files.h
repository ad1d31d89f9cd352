#pragma once
// Small file helpers shared by the engine and the game.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Replaces the file's content atomically: a temporary file beside it, written, flushed to disk,
// then renamed over the target. Throws std::runtime_error naming the file on failure.
void WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& file);

}  // namespace eng
