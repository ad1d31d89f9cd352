#pragma once
// The app: owns the scene, the clock, the routines, the services and the controller, so the
// game binary, the headless driver and the tests start the game the same way.
//
//   eng::AppOptions o; o.folders = ...; o.strict = true;
//   eng::App app(o, [](eng::App& a) { return std::make_unique<MyController>(a); });
//   app.Start();              // scene built, controller's OnStart run
//   app.Advance(0.5f);        // 15 frames at 30 per second on the virtual clock
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/folders.h"
#include "engine/localizer.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace eng {

class App;

// Thrown by the game's fatal stop; no game code catches it. The engine's entry points end every
// routine and end the run, keeping the message.
struct FatalStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown when the game cannot set up what it needs to run at all (its save files cannot be
// created, say). The run ends as for a fatal stop, but the programs report it as a failure to
// start (exit status 2), not as a stopped game.
struct CannotStart : FatalStop {
    using FatalStop::FatalStop;
};

// What the game implements; the engine calls these by role.
class Controller {
public:
    virtual ~Controller() = default;
    virtual void OnStart() {}
    virtual void OnFrame(float dt) { (void)dt; }
    virtual void OnPause(bool toBackground) { (void)toBackground; }
    virtual void OnDestroyed() {}
    virtual void OnBackKey() {}
};
using ControllerFactory = std::function<std::unique_ptr<Controller>(App&)>;

struct AppOptions {
    Folders folders;
    std::string sceneName = "Main";
    bool strict = false;          // missed lookups throw (tests)
    bool logToFile = true;        // log file in the data folder
    std::optional<uint64_t> seed;  // random seed
    std::string deviceLanguage;   // overrides the system's language ("" = the system's)
    bool keysAsTexts = false;     // every text is its key (tests)
    // No page takes the changes (the headless driver): each frame's change message is built
    // and dropped at the end of the frame, as the page's loop would take it.
    bool drainChanges = false;
    // The wall clock the game reads: the system's (the game binary), or virtual (driver and
    // tests): the start time plus the game time, so an hour of play passes in milliseconds.
    bool realClock = false;
    std::optional<int64_t> clockStartMicros;  // virtual clock at start ("" = the system's then)
};

// One message for the page, as the JSON text to send.
struct PageMessage {
    std::string text;
    bool scene = false;                // the whole scene ("scene"), else "changes"
    int64_t seq = 0;                   // its number
    std::vector<nlohmann::json> ops;   // the pushed ops it carries (audio, stopped), in order
};

class App {
public:
    static constexpr int kFramesPerSecond = 30;
    static constexpr float kFrameSeconds = 1.0f / kFramesPerSecond;

    App(AppOptions options, ControllerFactory factory);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The app being run (the last one started and not yet destroyed), or null.
    static App* Current();

    // Loads the services and the scene and runs the controller's start (a fatal stop inside ends
    // the run). Throws SceneError for a broken scene file.
    void Start();
    // One frame of dt seconds: inputs, component starts, frame hook, routines, timed destroys,
    // end-of-frame destroys and a requested reload.
    void Frame(float dt = kFrameSeconds);
    // One frame that applies this input first; returns "" or why the input was refused.
    std::string FrameWithInput(const nlohmann::json& input, float dt = kFrameSeconds);
    // Frames of 1/30 s until at least `seconds` of game time passed (at least one frame).
    void Advance(float seconds);
    // Runs frames in real time until the run ends or `keepGoing` (asked after each frame)
    // returns false. `beforeFrame` runs before each frame (e.g. to queue the page's inputs). A
    // WakeUp or a queued input ends the wait at once: its frame starts without waiting out the
    // rest of the frame time, and the next frame keeps the beat.
    void RunRealTime(const std::function<bool()>& keepGoing, const std::function<void()>& beforeFrame = {});
    // Ends RunRealTime's current wait (any thread).
    void WakeUp();

    // Game time: the sum of every frame's elapsed time.
    double Time() const { return time_; }
    int64_t FrameCount() const { return frames_; }
    // Microseconds since 1970 (UTC) on the clock the options chose.
    int64_t NowMicros() const;

    bool Running() const { return started_ && !ended_; }
    bool Stopped() const { return stopped_; }          // ended by a fatal stop
    bool StartFailed() const { return startFailed_; }  // ... that was a CannotStart
    const std::string& StopMessage() const { return stopMessage_; }
    bool QuitRequested() const { return quit_; }

    // Ends the run at the end of the frame (no save).
    void Quit();
    // Ends the run as quitting does, now (routines stopped, controller's destroy hook run).
    void Shutdown();
    // Rebuilds the scene at the end of the frame and runs start-up again.
    void RequestReload();
    // Records a fatal stop (the entry points call this when they catch FatalStop).
    void HandleFatal(const std::string& message);
    // Runs f as an engine entry point: a FatalStop inside ends the run.
    void Guard(const std::function<void()>& f);

    Scene& GetScene() { return *scene_; }
    Routines& GetRoutines() { return routines_; }
    Prefs& GetPrefs() { return *prefs_; }
    Resources& GetResources() { return *resources_; }
    Localizer& GetLocalizer() { return localizer_; }
    ComponentRegistry& Registry() { return registry_; }
    const Folders& GetFolders() const { return options_.folders; }
    Controller* GetController() { return controller_.get(); }
    const AppOptions& Options() const { return options_; }

    // Inputs from the page (any thread): applied at the start of the next frame, in order.
    void QueueInput(nlohmann::json input);
    // Applies an input now (main thread); "" on success, else why it was refused.
    std::string ApplyInput(const nlohmann::json& input);

    // The page's view: see Scene::SnapshotText/TakeChangesText. After a reload the next
    // message is the new scene whole (a "scene" message).
    PageMessage SnapshotMessage();
    std::optional<PageMessage> TakeMessage();
    // The same, parsed (tests).
    nlohmann::json Snapshot();
    std::optional<nlohmann::json> TakeChanges();

    // A field of the player's saved record by name, as text (the game registers the reader).
    using FieldReader = std::function<std::optional<std::string>(const std::string& field)>;
    void SetFieldReader(FieldReader r) { fieldReader_ = std::move(r); }
    std::optional<std::string> ReadField(const std::string& field) const;

private:
    void BuildScene();
    void EndRun();
    void DoReload();
    void DrainInputs();

    AppOptions options_;
    ControllerFactory factory_;
    Localizer localizer_;
    ComponentRegistry registry_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Controller> controller_;
    Routines routines_;
    double time_ = 0;
    int64_t clockStart_ = 0;
    int64_t frames_ = 0;
    bool started_ = false, ended_ = false, stopped_ = false, quit_ = false, startFailed_ = false;
    bool reloadRequested_ = false, sceneReplaced_ = false;
    std::string stopMessage_;
    FieldReader fieldReader_;
    std::mutex inputMutex_;
    std::deque<nlohmann::json> inputs_;
    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    bool woken_ = false;
    LogLimiter refusedInputs_{10, std::chrono::seconds(1)};
    App* previous_ = nullptr;
};

}  // namespace eng
