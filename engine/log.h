#pragma once
// Engine log lines: plain diagnostics, never shown to the player.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Writes one line to standard error (unless quiet) and to the log file when one is open.
void Log(std::string_view line);

// A problem the person at the terminal should see (a save that failed, say): logged as Log does,
// and written to standard error even when the log is quiet or switched off.
void LogProblem(std::string_view line);

// Opens (appends to) the log file, readable by the user alone; an empty path closes it.
void SetLogFile(const std::filesystem::path& file);
// Turns the whole log on or off (the engine's logging switch).
void SetLogEnabled(bool enabled);
// Keeps lines off standard error (tests); the file and captures still receive them.
void SetLogQuiet(bool quiet);

// Logs at most `burst` lines per `window` (lines that outside input can cause, without limit);
// when a later window opens, one line says how many were held back.
class LogLimiter {
public:
    LogLimiter(int burst, std::chrono::steady_clock::duration window) : burst_(burst), window_(window) {}
    void Log(std::string_view line);

private:
    int burst_;
    std::chrono::steady_clock::duration window_;
    std::chrono::steady_clock::time_point windowStart_{};
    int inWindow_ = 0;
    long heldBack_ = 0;
};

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
    friend void LogProblem(std::string_view line);
};

}  // namespace eng
