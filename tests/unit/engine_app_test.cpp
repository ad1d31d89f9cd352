// Frame loop, timed routines, reload, fatal stop, page messages, preferences, resources.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/files.h"
#include "engine/log.h"
#include "engine_fixture.h"

using namespace enginetest;

namespace {
int gKept = 0;  // static state survives a reload

// The log is held by reference across the wait, so the vector must outlive the routine, while
// `seconds` is copied into the coroutine. One entry means still waiting, two mean resumed.
eng::Routine WaitThenMark(std::vector<std::string>& log, float seconds) {
    log.push_back("first");
    co_await eng::Wait{seconds};
    log.push_back("resumed");
}
}  // namespace

TEST_F(EngineApp, RoutineRunsItsFirstStepAtOnceAndResumesOnlyAfterTheWait) {
    Make();
    struct Case {
        float wait;
        int framesBefore;  // frames that pass without a resume
    };
    // The counts fit frames of 1/30 second: 0.4 s is 12 frames, so 11 pass without a resume and
    // the twelfth brings it. A wait of 0 still takes one frame and does not resume inside Start.
    for (auto [wait, framesBefore] : {Case{0.4f, 11}, Case{0.1f, 2}, Case{0.0f, 0}, Case{0.5f, 14}}) {
        SCOPED_TRACE(wait);
        std::vector<std::string> log;
        app->GetRoutines().Start(WaitThenMark(log, wait));
        EXPECT_EQ(log, std::vector<std::string>{"first"});
        for (int i = 0; i < framesBefore; ++i) app->Frame();
        EXPECT_EQ(log.size(), 1u);
        app->Frame();
        EXPECT_EQ(log.size(), 2u);
        EXPECT_EQ(app->GetRoutines().Count(), 0);
    }
}

TEST_F(EngineApp, StepsAndWaitForRequestsAndStopAll) {
    Make();
    bool answered = false;
    int step = 0;
    // Steps calls the lambda again each time the previous answer is fulfilled, and the counter
    // tells it where it stands. The first call happens within Start.
    app->GetRoutines().Start(eng::Steps([&]() -> eng::Step {
        ++step;
        if (step == 1) return eng::WaitFor([&] { return answered; });
        if (step == 2) return eng::WaitSeconds(0.1f);
        return eng::Done();
    }));
    EXPECT_EQ(step, 1);
    // A full second passes without another call, because the condition is still false and there is
    // no timeout.
    app->Advance(1.0f);
    EXPECT_EQ(step, 1);
    answered = true;
    // The condition is polled during a frame, so setting the flag has no effect until one has run.
    app->Frame();
    EXPECT_EQ(step, 2);
    app->Advance(0.1f);
    EXPECT_EQ(step, 3);
    std::vector<std::string> log;
    app->GetRoutines().Start(WaitThenMark(log, 0.1f));
    // Drops the waiting routine without resuming it, so "resumed" is never logged, however much
    // time follows.
    app->GetRoutines().StopAll();
    app->Advance(1.0f);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EngineApp, ReloadAtFrameEndKeepsStaticStateAndRestartsTheScene) {
    // The counter outlives scenes and also tests, so it has to start from a known value.
    gKept = 0;
    std::vector<std::string> log;
    // This callback runs for each scene that starts, the reloaded one included. That is why the
    // counter reaches 2 and one routine is waiting again after the reload.
    Make([&](eng::App& a) {
        ++gKept;
        a.GetRoutines().Start(WaitThenMark(log, 5.0f));
    });
    N("Panel/Title")->Get<eng::Text>()->SetText("changed");
    app->GetScene().RegisterMethod("X", [](const std::string&) {});
    // Only records the wish; the scene is replaced at the end of the next frame, so code running
    // in the current one keeps its nodes.
    app->RequestReload();
    EXPECT_EQ(N("Panel/Title")->Get<eng::Text>()->GetText(), "changed");  // still the old scene
    app->Frame();
    EXPECT_EQ(TestController::destroyed, 1);
    EXPECT_EQ(TestController::starts, 2);
    EXPECT_EQ(gKept, 2);
    EXPECT_EQ(N("Panel/Title")->Get<eng::Text>()->GetText(), "<color=#ff0000ff>Hi</color>");
    EXPECT_EQ(app->GetRoutines().Count(), 1);  // the old routine ended, the new one waits
    auto msg = app->TakeChanges();
    ASSERT_TRUE(msg);
    EXPECT_EQ((*msg)["type"], "scene");
}

