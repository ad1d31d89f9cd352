#pragma once
// Password hashing on a fixed number of worker threads with a bounded queue: a flood of password
// requests costs at most `workers` cores and `workers` hashes' memory, and a request that finds
// the queue full is told so at once instead of waiting behind it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace server {

class HashPool {
public:
    HashPool(int workers, int queue);
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Runs work on a worker and waits for it; none, without running it, when `queue` jobs are
    // already waiting. work must not throw.
    std::optional<bool> Run(const std::function<bool()>& work);

private:
    struct Job;
    void Work();

    const size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job*> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
