// th_bench: the benchmarks' own figures, then every goal with its value and whether it holds
// (and the figures printed among them, which have no limit).
//   th_bench                 benchmarks, then the goals
//   th_bench --goals         the goals only
//   th_bench --smoke         every goal once in a couple of rounds (CI: it runs, nothing is judged)
//   th_bench --goal=TEXT     only the goals whose name holds TEXT (implies --goals)
// Other flags go to the benchmark library (e.g. --benchmark_filter=Save); a filter alone runs no goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/log.h"
#include "goals.h"

namespace {

constexpr int kRounds = 21;
constexpr int kSmokeRounds = 2;

int RunGoals(bool smoke, const std::string& only) {
    std::printf("\n%-34s %12s %10s  %s\n", "goal", "value", "limit", smoke ? "(smoke: not judged)" : "holds");
    int missed = 0;
    size_t run = 0;
    for (const auto& g : bench::Goals()) {
        if (g.name.find(only) == std::string::npos) continue;
        const double v = g.measure(smoke ? kSmokeRounds : kRounds);
        if (std::isnan(v)) {  // a goal that cannot be measured here (it said why)
            std::printf("%-34s %12s %10.3f  %s  %s\n", g.name.c_str(), "-", g.limit, "SKIPPED", g.unit.c_str());
            std::fflush(stdout);
            continue;
        }
        if (!g.judged) {
            std::printf("%-34s %12.3f %10s  %s  %s\n", g.name.c_str(), v, "", smoke ? "-" : "figure", g.unit.c_str());
            std::fflush(stdout);
            continue;
        }
        ++run;
        const bool holds = std::isfinite(v) && (g.atLeast ? v >= g.limit : v <= g.limit);
        if (!holds) ++missed;
        std::printf("%-34s %12.3f %10.3f  %s  %s\n", g.name.c_str(), v, g.limit,
                    smoke ? "-" : (holds ? "HOLDS" : "MISSED"), g.unit.c_str());
        std::fflush(stdout);
    }
    if (!smoke) std::printf("%d of %zu goals missed\n", missed, run);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    eng::SetLogQuiet(true);
    bool smoke = false, goalsOnly = false, filtered = false;
    std::string only;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        else if (std::strcmp(argv[i], "--goals") == 0) goalsOnly = true;
        else if (std::strncmp(argv[i], "--goal=", 7) == 0) {
            goalsOnly = true;
            only = argv[i] + 7;
        }
        else {
            filtered = filtered || std::strncmp(argv[i], "--benchmark_filter=", 19) == 0;
            rest.push_back(argv[i]);
        }
    }
    if (smoke || goalsOnly) return RunGoals(smoke, only);
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return filtered ? 0 : RunGoals(false, only);
}
