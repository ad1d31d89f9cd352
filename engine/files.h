#pragma once
// Small file helpers shared by the engine and the game, for callers that hold text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/atomic_file.h"

namespace eng {

// Replaces the file's content atomically (see atomic_file.h); throws FileError naming the file.
void WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& file);

}  // namespace eng