TEST_F(EngineApp, FatalStopEndsEveryRoutineAndTheRun) {
    std::vector<std::string> log;
    Make([&](eng::App& a) {
        a.GetRoutines().Start(WaitThenMark(log, 0.1f));
        a.GetScene().RegisterMethod("OnClickBgButton", [](const std::string&) {});
        a.GetScene().RegisterMethod("Pay", [](const std::string&) {});
        a.GetScene().Find("BgButton")->Get<eng::Button>()->AddOnClick([] { throw eng::FatalStop("error"); });
    });
    // Takes the first full scene out of the way, so that the message read after the stop is a list
    // of changes.
    app->TakeChanges();
    app->FrameWithInput({{"kind", "press"}, {"id", N("BgButton")->Id()}});
    EXPECT_TRUE(app->Stopped());
    EXPECT_FALSE(app->Running());
    EXPECT_EQ(app->StopMessage(), "error");
    EXPECT_EQ(app->GetRoutines().Count(), 0);
    EXPECT_EQ(TestController::destroyed, 1);
    auto msg = app->TakeChanges();
    ASSERT_TRUE(msg);
    // The stop notice has to be the last entry, after whatever else changed in that frame.
    EXPECT_EQ(msg->at("ops").back(), (nlohmann::json{{"op", "stopped"}, {"message", "error"}}));
    app->Advance(1.0f);
    // The routine was due after 0.1 s, but time advanced after the stop must not wake it.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EngineApp, FatalStopInsideARoutineStepIsCaught) {
    Make([](eng::App& a) {
        // The lambda is a temporary that is gone once the routine has been handed over, so it may
        // not capture anything: a coroutine would reach captures through the destroyed object.
        // Waiting first makes the throw happen in a later frame and not inside Start.
        a.GetRoutines().Start([]() -> eng::Routine {
            co_await eng::Wait{0.1f};
            throw eng::FatalStop("late");
        }());
    });
    app->Advance(0.2f);
    EXPECT_TRUE(app->Stopped());
    EXPECT_EQ(app->StopMessage(), "late");
}

TEST_F(EngineApp, PageMessagesCarryOnlyWhatChanged) {
    Make();
    // The first message carries the whole scene; later ones list only the differences.
    nlohmann::json snap = app->TakeChanges().value();
    EXPECT_EQ(snap["type"], "scene");
    EXPECT_EQ(snap["root"]["name"], "mainCanvas");
    const auto& title = snap["root"]["children"][0]["children"][0];
    EXPECT_EQ(title["c"]["text"]["text"], "<color=#ff0000ff>Hi</color>");
    EXPECT_EQ(title["c"]["text"]["align"], "center");
    app->Frame();
    app->Frame();
    EXPECT_FALSE(app->TakeChanges());  // idle frames say nothing

    eng::Node* t = N("Panel/Title");
    t->Get<eng::Text>()->SetText("x");
    N("Panel/Tabs")->SetActive(false);
    // Turning B on also turns A off, as they exclude each other. This one call therefore accounts
    // for two of the four "set" entries expected below.
    N("Panel/Tabs/B")->Get<eng::Toggle>()->SetIsOn(true);
    eng::Node* content = N("Panel/List/Viewport/Content");
    eng::Node* row = app->GetScene().Instantiate(*app->GetScene().Template("rowP"), content);
    row->Get<eng::Text>("NameText")->SetText("fresh");  // carried by the "add"
    eng::Node* gone = content->CreateChild("Gone");
    gone->Destroy();  // added and removed in one frame: the page never hears of it
    N("Music")->Get<eng::AudioPlayer>()->Play({"Musics/bg", false});
    app->Frame();
    nlohmann::json ch = app->TakeChanges().value();
    EXPECT_EQ(ch["type"], "changes");
    EXPECT_GT(ch["seq"].get<int>(), snap["seq"].get<int>());
    std::vector<std::string> kinds;
    for (auto& op : ch["ops"]) kinds.push_back(op["op"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"set", "set", "set", "set", "add", "audio"}));
    // A changed component is sent whole: only the text differs, yet colour and alignment come
    // along. A change of visibility, checked next, carries just the "active" flag.
    EXPECT_EQ(ch["ops"][0], (nlohmann::json{{"op", "set"}, {"id", t->Id()},
                                            {"c", {{"text", {{"text", "x"}, {"color", {0, 0, 0, 1}}, {"align", "center"}}}}}}));
    EXPECT_EQ(ch["ops"][1], (nlohmann::json{{"op", "set"}, {"id", N("Panel/Tabs")->Id()}, {"active", false}}));
    EXPECT_EQ(ch["ops"][4]["parent"], content->Id());
    EXPECT_EQ(ch["ops"][4]["node"]["children"][0]["c"]["text"]["text"], "fresh");
    EXPECT_EQ(ch["ops"][5], (nlohmann::json{{"op", "audio"}, {"player", "music"}, {"action", "play"},
                                            {"clip", "Musics/bg"}, {"muted", false}}));
    // Read the id before destroying the row, as the node should not be touched afterwards.
    const int rowId = row->Id();
    row->Destroy();
    app->Frame();
    EXPECT_EQ(app->TakeChanges().value()["ops"], (nlohmann::json::array({{{"op", "remove"}, {"id", rowId}}})));
}

