#include "server/storage.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace server {

void PauseBeforeRetry(int attempt) {
    // Up to 0.5, 1, 2, 4 ... ms (at most 20 ms), random so that the racers part.
    thread_local std::minstd_rand random(std::random_device{}());
    const int ceilingUs = std::min(250 << std::min(attempt - 1, 8), 20000);
    std::uniform_int_distribution<int> pick(ceilingUs / 4, ceilingUs);
    std::this_thread::sleep_for(std::chrono::microseconds(pick(random)));
}

}  // namespace server
