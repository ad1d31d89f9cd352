// The headless driver runs the game itself: a first start ends on the language panel, a
// restart on the same folder ends on the main panel, and the back key opens the quit panel.
#include <gtest/gtest.h>

#include "tests/support/driver_run.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using gametest::DriverRun;

DriverRun Drive(const std::string& script, const std::string& flags) { return gametest::RunDriver(script, flags); }

}  // namespace

TEST(ShellDriver, FirstStartThenRestartThenBackKey) {
    DriverRun r = Drive(R"(# first start: the loading panel, then the language panel
expect-active LoadingPanel true
print LoadingPanel/Image/EmailText
wait 1
print LoadingPanel/ProgressText
wait 3.2
expect-active LanguagePanel true
expect-active MenuPanel true
get mLevel
restart
wait 4.2
expect-active MainPanel true
expect-active LanguagePanel false
back
back
expect-active QuitPanel true
press QuitPanel/CancelButton
expect-active QuitPanel false
)",
                  "--seed 3 --language zh");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Email: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("33%"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n1\n"), std::string::npos) << r.out;
}

TEST(ShellDriver, TheQuitQuestionHoldsTheTownBeneathIt) {
    DriverRun r = Drive("wait 4.2\nback\npress MenuPanel/Buttons/MainButton\n", "--seed 3");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("covered by mainCanvas/QuitPanel"), std::string::npos) << r.out;
}

TEST(ShellDriver, ConfirmingTheQuitPanelEndsTheRun) {
    DriverRun r = Drive("wait 4.2\nback\npress QuitPanel/ConfirmButton\nexpect-active QuitPanel true\n", "--seed 3");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("the game is not running"), std::string::npos) << r.out;
}
