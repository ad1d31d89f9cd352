/*
 * Run queues a pointer to a job on its own stack and sleeps until a worker has filled in the
 * result; one mutex guards the queue, the stop flag and the results.
 */
#include "server/hash_pool.h"

namespace server {

struct HashPool::Job {
    const std::function<bool()>& work;
    bool result = false, done = false;
    std::condition_variable finished;
};

HashPool::HashPool(int workers, int queue) : queueLimit_(static_cast<size_t>(queue < 1 ? 1 : queue)) {
    for (int i = 0; i < (workers < 1 ? 1 : workers); ++i) threads_.emplace_back([this] { Work(); });
}

HashPool::~HashPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

std::optional<bool> HashPool::Run(const std::function<bool()>& work) {
    Job job{work, false, false, {}};
    std::unique_lock lock(mutex_);
    // Only waiting jobs count, since a worker removes a job before running it.
    if (jobs_.size() >= queueLimit_) return std::nullopt;
    jobs_.push_back(&job);
    wake_.notify_one();
    job.finished.wait(lock, [&] { return job.done; });
    return job.result;
}

void HashPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // Jobs queued before the stop are still run, so their callers get a result.
        if (jobs_.empty()) return;  // stopping, nothing left
        Job* job = jobs_.front();
        jobs_.pop_front();
        // Unlocked during the work, so other workers and callers can go on.
        lock.unlock();
        const bool result = job->work();
        lock.lock();
        job->result = result;
        job->done = true;
        // Notified under the lock: Run cannot return and destroy the job, with its condition
        // variable, until the lock is released.
        job->finished.notify_one();
    }
}

}  // namespace server
