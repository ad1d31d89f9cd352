#pragma once
// The real game on an eng::App for scenario tests: a fresh temporary data folder (removed at
// the end), the staged assets of this build, strict lookups, a fixed seed and, by default,
// every text its own key.
//
//   gametest::Game game;              // or Game({.deviceLanguage = "zh", .keysAsTexts = false})
//   game.StartAndLoad();              // start-up and the whole loading sequence (first game:
//                                     // it ends on the language panel)
//   game.Press("MenuPanel/Buttons/MainButton");   // "" when the press was accepted
//   EXPECT_EQ(game.Text("MainPanel/LevelText"), "...");
//   EXPECT_EQ(game.Field("mLevel"), "1");
//   game.Restart();                   // quit (nothing saved) and start again on the same folder
//
// Paths are under mainCanvas. Only one Game at a time: G is global.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"

class GameController;

namespace gametest {

struct GameOptions {
    std::string deviceLanguage = "en";  // the device language a first run sees
    bool keysAsTexts = true;            // every text is its key
    uint64_t seed = 1;
    bool strict = true;                 // a missed lookup throws eng::LookupError
    std::filesystem::path dataDir{};    // empty: a fresh temporary folder, removed at the end
    std::filesystem::path assetsDir{};  // empty: the staged assets of this build
    bool closeNotice = true;            // after loading, close the notice's message (its text stays)
    bool drainChanges = false;          // each frame's changes dropped, as the headless driver does
};

class Game {
public:
    explicit Game(GameOptions options = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Start-up only: the loading routine's first step has run, the bar is at 1 %.
    void Start();
    // Frames until the loading routine has ended (progress 100) or `maxSeconds` passed; true
    // when loading completed (the notice's answer handled too). A run that is stopped or shows
    // the error display returns false.
    bool Load(float maxSeconds = 15);
    // Start() then Load(); fails the test when loading does not end.
    void StartAndLoad();
    // Ends the run as quitting does (nothing saved) and starts again on the same folder;
    // loads too unless told not to.
    void Restart(bool load = true);

    // Frames of 1/30 s until `seconds` passed (at least one frame).
    void Advance(float seconds);
    void Frame(float dt = eng::App::kFrameSeconds);
    // Frames in real time until no server request is under way (the driver's settle step).
    void Settle();

    // Changes apply to the next Start or Restart (e.g. another device language).
    GameOptions& Options() { return options_; }
    eng::App& App() { return *app_; }
    GameController& Controller();
    eng::Node* Canvas();
    // The object at a path under mainCanvas, or null (never throws).
    eng::Node* Find(const std::string& path);

    // Player inputs, each in one frame as the page sends them: "" when accepted, else why not
    // (missing object, not shown, not interactable, ...).
    std::string Press(const std::string& path);
    std::string Toggle(const std::string& path, bool on);
    std::string Slide(const std::string& path, float value);
    std::string Choose(const std::string& path, int index);
    std::string Type(const std::string& path, const std::string& text);
    std::string Back();

    // The text at a path (a Text, else an InputField's value); "<missing PATH>" when neither.
    std::string Text(const std::string& path);
    // Texts of the toasts on screen, oldest first.
    std::vector<std::string> Toasts();
    // The object's own active flag / active in the hierarchy; false when it is missing.
    bool Active(const std::string& path);
    bool Shown(const std::string& path);

    // A field of the player's record by name, as the driver's `get` prints it.
    std::optional<std::string> Field(const std::string& name);

    const std::filesystem::path& DataDir() const { return dataDir_; }
    // Every line logged since the Game was made.
    const eng::LogCapture& Log() const { return log_; }

private:
    std::string Input(const std::string& path, nlohmann::json input);

    GameOptions options_;
    std::filesystem::path dataDir_;
    bool ownsDir_ = false;
    eng::LogCapture log_;
    std::unique_ptr<eng::App> app_;
};

}  // namespace gametest
