/*
 * Adapts the byte-based file functions to callers that hold text: bytes pass through unconverted,
 * a missing result stays nullopt and an empty one becomes an empty string.
 */
#include "engine/files.h"

namespace eng {

void WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes) {
    WriteFileAtomic(file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size()));
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace eng
