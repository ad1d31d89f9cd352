/*
 * Runs the game as a series of frames: each advances the game clock, applies the queued inputs,
 * then lets the scene, the controller and the routines work in a fixed order. The stages of a
 * frame run inside Guard, which turns a FatalStop into the end of the run, so the stages after it
 * do nothing. Quit and RequestReload just set flags that the end of the frame acts on. Start has
 * to come first, as it creates the services and the scene. TakeMessage hands the page the whole
 * scene after a rebuild and the changes otherwise.
 */
#include "engine/app.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/log.h"
#include "engine/random.h"

namespace eng {

using nlohmann::json;

namespace {
App* gCurrent = nullptr;

int64_t SystemMicros() {
    namespace ch = std::chrono;
    return ch::duration_cast<ch::microseconds>(ch::system_clock::now().time_since_epoch()).count();
}
}  // namespace

App* App::Current() { return gCurrent; }

App::App(AppOptions options, ControllerFactory factory)
    : options_(std::move(options)), factory_(std::move(factory)), scene_(std::make_unique<Scene>()) {}

App::~App() {
    if (Running()) {
        routines_.StopAll();
        if (controller_) {
            // A FatalStop must not leave a destructor, as that would terminate the process.
            try {
                controller_->OnDestroyed();
            } catch (const FatalStop&) {
            }
        }
    }
    routines_.StopAll();
    // Destroyed by hand while the routines, the scene and Current() still work; left to member
    // order, routines_ would go first.
    controller_.reset();
    if (gCurrent == this) gCurrent = previous_;
}

void App::Start() {
    if (started_) return;
    // If an earlier Start threw after this point, gCurrent is already this app; keeping previous_
    // then stops the app from becoming its own predecessor.
    previous_ = gCurrent == this ? previous_ : gCurrent;
    gCurrent = this;
    clockStart_ = options_.clockStartMicros ? *options_.clockStartMicros : SystemMicros();
    options_.folders.Create();
    if (options_.logToFile) SetLogFile(options_.folders.data / "tavrinhollow.log");
    if (options_.seed) Random::Instance().Seed(*options_.seed);
    std::error_code ec;
    if (std::filesystem::is_directory(options_.folders.assets / "lang", ec))
        localizer_.Load(options_.folders.assets / "lang");
    if (!options_.deviceLanguage.empty()) localizer_.SetDeviceLanguageOverride(options_.deviceLanguage);
    localizer_.SetKeysAsTexts(options_.keysAsTexts);
    prefs_ = std::make_unique<Prefs>(options_.folders.data / "prefs.json");
    resources_ = std::make_unique<Resources>(options_.folders.assets);
    BuildScene();
    started_ = true;
    controller_ = factory_ ? factory_(*this) : nullptr;
    Guard([&] {
        if (controller_) controller_->OnStart();
    });
}

void App::BuildScene() {
    // Loaded in full before scene_ is touched, so a scene file that throws leaves the old scene in
    // place.
    auto fresh = Scene::Load(options_.folders.assets / "scene", options_.sceneName, registry_);
    fresh->SetStrict(options_.strict);
    // Game time carries on across a reload, so the new scene must not start at zero.
    fresh->SetTime(time_);
    scene_ = std::move(fresh);
    sceneReplaced_ = true;
}

void App::Guard(const std::function<void()>& f) {
    if (ended_) return;
    try {
        // CannotStart derives from FatalStop, so its handler has to stand first or startFailed_
        // would never be set.
        f();
    } catch (const CannotStart& e) {
        startFailed_ = true;
        HandleFatal(e.what());
    } catch (const FatalStop& e) {
        HandleFatal(e.what());
    }
}

void App::HandleFatal(const std::string& message) {
    if (ended_) return;
    Log("stopped: " + message);
    stopped_ = true;
    stopMessage_ = message;
    EndRun();
}

void App::EndRun() {
    if (ended_) return;
    // Set before the destroy hook runs, so a Shutdown or fatal stop raised inside the hook returns
    // at once instead of ending the run twice.
    ended_ = true;
    routines_.StopAll();
    if (controller_) {
        try {
            controller_->OnDestroyed();
        } catch (const FatalStop& e) {
            Log(std::string("stopped while ending: ") + e.what());
        }
    }
    scene_->PushOp(json{{"op", "stopped"}, {"message", stopped_ ? stopMessage_ : std::string("quit")}});
}

void App::Quit() { quit_ = true; }
void App::Shutdown() {
    if (Running()) EndRun();
}
void App::RequestReload() { reloadRequested_ = true; }

void App::DoReload() {
    // Cleared first, so that a reload requested during the new OnStart stays pending for the next
    // frame.
    reloadRequested_ = false;
    routines_.StopAll();
    if (controller_) controller_->OnDestroyed();
    // The old controller goes before BuildScene frees the old scene, so it never outlives nodes it
    // may point to.
    controller_.reset();
    BuildScene();
    controller_ = factory_ ? factory_(*this) : nullptr;
    if (controller_) controller_->OnStart();
}

void App::QueueInput(json input) {
    {
        std::lock_guard<std::mutex> lock(inputMutex_);
        inputs_.push_back(std::move(input));
    }
    WakeUp();
}

void App::WakeUp() {
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        woken_ = true;
    }
    wakeCv_.notify_one();
}

