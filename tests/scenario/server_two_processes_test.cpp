// Two server processes on one PostgreSQL database, as an operator runs them behind a proxy: an
// account made on one restores on the other, one-use rules hold across both (a gift code, a
// board number), and a process killed (SIGKILL) during a write load loses no answered request,
// checked through the other; the password back-off set through one holds on the other. Skipped
// where PostgreSQL is not installed.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

using gametest::PgDatabase;
using gametest::ServerProcess;
using Json = nlohmann::json;

namespace {

// Requests as the game sends them (encrypted form field), to one server.
class Client {
public:
    // From a loopback source address of its own when given (the server keeps per-source limits).
    explicit Client(const ServerProcess& s, const std::string& source = "") : cli_(s.Client(source)) {
        cli_->set_connection_timeout(5);
        cli_->set_read_timeout(20);
    }
    // The answer, or null when there was none (the server is gone).
    Json Ask(int code, Json fields, const std::string& uid) {
        fields["code"] = code;
        fields["uid"] = uid;
        fields["languageCode"] = "en";
        return gametest::AskOn(*cli_, fields);
    }

private:
    std::unique_ptr<httplib::SSLClient> cli_;
};

std::string Result(const Json& a) { return a.is_object() ? a.value("result", std::string("<none>")) : "<no answer>"; }

// A snapshot a level-10 player could report.
Json Snapshot(int targetPid, const std::string& name) {
    return gametest::BoutSnapshot(targetPid, {.name = name, .totals = 10});
}

class ServerTwoProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = gametest::PostgresUnavailable(); !why.empty()) GTEST_SKIP() << "PostgreSQL: " << why;
        db = std::make_unique<PgDatabase>();
        one = std::make_unique<ServerProcess>(db->Uri(), std::vector<std::string>{});
        other = std::make_unique<ServerProcess>(db->Uri(), std::vector<std::string>{});
    }
    void TearDown() override {
        one.reset();
        other.reset();
        db.reset();
    }
    std::unique_ptr<PgDatabase> db;
    std::unique_ptr<ServerProcess> one, other;
};

}  // namespace

TEST_F(ServerTwoProcesses, AnAccountMadeOnOneRestoresOnTheOther) {
    Client a(*one), b(*other);
    EXPECT_EQ(Result(a.Ask(5, {{"account", "player01"}, {"password", "abc123"}}, "dev1")), "");
    EXPECT_EQ(Result(b.Ask(5, {{"account", "player01"}, {"password", "other1"}}, "dev2")),
              "This account is already taken.");
    Json backup = {{"account", "player01"}, {"password", "abc123"}, {"level", 5}, {"vipLevel", 1}, {"gold", 10},
                   {"goldPay", 0}, {"goldAd", 0}, {"goldExchange", 0}, {"goldAh", 10}, {"db", "QUJD"}, {"validDb", "REVG"}};
    EXPECT_EQ(Result(a.Ask(6, backup, "dev1")), "");
    Json restored = b.Ask(7, {{"account", "player01"}, {"password", "abc123"}}, "dev2");
    ASSERT_EQ(Result(restored), "");
    EXPECT_EQ(restored["db"], "QUJD");
    EXPECT_EQ(restored["validDb"], "REVG");
    EXPECT_EQ(Result(b.Ask(7, {{"account", "player01"}, {"password", "wrong9"}}, "dev2")), "Wrong account or password.");
}

