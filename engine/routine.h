#pragma once
// Timed routines: C++20 coroutines resumed between frames.
//
//   eng::Routine Loading() {
//       Step0();
//       co_await eng::Wait(0.1f);                      // resumes on a later frame, >= 0.1 s on
//       co_await eng::WaitUntil([&] { return req.Done(); });   // a request's answer
//       ...
//   }
//   app.Routines().Start(Loading());   // runs up to the first co_await inside this call
//
// A state machine can run as a routine too: Start(Steps(fn)) calls fn at once and again after
// each wait it returns, until it returns Done().
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace eng {

class Routines;

class Routine {
public:
    struct promise_type {
        double resumeAt = 0;
        std::function<bool()> until;
        std::exception_ptr error;
        Routines* owner = nullptr;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// co_await Wait(s): resume on the first frame at which at least s seconds of game time passed.
struct Wait {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// co_await WaitUntil(f): resume on the first frame at which f() holds (checked between frames).
struct WaitUntil {
    std::function<bool()> done;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// What a state-machine step asks for next.
struct Step {
    enum Kind { kDone, kSeconds, kUntil } kind = kDone;
    float seconds = 0;
    std::function<bool()> until;
};
inline Step Done() { return {}; }
inline Step WaitSeconds(float s) { return {Step::kSeconds, s, {}}; }
inline Step WaitFor(std::function<bool()> f) { return {Step::kUntil, 0, std::move(f)}; }
Routine Steps(std::function<Step()> step);

// The runner of the current scene's routines.
class Routines {
public:
    ~Routines();
    // Runs the routine's first step at once, inside this call; later steps resume between frames.
    void Start(Routine r);
    // Resumes every routine whose wait is over (at game time `now`), in start order.
    void Resume(double now);
    // Ends every routine (safe from inside a routine: the running ones end when they yield).
    void StopAll();
    int Count() const;
    void SetTime(double now) { now_ = now; }
    double Time() const { return now_; }

private:
    struct Entry {
        Routine::Handle h;
        bool running = false;
        bool stopped = false;
    };
    void RunStep(const std::shared_ptr<Entry>& e);
    void Sweep();
    std::vector<std::shared_ptr<Entry>> entries_;
    double now_ = 0;
    int depth_ = 0;
};

}  // namespace eng
