// The headless driver takes object paths with or without the canvas's own name in front.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_run.h"

TEST(DriverPaths, TheCanvasNameInFrontIsOptional) {
    gametest::DriverRun r = gametest::RunDriver(R"(press mainCanvas/MenuPanel/AddButton
press MenuPanel/AddButton
expect-text mainCanvas/MenuPanel/CountText 2
expect-text MenuPanel/CountText 2
expect-active mainCanvas true
print mainCanvasX/MenuPanel/CountText
)", "--demo --seed 7");
    // Only the last step fails: "mainCanvasX" is not the canvas.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("step failed (line 6)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("step failed (line 1"), std::string::npos) << r.out;
}
