#pragma once
// Whole-file reads and atomic whole-file writes: a reader sees the old bytes or the new ones,
// never a mix, even when the process dies half-way.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <stdexcept>
#include <vector>

namespace eng {

class FileError : public std::runtime_error {
public:
    // code: the errno of the step that failed (0 when none applies).
    explicit FileError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

bool FileExists(const std::filesystem::path& file);

// Every byte of a regular file; empty when it is missing or cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file);

// Writes to a temporary file beside the target (file + ".tmp"), flushes it to the disk and
// renames it over the target. Throws FileError when any step fails; the old file then stays.
void WriteFileAtomic(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// Writes the file in place and flushes it to the disk (no rename): for a staging file whose
// content is checked before use. Throws FileError when any step fails.
void WriteFileDurable(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// Renames from over to (same folder); throws FileError on failure.
void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file when present; false when it could not be removed.
bool RemoveFileIfPresent(const std::filesystem::path& file);

}  // namespace eng
