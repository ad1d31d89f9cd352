// The headless driver as a tool: scripts, outputs and exit statuses.
#include <gtest/gtest.h>

#include "tests/support/driver_run.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using gametest::DriverRun;

// Runs step scripts through gametest::RunDriver and checks the exit status and the text printed.
// Drive puts the demo and a fixed seed before a test's own flags, so each test states only what
// differs. The tests expect 0 when every step holds, 1 when a step fails, 2 when a script or flag
// is not understood, and 3 after a fatal stop.
DriverRun Drive(const std::string& script, const std::string& flags = "") { return gametest::RunDriver(script, "--demo --seed 7 " + flags); }

}  // namespace

TEST(Driver, ScriptThatHoldsPassesAndPrints) {
    // The two waits bracket the delayed change: "waiting" still stands after 0.3 seconds and
    // "done" after 0.4 in total. The count of 2 checked early must be 0 again after restart.
    DriverRun r = Drive(R"(# presses, waits and reads
press MenuPanel/AddButton
press MenuPanel/AddButton
expect-text MenuPanel/CountText 2
expect mPresses 2
press MenuPanel/DelayButton
wait 0.3
expect-text MenuPanel/StatusText waiting
wait 0.1
expect-text MenuPanel/StatusText done
toggle MenuPanel/Tabs/BTab on
slide MenuPanel/Volume 0.75
choose MenuPanel/Difficulty 0
type MenuPanel/NameInput Liu Bei
expect-text MenuPanel/StatusText hello Liu Bei
expect-active QuitPanel false
back
expect-active QuitPanel true
print MenuPanel/Title
print MenuPanel/Tabs
dump MenuPanel/Tabs
restart
expect mPresses 0
)");
    EXPECT_EQ(r.status, 0) << r.out;
    // One search covers two prints and their order: the title with its colour tags kept, then "-"
    // for Tabs.
    EXPECT_NE(r.out.find("<color=#ffcc00ff>Demo</color>\n-\n"), std::string::npos) << r.out;
    // Here active tells whether the object is active, not which toggle is on: ATab stays true
    // after BTab was switched on.
    EXPECT_NE(r.out.find("Tabs active=true\n  ATab active=true\n  BTab active=true\n"), std::string::npos) << r.out;
}

TEST(Driver, ExitStatuses) {
    struct Case {
        const char* name;
        std::string script, flags;
        int status;
        std::string output;
    };
    // The longest wait is 365 * 86400 = 31536000 seconds, so 31536001 is refused as a bad
    // argument. In the modal rows, back opens QuitPanel over AddButton; the press fails until
    // CancelButton closes it.
    const Case cases[] = {
        {"failed expectation names the step", "press MenuPanel/AddButton\nexpect-text MenuPanel/CountText 5\n", "", 1,
         "line 2"},
        {"press on a button that is not interactable", "press MenuPanel/LockedButton\n", "", 1, "not interactable"},
        {"press on a hidden button", "press QuitPanel/ConfirmButton\n", "", 1, "not active"},
        {"missing object", "print MenuPanel/Nope\n", "", 1, "no object at MenuPanel/Nope"},
        {"unknown field", "get mNothing\n", "", 1, "unknown field"},
        {"unknown step", "press MenuPanel/AddButton\njump x\n", "", 2, "unknown step"},
        {"bad argument", "wait soon\n", "", 2, "wait SECONDS"},
        {"a wait one second beyond a game year", "wait 31536001\n", "", 2, "wait SECONDS"},
        {"bad flag", "", "--frobnicate", 2, ""},
        {"fatal stop", "press MenuPanel/FatalButton\nprint MenuPanel/Title\n", "", 3, "stopped: demo stop"},
        {"steps after quitting fail", "back\npress QuitPanel/ConfirmButton\nprint MenuPanel/Title\n", "", 1, "quit"},
        {"a press beneath a modal pop", "back\npress MenuPanel/AddButton\n", "", 1,
         "step failed (line 2): press MenuPanel/AddButton: MenuPanel/AddButton is covered by mainCanvas/QuitPanel until it closes"},
        {"a press once the pop closed", "back\npress QuitPanel/CancelButton\npress MenuPanel/AddButton\n", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun r = Drive(c.script, c.flags);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
    }
}

TEST(Driver, DataFolderIsKeptAcrossRuns) {
    auto dir = std::filesystem::temp_directory_path() / ("th-driver-data-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would let the log check pass on an old
    // file.
    std::filesystem::remove_all(dir);
    DriverRun r = Drive("press MenuPanel/AddButton\n", "--data-dir " + dir.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "tavrinhollow.log"));
    std::filesystem::remove_all(dir);
}
