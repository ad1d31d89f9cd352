/*
 * Runs coroutines one step at a time. A routine's co_await stores in its promise what it waits
 * for, a time or a condition, and Resume later tests that and runs the next step through RunStep.
 * Routines owns each coroutine handle from Start until the routine ends or is stopped.
 */
#include "engine/routine.h"

#include <algorithm>

namespace eng {

void Wait::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.until = nullptr;
    // The wait counts from the runner's current game time: Wait(0.5) at time 2.0 is due at 2.5.
    p.resumeAt = (p.owner ? p.owner->Time() : 0.0) + static_cast<double>(seconds);
    p.frame = p.owner ? p.owner->FrameIndex() : 0;
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    auto& p = h.promise();
    p.until = std::move(done);
    // An empty function would read as "no condition" in Resume, which would then test the old
    // resumeAt, so it becomes one that holds at once.
    if (!p.until) p.until = [] { return true; };
    p.frame = p.owner ? p.owner->FrameIndex() : 0;
}

Routine Steps(std::function<Step()> step) {
    for (;;) {
        Step s = step();
        if (s.kind == Step::kDone) co_return;
        if (s.kind == Step::kSeconds) co_await Wait{s.seconds};
        else co_await WaitUntil{std::move(s.until)};
    }
}

Routines::~Routines() {
    for (auto& e : entries_)
        if (e->h) e->h.destroy();
}

void Routines::Start(Routine r) {
    auto e = std::make_shared<Entry>();
    e->h = r.Release();
    if (!e->h) return;
    e->h.promise().owner = this;
    entries_.push_back(e);
    RunStep(e);
}

void Routines::RunStep(const std::shared_ptr<Entry>& e) {
    e->running = true;
    ++depth_;
    e->h.resume();
    --depth_;
    e->running = false;
    if (e->h.done() || e->stopped) {
        // The exception lives in the promise, which destroy() frees, so it is copied out first.
        std::exception_ptr err = e->h.promise().error;
        e->h.destroy();
        e->h = nullptr;
        if (depth_ == 0) Sweep();
        if (err && !e->stopped) std::rethrow_exception(err);
    }
}

void Routines::Resume(double now) {
    now_ = now;
    // Routines started during this walk are appended past n and are left for a later call.
    size_t n = entries_.size();
    ++depth_;  // keeps the list in place while it is walked
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        std::shared_ptr<Entry> e = entries_[i];
        if (!e->h || e->stopped || e->running) continue;
        auto& p = e->h.promise();
        if (p.frame >= frame_) continue;  // waits always end on a later frame
        bool ready = p.until ? p.until() : now_ + 1e-6 >= p.resumeAt;
        if (!ready) continue;
        p.until = nullptr;
        try {
            RunStep(e);
        } catch (...) {
            --depth_;
            throw;
        }
    }
    --depth_;
    if (depth_ == 0) Sweep();
}

void Routines::StopAll() {
    for (auto& e : entries_) {
        e->stopped = true;
        // A running coroutine must not be destroyed from inside itself; it is only marked here,
        // and RunStep destroys it when it yields.
        if (!e->running && e->h) {
            e->h.destroy();
            e->h = nullptr;
        }
    }
    if (depth_ == 0) entries_.clear();
}

int Routines::Count() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const auto& e) { return e->h && !e->stopped; }));
}

void Routines::Sweep() {
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !e->h; });
}

}  // namespace eng
