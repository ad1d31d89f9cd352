// th_bench: the benchmarks' own figures, then every goal with its value and whether it holds
// (and the figures printed among them, which have no limit).
//   th_bench                 benchmarks, then the goals
//   th_bench --goals         the goals only
//   th_bench --smoke         every goal once in a couple of rounds (CI: it runs, nothing is judged)
//   th_bench --goal=TEXT     only the goals whose name holds TEXT (implies --goals)
// Other flags go to the benchmark library (e.g. --benchmark_filter=Save); a filter alone runs no goal.
#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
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
    CLI::App cli{"th_bench: the speed goals and the benchmarks' own figures"};
    bool smoke = false, goalsOnly = false;
    std::string only;
    cli.add_flag("--smoke", smoke, "every goal once in a couple of rounds, nothing judged");
    cli.add_flag("--goals", goalsOnly, "the goals only");
    auto* goal = cli.add_option("--goal", only, "only the goals whose name holds this text (implies --goals)");
    cli.footer("Other flags go to the benchmark library, e.g. --benchmark_filter=Save (a filter alone runs no goal).");
    cli.allow_extras();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (smoke || goalsOnly || goal->count() > 0) return RunGoals(smoke, only);
    std::vector<std::string> extras = cli.remaining();
    std::vector<char*> rest{argv[0]};
    bool filtered = false;
    for (std::string& a : extras) {
        filtered = filtered || a.starts_with("--benchmark_filter=");
        rest.push_back(a.data());
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return filtered ? 0 : RunGoals(false, only);
}
