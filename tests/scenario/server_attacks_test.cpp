// The real server binary on loopback under the attacks its rules bound: a password flood from
// one address while another player is served, guesses at an account while its owner logs in
// elsewhere, bouts outside the game or reported without a fight, the daily cap of paid wins, the
// files' modes, a disk that refuses writes, and operator commands given wrong input. Each
// attack is bounded in count and time; addresses are picked in 127.0.0.0/8.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/server_process.h"

using gametest::ServerProcess;

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// A player's requests from its own address.
struct Player {
    const ServerProcess& server;
    std::string source, uid;
    Json Ask(int code, Json fields = Json::object(), bool check = true) const {
        fields["code"] = code;
        fields["uid"] = uid;
        fields["languageCode"] = "en";
        return server.Ask(fields, source, check);
    }
    std::string Result(int code, Json fields = Json::object()) const {
        Json a = Ask(code, std::move(fields));
        return a.is_object() ? a["result"].get<std::string>() : "(no answer)";
    }
};

Json Login(const std::string& account, const std::string& password) {
    return {{"account", account}, {"password", password}};
}

// A snapshot a level-10 player could report.
Json Snapshot(int targetPid, const std::string& name = "Rival") {
    return gametest::BoutSnapshot(targetPid, {.name = name, .counts = 0});
}

mode_t Mode(const std::filesystem::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

}  // namespace