TEST_F(EngineApp, InputsFromThePageAndTheirRefusals) {
    Make();
    eng::Node* b = N("Panel/Tabs/B");
    struct Case {
        nlohmann::json in;
        bool ok;
    };
    // Refusals cover a choice past the last index, a press on something that is not a button, an
    // unknown node, a toggle without its "on" value and an unknown kind.
    for (const auto& [in, ok] : std::vector<Case>{
             {{{"kind", "toggle"}, {"id", b->Id()}, {"on", true}}, true},
             {{{"kind", "slide"}, {"id", N("Panel/Bar")->Id()}, {"value", 0.25}}, true},
             {{{"kind", "choose"}, {"id", N("Panel/Pick")->Id()}, {"index", 2}}, true},
             {{{"kind", "choose"}, {"id", N("Panel/Pick")->Id()}, {"index", 3}}, false},
             {{{"kind", "type"}, {"id", N("Panel/Password")->Id()}, {"text", "pw"}}, true},
             {{{"kind", "press"}, {"id", b->Id()}}, false},
             {{{"kind", "press"}, {"id", 99999}}, false},
             {{{"kind", "toggle"}, {"id", b->Id()}}, false},
             {{{"kind", "back"}}, true},
             {{{"kind", "pause"}, {"paused", true}}, true},
             {{{"kind", "warp"}}, false},
         }) {
        SCOPED_TRACE(in.dump());
        // ApplyInput acts at once and returns an empty string on success, otherwise a reason.
        EXPECT_EQ(app->ApplyInput(in).empty(), ok);
    }
    EXPECT_TRUE(b->Get<eng::Toggle>()->IsOn());
    EXPECT_FALSE(N("Panel/Tabs/A")->Get<eng::Toggle>()->IsOn());
    EXPECT_EQ(N("Panel/Bar")->Get<eng::Slider>()->Value(), 0.25f);
    EXPECT_EQ(N("Panel/Password/Text")->Get<eng::Text>()->GetText(), "pw");
    EXPECT_EQ(TestController::backs, 1);
    EXPECT_EQ(TestController::pauses, 1);
    app->QueueInput({{"kind", "back"}});
    EXPECT_EQ(TestController::backs, 1);  // queued inputs wait for the next frame
    app->Frame();
    EXPECT_EQ(TestController::backs, 2);
}

