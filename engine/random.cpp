/*
 * Draws random numbers from one shared generator, unless forced values are queued: a draw then
 * takes the front one and leaves the generator untouched. Seeding also empties that queue.
 */
#include "engine/random.h"

#include <algorithm>

#include "engine/log.h"

namespace eng {

Random& Random::Instance() {
    static Random r;
    return r;
}

void Random::Seed(uint64_t seed) {
    engine_.seed(seed);
    forced_.clear();
}

float Random::Value01() {
    if (!forced_.empty()) {
        Forced f = forced_.front();
        forced_.pop_front();
        if (!f.isInt) return f.f;
        Log("random: a forced integer was consumed by a float draw");
        return static_cast<float>(f.i);
    }
    // 2^24 + 1 equally likely values from 0 to 1 inclusive.
    std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
    // Whole numbers up to 2^24 fit a float exactly, so nothing is rounded: a draw of 2^23 gives
    // 0.5.
    return static_cast<float>(d(engine_)) / static_cast<float>(1u << 24);
}

int Random::Range(int lo, int hiExclusive) {
    if (!forced_.empty()) {
        Forced f = forced_.front();
        forced_.pop_front();
        if (hiExclusive <= lo) return lo;
        // A forced float is taken as a fraction of the range: for Range(10, 20), 0.5 gives 15, and
        // 1.0 gives 20, which the clamp lowers to 19.
        int v = f.isInt ? f.i : lo + static_cast<int>(f.f * static_cast<float>(hiExclusive - lo));
        if (!f.isInt) Log("random: a forced float was consumed by a range draw");
        return std::clamp(v, lo, hiExclusive - 1);
    }
    if (hiExclusive <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hiExclusive - 1);
    return d(engine_);
}

}  // namespace eng