void App::DrainInputs() {
    std::deque<json> work;
    {
        std::lock_guard<std::mutex> lock(inputMutex_);
        // Swapping the queue out keeps the lock short; an input queued while these are applied
        // waits for the next frame.
        work.swap(inputs_);
    }
    for (auto& in : work) {
        // Once an input has ended the run, the rest of the batch is dropped.
        if (ended_) return;
        std::string err = ApplyInput(in);
        if (!err.empty()) refusedInputs_.Log("input refused: " + err);
    }
}

std::string App::ApplyInput(const json& input) {
    if (!Running()) return "the game is not running";
    std::string err;
    Guard([&] {
        std::string kind = input.is_object() && input.contains("kind") && input["kind"].is_string()
                               ? input["kind"].get<std::string>()
                               : std::string();
        if (kind == "back") {
            if (controller_) controller_->OnBackKey();
        } else if (kind == "pause") {
            if (!input.contains("paused") || !input["paused"].is_boolean()) {
                err = "malformed input: pause needs \"paused\"";
                return;
            }
            if (controller_) controller_->OnPause(input["paused"].get<bool>());
        } else {
            err = scene_->ApplyInput(input);
        }
    });
    // A FatalStop inside leaves err empty: the input counts as accepted although it ended the run.
    return err;
}

int64_t App::NowMicros() const {
    if (options_.realClock) return SystemMicros();
    // With 2.5 s of game time this is clockStart_ + 2,500,000.
    return clockStart_ + static_cast<int64_t>(time_ * 1e6);
}

void App::Frame(float dt) { FrameWithInput(json(), dt); }

std::string App::FrameWithInput(const json& input, float dt) {
    if (!Running()) return "the game is not running";
    // The negated comparison also catches NaN, which would otherwise spoil time_ for good.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    time_ += dt;
    ++frames_;
    scene_->SetTime(time_);
    routines_.SetTime(time_);
    std::string err;
    Guard([&] {
        DrainInputs();
        if (!input.is_null() && !ended_) err = ApplyInput(input);
    });
    Guard([&] { scene_->RunPendingStarts(); });
    Guard([&] {
        if (controller_) controller_->OnFrame(dt);
    });
    Guard([&] { routines_.Resume(time_); });
    Guard([&] { scene_->RunDestroyTimers(); });
    Guard([&] { scene_->EndFrame(); });
    if (options_.drainChanges) TakeMessage();
    if (ended_) return err;
    // Quit wins over a reload requested in the same frame.
    if (quit_) {
        EndRun();
    } else if (reloadRequested_) {
        Guard([&] { DoReload(); });
    }
    return err;
}

void App::Advance(float seconds) {
    double target = time_ + static_cast<double>(seconds);
    do {
        Frame(kFrameSeconds);
    } while (Running() && time_ + 1e-6 < target);
}

void App::RunRealTime(const std::function<bool()>& keepGoing, const std::function<void()>& beforeFrame) {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1000000 / kFramesPerSecond);
    auto last = clock::now();
    auto next = last + period;
    while (Running() && (!keepGoing || keepGoing())) {
        {
            std::unique_lock<std::mutex> lock(wakeMutex_);
            // Testing woken_ under the lock means a wake sent before the wait began is not lost,
            // and a spurious wake-up does not start a frame.
            wakeCv_.wait_until(lock, next, [&] { return woken_; });
            woken_ = false;
        }
        if (beforeFrame) beforeFrame();
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // An early wake leaves next alone. With a beat due at 33 ms and a wake at 10 ms, this
        // frame gets 10 ms and the following one starts at 33 ms with 23 ms.
        if (now >= next) {
            next += period;
            if (next < now) next = now + period;  // fell behind: do not rush to catch up
        }
        Frame(dt);
    }
}

PageMessage App::SnapshotMessage() {
    PageMessage m{scene_->SnapshotText(), true, 0, {}};
    m.seq = scene_->LastSeq();
    return m;
}

std::optional<PageMessage> App::TakeMessage() {
    if (sceneReplaced_) {
        sceneReplaced_ = false;
        // The snapshot holds the tree as it is; ops that are not tree state (audio, stopped)
        // follow in the next changes message.
        std::vector<json> ops;
        // Called to empty the pending changes, whose text the snapshot makes needless; just the
        // ops are kept for sorting below.
        scene_->TakeChangesText(&ops);
        PageMessage snap = SnapshotMessage();
        for (auto& op : ops)
            if (op["op"] == "audio" || op["op"] == "stopped") scene_->PushOp(std::move(op));
        return snap;
    }
    PageMessage m;
    auto text = scene_->TakeChangesText(&m.ops);
    if (!text) return std::nullopt;
    m.text = std::move(*text);
    m.seq = scene_->LastSeq();
    return m;
}

json App::Snapshot() { return json::parse(SnapshotMessage().text); }

std::optional<json> App::TakeChanges() {
    auto m = TakeMessage();
    if (!m) return std::nullopt;
    return json::parse(m->text);
}

std::optional<std::string> App::ReadField(const std::string& field) const {
    if (!fieldReader_) return std::nullopt;
    return fieldReader_(field);
}

}  // namespace eng
