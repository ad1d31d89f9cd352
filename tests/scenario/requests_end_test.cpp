// A request under way never holds the game up: a server that drips its answer one byte at a
// time is cut off at the time-out, and quitting, a signal or the driver's end do not wait for it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/scenario/fake_server.h"
#include "tests/support/fresh_dir.h"
#include "tests/support/server_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An answer that would take minutes: a byte a second.
gametest::FakeReply Drip() { return {200, std::string(300, 'x'), 0, 1000}; }

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits for pid at most `seconds`; kills it after that. Its exit status, or -1 when killed.
int WaitAtMost(pid_t pid, double seconds) {
    const auto start = Clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (SecondsSince(start) > seconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(20000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(RequestsEnd, TheDriverEndsWhileTheLoadingNoticeIsStillDripping) {
    gametest::FakeServer fake;
    fake.Reply(Drip());
    fake.PointGameAtIt();
    const fs::path dir = gametest::FreshDir("th-drip-driver-");
    // The loading sends the notice at once; the script's end comes long before the answer, while
    // the request is still connecting or dripping.
    const std::string script = (dir / "s.txt").string();
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fputs("wait 4\n", f);
    std::fclose(f);
    int out = -1;
    const auto start = Clock::now();
    pid_t pid = gametest::Spawn({std::string(TH_BIN_DIR) + "/tavrinhollow-headless", "--data-dir", dir.string(),
                                 "--script", script},
                                out);
    close(out);
    EXPECT_EQ(WaitAtMost(pid, 20), 0);
    EXPECT_LT(SecondsSince(start), 10.0);
    fs::remove_all(dir);
}

TEST(RequestsEnd, TheGameEndsOnSigtermAndCtrlCWhileARequestIsUnderWay) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        gametest::FakeServer fake;
        fake.Reply(Drip());
        fake.PointGameAtIt();
        const fs::path dir = gametest::FreshDir("th-drip-game-");
        int out = -1;
        pid_t pid = gametest::Spawn(
            {std::string(TH_BIN_DIR) + "/tavrinhollow", "--port", "0", "--data-dir", dir.string()}, out);
        ASSERT_NE(gametest::ReadLine(out).find("http://127.0.0.1:"), std::string::npos);
        // The loading's notice reaches the server, which starts dripping.
        const auto sent = Clock::now();
        while (fake.Requests().empty() && SecondsSince(sent) < 10) usleep(20000);
        ASSERT_FALSE(fake.Requests().empty());
        const auto start = Clock::now();
        kill(pid, sig);
        EXPECT_EQ(WaitAtMost(pid, 20), 0);
        EXPECT_LT(SecondsSince(start), 5.0);
        close(out);
        fs::remove_all(dir);
    }
}