TEST_F(ServerTwoProcesses, AOneUseGiftCodeUsedOnOneIsRefusedOnTheOther) {
    ASSERT_EQ(one->Operator({"add-gift-code", "--code", "ONCE", "--type", "normal", "--gold", "50"}), 0);
    Client a(*one), b(*other);
    Json used = a.Ask(2, {{"cdkey", "ONCE"}}, "player1");
    EXPECT_EQ(used["cdkeyResult"], "");
    EXPECT_EQ(used["gameGold"], 50);
    EXPECT_EQ(b.Ask(2, {{"cdkey", "ONCE"}}, "player2")["cdkeyResult"], "This gift code does not exist or has been used up.");
    EXPECT_EQ(b.Ask(2, {{"cdkey", "ONCE"}}, "player1")["cdkeyResult"], "You have already used this gift code.");
    // An order credited through one is answered by the other.
    ASSERT_EQ(other->Operator({"credit-order", "--uid", "0123456789", "--order-id", "O-1", "--gold", "600"}), 0);
    EXPECT_EQ(a.Ask(4, Json::object(), "0123456789")["orderId"], "O-1");
}

// Wrong passwords through one process make the account wait on the other, for the guessing
// source; the owner's right password from another source still opens it there.
TEST_F(ServerTwoProcesses, ThePasswordBackOffSetOnOneHoldsOnTheOther) {
    Client guesserOnOne(*one, "127.0.0.2"), guesserOnOther(*other, "127.0.0.2"), owner(*other, "127.0.0.3");
    ASSERT_EQ(Result(owner.Ask(5, {{"account", "player01"}, {"password", "abc123"}}, "dev1")), "");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Result(guesserOnOne.Ask(7, {{"account", "player01"}, {"password", "wrong9"}}, "dev2")),
                  "Wrong account or password.");
    EXPECT_EQ(Result(guesserOnOther.Ask(7, {{"account", "player01"}, {"password", "abc123"}}, "dev2")),
              "Too many wrong passwords for this account. Please wait and try again.");
    EXPECT_EQ(Result(owner.Ask(7, {{"account", "player01"}, {"password", "abc123"}}, "dev1")),
              "This account has no backup yet.");
}

