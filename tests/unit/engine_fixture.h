/*
 * Gives a gtest case its own temporary folder and an app built on it. SetUp clears the static
 * tallies and makes the folder, Make constructs and starts the app, and N then looks nodes up in
 * its scene, so Make has to come first. Counter and TestController record into static members
 * because their instances are handed over to the engine as unique_ptrs. TearDown destroys the app
 * before deleting the folder it works in.
 */
#pragma once
// A small app on the test scene (tests/unit/engine_data/scene/Test.json), strict lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"

namespace enginetest {

// Records its starts; its "step" field comes from scene data.
struct Counter : eng::ComponentOf<Counter> {
    static inline std::vector<std::string> starts;
    int step = 0;
    bool removeOnStart = false;
    std::string_view Kind() const override { return "Counter"; }
    void Start() override {
        // A node named Box with step 2 adds "Box:2"; the order of the entries is the order of the
        // starts.
        starts.push_back(GetNode()->Name() + ":" + std::to_string(step));
        if (removeOnStart) RemoveSelf();
    }
};

struct TestController : eng::Controller {
    static inline int starts = 0, destroyed = 0, pauses = 0, backs = 0;
    std::function<void(eng::App&)> onStart;
    eng::App& app;
    explicit TestController(eng::App& a) : app(a) {}
    void OnStart() override {
        ++starts;
        if (onStart) onStart(app);
    }
    void OnDestroyed() override { ++destroyed; }
    void OnPause(bool) override { ++pauses; }
    void OnBackKey() override { ++backs; }
};

inline std::filesystem::path TempDir(const std::string& name) {
    // The process id keeps test processes that run at once apart; a folder left under the same
    // name is removed first.
    auto d = std::filesystem::temp_directory_path() / ("th-engine-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// An app on the test scene, its folders under dir, logging nowhere.
inline eng::AppOptions TestAppOptions(const std::filesystem::path& dir) {
    eng::AppOptions o;
    o.folders.data = dir;
    o.folders.cache = dir / "cache";
    o.folders.assets = TH_SOURCE_DIR "/tests/unit/engine_data";
    o.sceneName = "Test";
    o.logToFile = false;
    return o;
}

class EngineApp : public ::testing::Test {
protected:
    void SetUp() override {
        eng::SetLogQuiet(true);
        Counter::starts.clear();
        TestController::starts = TestController::destroyed = TestController::pauses = TestController::backs = 0;
        dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(dir);
    }
    eng::App& Make(std::function<void(eng::App&)> onStart = {}) {
        eng::AppOptions o = TestAppOptions(dir);
        o.strict = true;
        // onStart is copied into the factory, so the factory does not refer to a parameter that
        // ends with Make.
        app = std::make_unique<eng::App>(o, [onStart](eng::App& a) {
            auto c = std::make_unique<TestController>(a);
            c->onStart = onStart;
            return c;
        });
        // Registered before Start so that the scene can build its Counter components; without a
        // step field the value is 0.
        app->Registry().Register("Counter", [](const nlohmann::json& f) {
            auto c = std::make_unique<Counter>();
            c->step = f.value("step", 0);
            return c;
        });
        app->Start();
        return *app;
    }
    eng::Node* N(const std::string& path) { return app->GetScene().Find(path); }
    std::filesystem::path dir;
    std::unique_ptr<eng::App> app;
};

}  // namespace enginetest
