#pragma once
// Engine log lines: plain diagnostics, never shown to the player.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Writes one line to standard error (unless quiet) and to the log file when one is open.
void Log(std::string_view line);

// Opens (appends to) the log file; an empty path closes it.
void SetLogFile(const std::filesystem::path& file);
// Turns the whole log on or off (the engine's logging switch).
void SetLogEnabled(bool enabled);
// Keeps lines off standard error (tests); the file and captures still receive them.
void SetLogQuiet(bool quiet);

// Collects every line logged while it lives; tests read what the game logged.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    friend void Log(std::string_view line);
};

}  // namespace eng
