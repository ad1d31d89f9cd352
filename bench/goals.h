#pragma once
// The speed goals th_bench checks, and the paired timing they are measured with.
//
// A ratio goal times its target and its floor back to back in every round, alternating which
// runs first, and reports the median of the rounds' ratios: a machine that is busy for a while
// slows both sides of a round alike. Each goal builds its own state when it runs.
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Goal {
    std::string name;
    std::string unit;        // what the value counts, e.g. "x the durable write floor"
    double limit = 0;
    bool atLeast = false;    // the value must reach the limit (else stay at or under it)
    // Measures with `rounds` paired rounds (a small number in smoke mode) and returns the value.
    std::function<double(int rounds)> measure;
    bool judged = true;      // false: a figure printed beside the goals, with no limit
};

// Goals register themselves at start-up: static bench::GoalRegistration r{{...}};
struct GoalRegistration {
    explicit GoalRegistration(Goal g);
};
// A figure printed among the goals in registration order, never judged.
struct FigureRegistration {
    FigureRegistration(std::string name, std::string unit, std::function<double(int rounds)> measure);
};
const std::vector<Goal>& Goals();

// CPU seconds this process (every thread) has used.
double ProcessCpuSeconds();
// Seconds one call of f takes.
double TimeOnce(const std::function<void()>& f);
// Median over `rounds` rounds of (target seconds / floor seconds), target first in even rounds.
// `untimed` runs after each target, outside the timing (e.g. to tear down what it built).
double PairedRatio(int rounds, const std::function<void()>& target, const std::function<void()>& floor,
                   const std::function<void()>& untimed = {});
double Median(std::vector<double> values);
// The value at fraction q (0..1) of the sorted values.
double Quantile(std::vector<double> values, double q);

}  // namespace bench
