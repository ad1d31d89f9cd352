#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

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
}  // namespace

void Log(std::string_view line) {
    LogState& s = State();
    if (!s.enabled) return;
    if (!s.quiet) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.file.is_open()) {
        s.file << line << '\n';
        s.file.flush();
    }
    for (LogCapture* c : s.captures) c->lines_.emplace_back(line);
}

void SetLogFile(const std::filesystem::path& file) {
    LogState& s = State();
    if (s.file.is_open()) s.file.close();
    if (!file.empty()) s.file.open(file, std::ios::app);
}

void SetLogEnabled(bool enabled) { State().enabled = enabled; }
void SetLogQuiet(bool quiet) { State().quiet = quiet; }

LogCapture::LogCapture() { State().captures.push_back(this); }
LogCapture::~LogCapture() {
    auto& c = State().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}
bool LogCapture::Contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace eng
