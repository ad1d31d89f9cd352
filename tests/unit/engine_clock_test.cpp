// The wall clock the game reads: virtual (start time plus game time) unless the real one is asked.
#include <chrono>
#include <memory>

#include "engine_fixture.h"
#include "game/data/g.h"

using namespace enginetest;

namespace {

std::unique_ptr<eng::App> MakeApp(const std::filesystem::path& dir, bool realClock) {
    eng::AppOptions o = TestAppOptions(dir);
    o.realClock = realClock;
    o.clockStartMicros = 1'000'000'000'000'000;  // a fixed start, in microseconds
    auto app = std::make_unique<eng::App>(o, [](eng::App& a) { return std::make_unique<TestController>(a); });
    app->Start();
    return app;
}

int64_t SystemMicros() {
    namespace ch = std::chrono;
    return ch::duration_cast<ch::microseconds>(ch::system_clock::now().time_since_epoch()).count();
}

}  // namespace

TEST_F(EngineApp, VirtualClockAdvancesWithGameTimeAndTheGameReadsIt) {
    auto a = MakeApp(dir, false);
    EXPECT_EQ(a->NowMicros(), 1'000'000'000'000'000);
    const int64_t before = G::DateTimeToUnixTimestamp(DateTime::Now());
    a->Advance(3601);
    EXPECT_NEAR(static_cast<double>(a->NowMicros() - 1'000'000'000'000'000), 3601e6, 1e5);
    // An hour of frames is an hour of the game's "now", whatever the device clock did.
    EXPECT_NEAR(static_cast<double>(G::DateTimeToUnixTimestamp(DateTime::Now()) - before), 3601, 1);
}

TEST_F(EngineApp, RealClockIgnoresGameTime) {
    auto a = MakeApp(dir, true);
    a->Advance(3600);
    EXPECT_LT(std::abs(static_cast<double>(a->NowMicros() - SystemMicros())), 60e6);
}
