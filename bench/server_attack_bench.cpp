// The real server binary under a password flood: 64 connections of wrong passwords from one
// loopback address, while another player's notices are timed from another; against the same
// player's notices with no flood.
#include <atomic>
#include <chrono>
#include <thread>

#include "goals.h"
#include "tests/support/server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAttackers = 64, kNotices = 20;

// The median milliseconds of kNotices notice requests, each on a new connection.
double NoticeP50(const gametest::ServerProcess& server) {
    const nlohmann::ordered_json notice = {{"code", 1}, {"uid", "0a1b2c3d4e"}, {"languageCode", "en"}};
    std::vector<double> ms;
    for (int i = 0; i < kNotices; ++i) {
        const auto start = Clock::now();
        if (!server.Ask(notice, "127.0.0.3").is_object()) std::abort();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return bench::Median(ms);
}

// The notices' p50 while kAttackers threads send wrong passwords from 127.0.0.2, each paced by
// 10 ms (so this process's side of the flood leaves the machine to the server) and stopping
// after 20 s at the latest.
double NoticeP50UnderFlood(const gametest::ServerProcess& server) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> flood;
    for (int c = 0; c < kAttackers; ++c)
        flood.emplace_back([&, c] {
            const auto end = Clock::now() + std::chrono::seconds(20);
            for (int i = 0; !stop && Clock::now() < end; ++i) {
                server.Ask({{"code", 7}, {"uid", "ffffff" + std::to_string(1000 + c)}, {"account", "victim01"},
                            {"password", "guess" + std::to_string(i)}},
                           "127.0.0.2", false);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double p50 = NoticeP50(server);
    stop = true;
    for (auto& t : flood) t.join();
    return p50;
}

// The ratio for a server with `args`: median over rounds of flood p50 / quiet p50.
double FloodRatio(int rounds, std::vector<std::string> args) {
    // Its log (a line per request, thousands under the flood) goes to a file, not the goals' table.
    gametest::ServerProcess server({.fileSizeLimit = 0, .logToFile = true, .args = std::move(args)});
    server.Ask({{"code", 5}, {"uid", "0a1b2c3d4e"}, {"account", "victim01"}, {"password", "abc123"}}, "127.0.0.3");
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        const double quiet = NoticeP50(server);
        ratios.push_back(NoticeP50UnderFlood(server) / quiet);
    }
    return bench::Median(ratios);
}

bench::GoalRegistration floodGoal{{"notice p50 under a password flood / quiet", "x (median of rounds)", 2.0, false,
                                   [](int rounds) { return FloodRatio(rounds, {}); }}};
// The same with every request answered by a fixed reply: what the transport alone gives.
bench::FigureRegistration floodFloor{"the same, fixed reply", "x (median of rounds)",
                                     [](int rounds) { return FloodRatio(rounds, {"--fixed-reply"}); }};

}  // namespace
