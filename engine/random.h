#pragma once
// The one random source. Seeded from a setting; tests fix the seed and may force values.
#include <cstdint>
#include <deque>
#include <random>

namespace eng {

class Random {
public:
    static Random& Instance();

    void Seed(uint64_t seed);
    // Uniform in [0, 1], both ends possible.
    float Value01();
    // lo <= x < hiExclusive; lo when the range is empty.
    int Range(int lo, int hiExclusive);

    // Forced values are handed out first, in order, by whichever draw comes next:
    // a forced float answers Value01, a forced int answers Range (clamped into its range).
    void ForceValue(float v) { forced_.push_back({false, v, 0}); }
    void ForceRange(int v) { forced_.push_back({true, 0.0f, v}); }
    void ClearForced() { forced_.clear(); }
    bool HasForced() const { return !forced_.empty(); }

private:
    struct Forced {
        bool isInt;
        float f;
        int i;
    };
    std::mt19937_64 engine_{20261226};
    std::deque<Forced> forced_;
};

}  // namespace eng
