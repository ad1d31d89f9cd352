/*
 * Sends each line to the terminal, an optional file and the live captures, which keep their own
 * copies. The switches, the file and the capture list sit in one shared state used without a lock,
 * so calls from several threads must not overlap.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace {
struct LogState {
    bool enabled = true;
    bool quiet = false;
    std::ofstream file;
    std::vector<LogCapture*> captures;
};
LogState& State() {
    static LogState s;
    return s;
}
void ToTerminal(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}
void ToFile(LogState& s, std::string_view line) {
    if (s.file.is_open()) {
        s.file << line << '\n';
        s.file.flush();
    }
}
}  // namespace

void Log(std::string_view line) {
    LogState& s = State();
    if (!s.enabled) return;
    if (!s.quiet) ToTerminal(line);
    ToFile(s, line);
    for (LogCapture* c : s.captures) c->lines_.emplace_back(line);
}

// Reaches the terminal even when logging is off or quiet; the file and the captures still obey the
// enabled switch.
void LogProblem(std::string_view line) {
    LogState& s = State();
    ToTerminal(line);
    if (!s.enabled) return;
    ToFile(s, line);
    for (LogCapture* c : s.captures) c->lines_.emplace_back(line);
}

void LogLimiter::Log(std::string_view line) {
    const auto now = std::chrono::steady_clock::now();
    // A window starts with its first line. With a burst_ of 3, five quick lines give three logged
    // and two counted, and the count is reported only when a line arrives after the window has
    // passed.
    if (inWindow_ == 0 || now - windowStart_ >= window_) {
        if (heldBack_ > 0) eng::Log("(" + std::to_string(heldBack_) + " more such lines not logged)");
        windowStart_ = now;
        inWindow_ = 0;
        heldBack_ = 0;
    }
    if (inWindow_ < burst_) {
        ++inWindow_;
        eng::Log(line);
    } else {
        ++heldBack_;
    }
}

void SetLogFile(const std::filesystem::path& file) {
    LogState& s = State();
    if (s.file.is_open()) s.file.close();
    if (file.empty()) return;
    // The log may name the player's folders: created for the user alone, like the saves.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The mode given to open applies only to a new file, so fchmod is what narrows an existing
    // one.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    s.file.open(file, std::ios::app);
}

void SetLogEnabled(bool enabled) { State().enabled = enabled; }
void SetLogQuiet(bool quiet) { State().quiet = quiet; }

LogCapture::LogCapture() { State().captures.push_back(this); }
// Log writes through the stored pointer, so it must leave the list before the object is gone.
LogCapture::~LogCapture() {
    auto& c = State().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}
bool LogCapture::Contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace eng
