// A fatal stop at start-up in the game binary: the terminal says why, and the page the player
// was told to open shows the same until the player ends the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <httplib.h>

#include "engine/atomic_file.h"
#include "tests/support/driver_run.h"
#include "tests/support/fresh_dir.h"
#include "tests/support/server_process.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

TEST(GameStop, ADamagedSaveAtStartUpIsShownOnThePageUntilTheProgramEnds) {
    const fs::path dir = gametest::FreshDir("th-stoppage-");
    ASSERT_EQ(gametest::RunDriver("wait 3\n", "--data-dir " + dir.string()).status, 0);
    auto hash = *eng::ReadWholeFile(dir / "Shop.db");
    hash[hash.size() / 2] ^= 0x01;
    eng::WriteFileAtomic(dir / "Shop.db", hash);

    int out = -1;
    pid_t pid = gametest::Spawn({std::string(TH_BIN_DIR) + "/tavrinhollow", "--port", "0", "--data-dir", dir.string()}, out);
    // "http://127.0.0.1:PORT/?token=T"
    const std::string address = gametest::ReadLine(out);
    const size_t colon = address.rfind(':'), slash = address.find('/', colon), token = address.find("token=");
    ASSERT_TRUE(colon != std::string::npos && slash != std::string::npos && token != std::string::npos) << address;
    const int port = std::stoi(address.substr(colon + 1, slash - colon - 1));

    // A page that comes well after the stop still gets it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program is still serving the page";
    httplib::Client page("127.0.0.1", port);
    page.set_read_timeout(5, 0);
    std::string events;
    page.Get(("/events?" + address.substr(token)).c_str(), [&](const char* data, size_t n) {
        events.append(data, n);
        return events.find("\"stopped\"") == std::string::npos;
    });
    EXPECT_NE(events.find(R"("op":"stopped")"), std::string::npos) << events;
    EXPECT_NE(events.find("db have been change outside game!"), std::string::npos) << events;

    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    close(out);
    fs::remove_all(dir);
}
