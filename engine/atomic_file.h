#pragma once
// Whole-file reads and atomic whole-file writes: a reader sees the old bytes or the new ones,
// never a mix, even when the process dies half-way.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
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

// Writes to a temporary file beside the target (file + ".tmp"), flushes it to the disk, renames
// it over the target and flushes the folder, so the rename survives a power cut too. Throws
// FileError when any step fails; when it fails before the rename the old file stays.
void WriteFileAtomic(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// Writes the file in place and flushes it to the disk (no rename): for a staging file whose
// content is checked before use. Throws FileError when any step fails.
void WriteFileDurable(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// Writes each file in place and flushes the files and the folder that holds them to the disk,
// the flushes at once: when it returns, every file's bytes and every name in the folder are
// durable. The watcher is told "sync" of each file in the given order, then "sync-folder",
// before any of them starts. Throws FileError for the first step that failed (the files in
// order, then the folder) once every flush has ended; the files are then removed.
struct FileBytes {
    std::filesystem::path file;
    std::span<const uint8_t> bytes;
};
void WriteFilesDurable(std::span<const FileBytes> files, const std::filesystem::path& folder);

// Renames from over to (same folder); throws FileError on failure. The rename is durable only
// after SyncFolder.
void RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries (names made, renamed or removed in it) to the disk; FileError when
// the disk refuses.
void SyncFolder(const std::filesystem::path& folder);

// Tests: sees every durable step as it is taken ("sync" of a file, "rename" to a file,
// "sync-folder"); an empty function stops watching.
using FileStepWatcher = std::function<void(std::string_view step, const std::filesystem::path& path)>;
void WatchFileSteps(FileStepWatcher watcher);

// Removes a file when present; false when it could not be removed.
bool RemoveFileIfPresent(const std::filesystem::path& file);

}  // namespace eng