TEST_F(EngineApp, PreferencesStoreFloatsExactlyAndWriteThrough) {
    Make();
    // Between 2^30 and 2^31 neighbouring floats are 128 apart, so the value saved must read back
    // as the very same float for the equality below to hold.
    const float big = 1.7e9f + 64.0f;
    app->GetPrefs().SetFloat("lastShowVideoTimestamp", big);
    app->GetPrefs().SetInt("autoLevelUp", 1);
    app->GetPrefs().SetString("BackupAccount", "abc");
    // A second object reads the file while the first is still alive, so the values must have been
    // written by the setters and not at shutdown.
    eng::Prefs again(dir / "prefs.json");
    EXPECT_EQ(again.GetFloat("lastShowVideoTimestamp"), big);
    EXPECT_EQ(again.GetInt("autoLevelUp"), 1);
    EXPECT_EQ(again.GetInt("BackupAccount", 5), 5);  // a string is not an int
    EXPECT_EQ(again.GetString("BackupAccount"), "abc");
    EXPECT_EQ(again.GetInt("adventureDifficulty", 2), 2);
    // No half-written helper file may remain beside the real one.
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));

    // The temporary stream closes at the end of this statement, so the broken text is on disk
    // before the next line reads it.
    std::ofstream(dir / "prefs.json") << "{not json";
    eng::Prefs damaged(dir / "prefs.json");
    // Unreadable preferences fall back to defaults instead of stopping the start, and the bad file
    // is kept under another name.
    EXPECT_EQ(damaged.GetInt("autoLevelUp"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json.damaged"));
}

TEST_F(EngineApp, ResourcesStayInsideTheAssetsFolder) {
    Make();
    eng::Resources& r = app->GetResources();
    EXPECT_TRUE(r.Exists("scene/Test.json"));
    EXPECT_FALSE(r.Exists("../engine_data/scene/Test.json"));
    EXPECT_FALSE(r.Text("/etc/passwd"));
    // A missing picture still yields a sprite that remembers the path asked for, with `exists`
    // telling the difference.
    eng::Sprite missing = r.LoadSprite("Sprites/Items/101");
    EXPECT_EQ(missing.path, "Sprites/Items/101");
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(app->GetScene().Prefab("../scene/Test"), nullptr);
}

TEST(EngineResources, PicturesAndClipsAreFoundByTheirFirstExistingExtension) {
    // The process id keeps test runs at the same time out of each other's folder; leftovers of an
    // earlier run are removed next.
    const auto dir = std::filesystem::temp_directory_path() / ("th-resources-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Sprites/Items/103.png");  // a folder, not a picture
    std::filesystem::create_directories(dir / "Musics");
    for (const char* f : {"Sprites/Items/101.webp", "Sprites/Items/102.png", "Sprites/Items/102.webp",
                          "Sprites/Items/104.svg", "Musics/bg.mp3", "Musics/bg.wav", "top.png"})
        std::ofstream(dir / f) << "x";
    eng::Resources r(dir);
    struct Case {
        const char* path;
        bool exists;
    };
    // Asked twice each: the second answer comes from the folder already listed.
    for (int round = 0; round < 2; ++round) {
        // A path with ".." is refused even where it would lead back to an existing picture, and so
        // is one with a leading slash. The folder named 103.png must not count as a picture.
        for (const Case& c : {Case{"Sprites/Items/101", true}, Case{"Sprites/Items/102", true},
                              Case{"Sprites/Items/103", false}, Case{"Sprites/Items/104", true},
                              Case{"Sprites/Items/105", false}, Case{"Sprites/Heros/1", false},
                              Case{"top", true}, Case{"../Sprites/Items/101", false},
                              Case{"Sprites/../Sprites/Items/101", false}, Case{"/Sprites/Items/101", false}}) {
            eng::Sprite s = r.LoadSprite(c.path);
            // The sprite keeps the path as asked, without the extension that was found.
            EXPECT_EQ(s.path, c.path);
            EXPECT_EQ(s.exists, c.exists) << c.path << " round " << round;
        }
        EXPECT_TRUE(r.LoadClip("Musics/bg").exists);
        EXPECT_FALSE(r.LoadClip("Musics/win").exists);
    }
    std::filesystem::remove_all(dir);
}

// Lines that outside input causes are logged at a bounded rate, and what was held back is
// counted when the next window opens.
TEST(EngineLogLimiter, BoundsTheRateAndCountsWhatItHeldBack) {
    eng::LogCapture log;
    eng::LogLimiter limiter(10, std::chrono::milliseconds(50));
    // All 1000 calls have to fall into one 50 ms window for exactly ten lines to get through.
    for (int i = 0; i < 1000; ++i) limiter.Log("input refused: " + std::to_string(i));
    EXPECT_EQ(log.Lines().size(), 10u);
    // Longer than the window, so that the next line opens a new one.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    limiter.Log("input refused: late");
    // Ten lines from the first window, one line for the 1000 - 10 = 990 held back, and the late
    // line itself.
    ASSERT_EQ(log.Lines().size(), 12u);
    EXPECT_EQ(log.Lines()[10], "(990 more such lines not logged)");
    EXPECT_EQ(log.Lines()[11], "input refused: late");
}
