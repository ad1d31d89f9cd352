#pragma once
// Runs the headless driver binary on a script and collects its output and exit status.
#include <string>

namespace gametest {

struct DriverRun {
    int status = -1;
    std::string out;  // standard output and standard error together
};

// flags are put before --script, e.g. "--demo --seed 7".
DriverRun RunDriver(const std::string& script, const std::string& flags);
// The driver with these arguments alone (the caller names the script, if any).
DriverRun RunDriverWith(const std::string& args);

}  // namespace gametest
