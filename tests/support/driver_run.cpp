/*
 * Passes a script to the driver through a temporary file and runs the command in a shell;
 * RunDriver only adds the file's creation and removal around RunDriverWith.
 */
#include "tests/support/driver_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace gametest {

DriverRun RunDriver(const std::string& script, const std::string& flags) {
    std::random_device rd;
    auto file = std::filesystem::temp_directory_path() / ("th-driver-" + std::to_string(rd()) + ".txt");
    // The unnamed stream is destroyed when this statement ends, which flushes and closes the file
    // before the driver reads it.
    std::ofstream(file) << script;
    DriverRun r = RunDriverWith(flags + " --script " + file.string());
    std::filesystem::remove(file);
    return r;
}

DriverRun RunDriverWith(const std::string& args) {
    std::string cmd = std::string(TH_BIN_DIR) + "/tavrinhollow-headless " + args + " 2>&1";
    DriverRun r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = p ? pclose(p) : -1;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace gametest
