/*
 * Collects the goals and figures that static objects register, and supplies the clocks and
 * statistics their measure functions use. PairedRatio times both sides with TimeOnce and hands the
 * ratios to Median, which is Quantile at 0.5. With no samples the result is NaN.
 */
#include "goals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace bench {

namespace {
std::vector<Goal>& Registry() {
    // Built on the first call, so static registrations in other source files find it ready
    // whatever order they are initialised in.
    static std::vector<Goal> goals;
    return goals;
}
}  // namespace

GoalRegistration::GoalRegistration(Goal g) { Registry().push_back(std::move(g)); }
FigureRegistration::FigureRegistration(std::string name, std::string unit, std::function<double(int)> measure) {
    Registry().push_back({std::move(name), std::move(unit), 0, false, std::move(measure), false});
}
const std::vector<Goal>& Goals() { return Registry(); }

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double TimeOnce(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double PairedRatio(int rounds, const std::function<void()>& target, const std::function<void()>& floor,
                   const std::function<void()>& untimed) {
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double t = 0, f = 0;
        if (r % 2 == 0) {
            t = TimeOnce(target);
            if (untimed) untimed();
            f = TimeOnce(floor);
        } else {
            f = TimeOnce(floor);
            t = TimeOnce(target);
            if (untimed) untimed();
        }
        // A floor time that reads 0 would divide by zero, so its round is dropped.
        if (f > 0) ratios.push_back(t / f);
    }
    return Median(std::move(ratios));
}

double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    // Interpolates between neighbours: for 1, 2, 4, 10 and q = 0.5, at is 1.5, giving 2 + (4 - 2)
    // * 0.5 = 3.
    const double at = q * static_cast<double>(values.size() - 1);
    const auto lo = static_cast<size_t>(std::floor(at));
    const auto hi = static_cast<size_t>(std::ceil(at));
    return values[lo] + (values[hi] - values[lo]) * (at - static_cast<double>(lo));
}

double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

}  // namespace bench
