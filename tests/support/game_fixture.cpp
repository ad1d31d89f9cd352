/*
 * Owns one app and its data folder for a test, and turns paths into nodes, inputs and readable
 * values. Construction only prepares the folder; Start builds the app, so the calls that use app_
 * need a Start first. Load then runs frames until G::loadProgress reaches 100. Player inputs with
 * a target go through Input, which finds the node and spends one frame on it.
 */
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/http_client.h"
#include "engine/random.h"
#include "game/data/g.h"
#include "game/save/fatal_stop.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"

namespace gametest {

namespace {
// Requests never leave this machine: unless a test points the game at a server it started,
// they go to a loopback port where nothing listens.
[[maybe_unused]] const bool loopbackServer = [] { return setenv("TH_SERVER_IP", "127.0.0.1:9", 0) == 0; }();
}  // namespace

Game::Game(GameOptions options) : options_(std::move(options)) {
    eng::SetLogQuiet(std::getenv("TH_VERBOSE") == nullptr);
    dataDir_ = options_.dataDir;
    if (dataDir_.empty()) {
        std::random_device rd;
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("th-game-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        // Set only for a folder made here, so one named in dataDir outlives the Game.
        ownsDir_ = true;
    }
    std::filesystem::create_directories(dataDir_);
}

// The app is reset by hand because members are destroyed only after this body, when the folder
// would already be gone. The error_code overload keeps a failed removal from throwing out of the
// destructor.
Game::~Game() {
    app_.reset();
    ResetFatalStop();
    if (ownsDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

void Game::Start() {
    // Assigning the new app below would build it while the old one still lived; resetting first
    // keeps two apps from sharing the global G.
    app_.reset();
    eng::AppOptions o;
    o.folders = eng::Folders::Under(dataDir_);
    o.folders.assets = options_.assetsDir.empty() ? std::filesystem::path(TH_BIN_DIR "/assets") : options_.assetsDir;
    o.strict = options_.strict;
    o.logToFile = false;
    o.seed = options_.seed;
    o.deviceLanguage = options_.deviceLanguage;
    o.keysAsTexts = options_.keysAsTexts;
    o.drainChanges = options_.drainChanges;
    app_ = std::make_unique<eng::App>(o, GameControllerFactory());
    PrepareGameApp(*app_);
    app_->Start();
}

// maxSeconds is counted on app_->Time() and limits only the first loop; the extra frame, Settle
// and the backdrop press come after it.
bool Game::Load(float maxSeconds) {
    double end = app_->Time() + maxSeconds;
    while (app_->Running() && G::loadProgress < 100 && app_->Time() < end) app_->Frame();
    // The step that sets 100 also ends the routine; let the destroyed loading panel go.
    if (app_->Running() && G::loadProgress >= 100) app_->Frame();
    // The notice that loading asked for has its answer before the test goes on, and the player
    // closes its message with the backdrop.
    if (app_->Running()) Settle();
    if (app_->Running() && options_.closeNotice && Shown("MessagePanel") && Shown("BgButton")) Press("BgButton");
    return app_->Running() && G::loadProgress >= 100 && !Find("LoadingPanel");
}

// A failed ASSERT leaves only this function, so the calling test goes on. Checking Running first
// reports a start-up stop with its own message instead of as a loading failure.
void Game::StartAndLoad() {
    Start();
    ASSERT_TRUE(app_->Running()) << "stopped at start-up: " << app_->StopMessage();
    ASSERT_TRUE(Load()) << "loading did not end (progress " << G::loadProgress << ", "
                        << (app_->Stopped() ? "stopped: " + app_->StopMessage() : std::string("running")) << ")";
}

// Start reads options_ again and reuses dataDir_, so the new run sees changed options and the
// files left by the old one.
void Game::Restart(bool load) {
    if (app_) app_->Shutdown();
    if (load)
        StartAndLoad();
    else
        Start();
}

void Game::Advance(float seconds) { app_->Advance(seconds); }
void Game::Frame(float dt) { app_->Frame(dt); }
void Game::Settle() { eng::SettleRequests(*app_); }

// The cast holds because Start gives the app GameControllerFactory.
GameController& Game::Controller() { return *static_cast<GameController*>(app_->GetController()); }
eng::Node* Game::Canvas() { return app_->GetScene().Root(); }
eng::Node* Game::Find(const std::string& path) { return Canvas()->TryFind(path); }

// A missing object returns at once, without running a frame. Otherwise the node's id joins the
// caller's fields: Slide with 0.5 sends kind "slide", value 0.5 and the id.
std::string Game::Input(const std::string& path, nlohmann::json input) {
    eng::Node* n = Find(path);
    if (!n) return "no object at " + path;
    input["id"] = n->Id();
    return app_->FrameWithInput(input);
}

std::string Game::Press(const std::string& path) { return Input(path, {{"kind", "press"}}); }
std::string Game::Toggle(const std::string& path, bool on) { return Input(path, {{"kind", "toggle"}, {"on", on}}); }
std::string Game::Slide(const std::string& path, float value) {
    return Input(path, {{"kind", "slide"}, {"value", value}});
}
std::string Game::Choose(const std::string& path, int index) {
    return Input(path, {{"kind", "choose"}, {"index", index}});
}
std::string Game::Type(const std::string& path, const std::string& text) {
    return Input(path, {{"kind", "type"}, {"text", text}});
}
// Has no target node, so it skips Input and its path lookup.
std::string Game::Back() { return app_->FrameWithInput({{"kind", "back"}}); }

std::string Game::Text(const std::string& path) {
    eng::Node* n = Find(path);
    if (n) {
        if (auto* t = n->Get<eng::Text>()) return t->GetText();
        if (auto* f = n->Get<eng::InputField>()) return f->GetText();
    }
    // Not an empty string, so a test expecting "" cannot pass on a wrong path.
    return "<missing " + path + ">";
}

// A toast marked for destruction can still be among the children, so it is skipped. With no panel
// the list is empty, so check that before calling back().
std::vector<std::string> Game::Toasts() {
    std::vector<std::string> out;
    if (eng::Node* panel = Find("ToastPanel"))
        for (const auto& t : panel->Children())
            if (!t->MarkedForDestroy())
                if (auto* text = t->Get<eng::Text>("ToastText")) out.push_back(text->GetText());
    return out;
}

// For an active button under an inactive panel, Active is true and Shown is false.
bool Game::Active(const std::string& path) {
    eng::Node* n = Find(path);
    return n && n->ActiveSelf();
}
bool Game::Shown(const std::string& path) {
    eng::Node* n = Find(path);
    return n && n->ActiveInHierarchy();
}

std::optional<std::string> Game::Field(const std::string& name) { return app_->ReadField(name); }

}  // namespace gametest