TEST(ServerAttacks, APasswordFloodFromOneAddressLeavesOtherPlayersFast) {
    ServerProcess server;
    const Player player{server, "127.0.0.3", "0a1b2c3d4e"};
    ASSERT_EQ(player.Result(5, Login("honest01", "abc123")), "");
    auto noticeP50 = [&] {
        std::vector<double> ms;
        for (int i = 0; i < 30; ++i) {
            const auto start = Clock::now();
            EXPECT_TRUE(player.Ask(1).is_object());
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    const double quiet = noticeP50();
    // 64 connections of wrong passwords from one address: at most 3 s or 100 requests each
    // (some hundreds a second in all).
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::vector<std::thread> flood;
    for (int c = 0; c < 64; ++c)
        flood.emplace_back([&, c] {
            const Player guesser{server, "127.0.0.2", "ffffffff" + std::to_string(10 + c)};
            const auto end = Clock::now() + std::chrono::seconds(3);
            for (int i = 0; i < 100 && !stop && Clock::now() < end; ++i) {
                guesser.Ask(7, Login(i % 2 ? "honest01" : "invented" + std::to_string(c * 100 + i), "guess" + std::to_string(i)),
                            false);
                ++sent;
                // Paced a little, so the test's own side of the flood does not take the machine.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double loud = noticeP50();
    EXPECT_EQ(player.Result(7, Login("honest01", "abc123")), "This account has no backup yet.")
        << "the owner's right password from another address opens the account under attack";
    stop = true;
    for (auto& t : flood) t.join();
    // What the flood adds to another player's request, whatever the transport's own time.
    EXPECT_LT(loud - quiet, 100.0) << "another player's notice p50: " << quiet << " ms quiet, " << loud
                                   << " ms under the flood (" << sent << " guesses)";
    // Four hash workers of 19 MiB each, and the rest of the server (the sanitizers' shadow
    // memory doubles it).
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kBoundMiB = 512;
#else
    constexpr long kBoundMiB = 256;
#endif
    EXPECT_LT(gametest::ProcessStatusKiB(server.Pid(), "VmHWM") / 1024, kBoundMiB) << "the server's peak memory in MiB";
}

TEST(ServerAttacks, GuessesSlowTheGuesserWhileTheOwnerStillLogsIn) {
    ServerProcess server;
    const Player owner{server, "127.0.0.5", "0a1b2c3d4e"}, guesser{server, "127.0.0.6", "0a1b2c3d4f"};
    ASSERT_EQ(owner.Result(5, Login("owner001", "abc123")), "");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(guesser.Result(7, Login("owner001", "wrong1")), "Wrong account or password.");
    EXPECT_EQ(guesser.Result(7, Login("owner001", "abc123")),
              "Too many wrong passwords for this account. Please wait and try again.")
        << "the guessing address waits, even with the right password";
    EXPECT_EQ(guesser.Result(7, Login("other001", "abc123")),
              "Too many wrong passwords from your address. Please wait and try again.");
    EXPECT_EQ(owner.Result(7, Login("owner001", "abc123")), "This account has no backup yet.");
    // Signing up needs six characters.
    EXPECT_EQ(owner.Result(5, Login("owner002", "abc12")), "The password needs 6 to 128 letters and digits.");
}

TEST(ServerAttacks, BoutsOutsideTheGameOrWithoutAFightAreRefused) {
    ServerProcess server;
    const Player rival{server, "127.0.0.7", "1111111111"}, cheat{server, "127.0.0.8", "2222222222"};
    ASSERT_EQ(rival.Result(9, Snapshot(0)), "");
    Json huge = Snapshot(1);
    huge["mLevel"] = 10'000'000;
    EXPECT_EQ(cheat.Result(9, huge), "Your fighter is outside what the game allows.");
    Json unknownHero = Snapshot(1);
    unknownHero["mHero"] = "NoSuchHero";
    EXPECT_EQ(cheat.Result(9, unknownHero), "Your fighter is outside what the game allows.");
    EXPECT_EQ(cheat.Result(9, Snapshot(1, "Cheat\n1. (2) Lv150 Cheat  999 wins")),
              "A name on the board is one line of 1 to 16 characters.");
    std::string board;
    ASSERT_EQ(server.Operator({"list-board"}, &board), 0);
    EXPECT_EQ(board.find("Cheat"), std::string::npos) << "nothing refused was stored:\n" << board;
    EXPECT_EQ(board.find("10000000"), std::string::npos) << board;
    // A report at once after the opening is not a fight.
    Json begin = cheat.Ask(9, Snapshot(1, "Cheat"));
    ASSERT_EQ(begin["result"], "");
    Json win = {{"pkVersion", 1}, {"pid", begin["pid"]}, {"targetPid", 1}, {"fightResult", "win"}};
    EXPECT_EQ(cheat.Result(10, win), "That bout cannot be over yet.");
}

TEST(ServerAttacks, PaidWinsStopAtTenADay) {
    ServerProcess server;
    const Player rival{server, "127.0.0.9", "3333333333"}, player{server, "127.0.0.10", "4444444444"};
    ASSERT_EQ(rival.Result(9, Snapshot(0)), "");
    int paid = 0;
    for (int i = 0; i < 11; ++i) {
        Json begin = player.Ask(9, Snapshot(1, "Player"));
        ASSERT_EQ(begin["result"], "");
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        ASSERT_EQ(player.Result(10, {{"pkVersion", 1}, {"pid", begin["pid"]}, {"targetPid", 1}, {"fightResult", "win"}}), "");
        paid += player.Ask(8, {{"pkVersion", 1}})["rewardCount"].get<int>();
    }
    EXPECT_EQ(paid, 10 * 20) << "ten wins paid, the eleventh counted only";
    std::string board;
    ASSERT_EQ(server.Operator({"list-board"}, &board), 0);
    EXPECT_NE(board.find("wins 11"), std::string::npos) << board;
}

TEST(ServerAttacks, TheFilesAreTheUsersAlone) {
    ServerProcess server;
    if (!server.Database().empty()) GTEST_SKIP() << "the database is not in the data folder";
    const Player player{server, "127.0.0.11", "5555555555"};
    ASSERT_EQ(player.Result(5, Login("modes001", "abc123")), "");
    EXPECT_EQ(Mode(server.DataDir()), 0700u);
    for (const char* f : {"server.db", "server.db-wal", "server.db-shm", "key.pem", "cert.pem", "server-key.pem",
                          "server.pem"}) {
        ASSERT_TRUE(std::filesystem::exists(server.DataDir() / f)) << f;
        EXPECT_EQ(Mode(server.DataDir() / f), 0600u) << f;
    }
}

TEST(ServerAttacks, ADiskThatRefusesWritesIsAStorageFaultNotBusy) {
    // Files of the server may not grow beyond 1 MiB: a backup of 2 MiB cannot reach the disk.
    ServerProcess server({.fileSizeLimit = 1 << 20, .logToFile = true, .args = {}});
    if (!server.Database().empty()) GTEST_SKIP() << "the database is not in the data folder";
    const Player player{server, "127.0.0.12", "6666666666"};
    ASSERT_EQ(player.Result(5, Login("full0001", "abc123")), "");
    const std::string save = std::string(size_t{2} << 20, 'A');  // Base64 of 1.5 MiB
    Json backup = Login("full0001", "abc123");
    for (const char* f : {"level", "vipLevel", "gold", "goldPay", "goldAd", "goldExchange", "goldAh"}) backup[f] = 1;
    backup["db"] = save;
    backup["validDb"] = "QUJD";
    EXPECT_EQ(player.Result(6, backup), "The server cannot store anything at the moment. Please try again later.");
    EXPECT_EQ(player.Result(7, Login("full0001", "abc123")), "This account has no backup yet.") << "and the server goes on";
    const std::string log = server.Log();
    EXPECT_NE(log.find("storage fault, the disk refused a write"), std::string::npos) << log;
}

TEST(ServerAttacks, OperatorCommandsRefuseWhatCannotBeMeant) {
    ServerProcess server;
    std::string out;
    EXPECT_NE(server.Operator({"credit-order", "--uid", "player1", "--order-id", "O-1", "--gold", "600"}, &out), 0);
    EXPECT_NE(out.find("ten characters"), std::string::npos) << out;
    EXPECT_EQ(server.Operator({"credit-order", "--uid", "0a1b2c3d4e", "--order-id", "O-1", "--gold", "600"}, &out), 0);
    EXPECT_EQ(out.rfind("order O-1 credited to 0a1b2c3d4e (gold 600, gold-ext 0) in ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line";
    EXPECT_NE(server.Operator({"add-gift-code", "--code", "BAD1", "--type", "item", "--item-id", "987654", "--item-count", "1",
                               "--assets-dir", TH_BIN_DIR "/assets"}, &out), 0);
    EXPECT_NE(out.find("no item 987654"), std::string::npos) << out;

    // A folder without a database: refused, unless --create; two commands at once wait for each other.
    const std::filesystem::path fresh = server.DataDir() / "fresh";
    EXPECT_NE(gametest::RunServerCommand({"set-notice", "--data-dir", fresh.string(), "Hello"}, &out), 0);
    EXPECT_NE(out.find("no database"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(fresh / "server.db"));
    std::vector<std::thread> both;
    std::atomic<int> failed{0};
    for (const char* language : {"en", "zh"})
        both.emplace_back([&, language] {
            failed += gametest::RunServerCommand({"set-notice", "--create", "--data-dir", fresh.string(), "--language", language, "Hello"}) != 0;
        });
    for (auto& t : both) t.join();
    EXPECT_EQ(failed, 0);
}