// Many players at once on both processes: a code of 5 uses is granted exactly 5 times, and the
// new board numbers are each given once, none skipped.
TEST_F(ServerTwoProcesses, OneUseRulesHoldUnderARaceAcrossBoth) {
    ASSERT_EQ(one->Operator({"add-gift-code", "--code", "FIVE", "--type", "normal", "--gold", "5", "--uses", "5"}), 0);
    constexpr int kPlayers = 24;
    std::atomic<int> granted{0}, usedUp{0};
    std::mutex m;
    std::vector<int> pids;
    std::vector<std::thread> threads;
    for (int p = 0; p < kPlayers; ++p)
        threads.emplace_back([&, p] {
            Client c(p % 2 ? *one : *other, "127.0.1." + std::to_string(p + 1));
            const std::string uid = "racer" + std::to_string(p);
            Json g = c.Ask(2, {{"cdkey", "FIVE"}}, uid);
            if (g.is_object() && g["cdkeyResult"] == "") ++granted;
            if (g.is_object() && g["cdkeyResult"] == "This gift code does not exist or has been used up.") ++usedUp;
            Json pk = c.Ask(9, Snapshot(0, uid), uid);
            std::lock_guard lock(m);
            if (pk.is_object() && pk.contains("pid")) pids.push_back(pk["pid"].get<int>());
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(granted.load(), 5);
    EXPECT_EQ(usedUp.load(), kPlayers - 5);
    std::set<int> distinct(pids.begin(), pids.end());
    EXPECT_EQ(pids.size(), size_t{kPlayers});
    EXPECT_EQ(distinct.size(), pids.size()) << "a number given twice";
    EXPECT_EQ(*distinct.rbegin(), kPlayers) << "a number skipped";
}

// Writers on both processes; one process is killed mid-load. Every request that was answered
// holds on the survivor: the gift-code use, the board number, the account.
TEST_F(ServerTwoProcesses, AKilledProcessLosesNoAnsweredRequest) {
    ASSERT_EQ(one->Operator({"add-gift-code", "--code", "MANY", "--type", "normal", "--gold", "1", "--uses",
                             "1000000"}),
              0);
    struct Answered {
        std::string uid;
        bool gift = false;
        int pid = 0;
        bool account = false;
    };
    std::mutex m;
    std::vector<Answered> answered;
    std::atomic<bool> stop{false};
    std::atomic<int> onKilled{0};
    constexpr int kWriters = 8;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            ServerProcess& target = w % 2 ? *one : *other;
            for (int i = 0; i < 400 && !stop; ++i) {
                // A player of its own address each time, within the per-source limits.
                Client c(target, "127.2." + std::to_string(w) + "." + std::to_string(i % 250 + 1));
                Answered a;
                a.uid = "w" + std::to_string(w) + "n" + std::to_string(i);
                Json gift = c.Ask(2, {{"cdkey", "MANY"}}, a.uid);
                a.gift = gift.is_object() && gift.value("cdkeyResult", std::string("x")).empty();
                Json pk = c.Ask(9, Snapshot(0, a.uid), a.uid);
                if (pk.is_object() && pk.contains("pid")) a.pid = pk["pid"].get<int>();
                if (i % 8 == 0)
                    a.account = Result(c.Ask(5, {{"account", "acct-" + a.uid}, {"password", "abc123"}}, a.uid)) == "";
                if (w % 2 && !a.gift && a.pid == 0) ++onKilled;
                std::lock_guard lock(m);
                answered.push_back(a);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::signal(SIGPIPE, SIG_IGN);  // a write to the killed server's connection fails instead
    one->Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    for (auto& t : writers) t.join();
    ASSERT_GT(onKilled.load(), 0) << "the writers on the killed process saw it go";

    int gifts = 0, numbers = 0, accounts = 0, checked = 0;
    std::set<int> pids;
    for (const Answered& a : answered) {
        SCOPED_TRACE(a.uid);
        Client check(*other, "127.3." + std::to_string(checked / 250) + "." + std::to_string(checked % 250 + 1));
        ++checked;
        if (a.gift) {
            ++gifts;
            EXPECT_EQ(check.Ask(2, {{"cdkey", "MANY"}}, a.uid)["cdkeyResult"], "You have already used this gift code.");
        }
        if (a.pid) {
            ++numbers;
            EXPECT_TRUE(pids.insert(a.pid).second) << "number " << a.pid << " given twice";
            EXPECT_EQ(check.Ask(9, Snapshot(0, a.uid), a.uid)["pid"], a.pid);
        }
        if (a.account) {
            ++accounts;
            EXPECT_EQ(Result(check.Ask(5, {{"account", "acct-" + a.uid}, {"password", "abc123"}}, a.uid)),
                      "This account is already taken.");
        }
    }
    EXPECT_GT(gifts, 20);
    EXPECT_GT(numbers, 20);
    EXPECT_GT(accounts, 2);
}

// One process whose database is not there yet: it answers busy, then serves once the database
// exists, and again after every connection to it was cut (as by a restart of the database).
TEST(ServerOnPostgres, BusyWhileTheDatabaseIsAwayThenItConnectsAgainByItself) {
    if (std::string why = gametest::PostgresUnavailable(); !why.empty()) GTEST_SKIP() << "PostgreSQL: " << why;
    PgDatabase db(false);
    ServerProcess server(db.Uri(), {});
    Client c(server);
    const std::string busy = "The server is busy, please try again.";
    EXPECT_EQ(Result(c.Ask(1, Json::object(), "dev1")), busy);
    db.Create();
    ASSERT_EQ(server.Operator({"set-notice", "--language", "en", "Welcome back"}), 0);
    EXPECT_EQ(c.Ask(1, Json::object(), "dev1")["notice"], "Welcome back");
    db.DropConnections();
    EXPECT_EQ(c.Ask(1, Json::object(), "dev1")["notice"], "Welcome back") << "a lost connection is replaced";
    EXPECT_EQ(Result(c.Ask(5, {{"account", "player01"}, {"password", "abc123"}}, "dev1")), "");
}
