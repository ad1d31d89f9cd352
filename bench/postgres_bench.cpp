// The game server on PostgreSQL: two server processes on one database (as behind a proxy)
// against one process on SQLite, under the same mixed load from 64 clients; and each process's
// memory as the database grows to 10,000 accounts. Real server binaries on loopback; the
// cluster is this benchmark's own (tests/support/pg_cluster.sh, PostgreSQL's durable defaults).
// Without PostgreSQL the goals are skipped with a message.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include <httplib.h>

#include "goals.h"
#include "engine/crypto.h"
#include "server/rules.h"
#include "server/storage.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

namespace {

constexpr int kClients = 64, kPerClient = 10;

// A request of the mix, all storage work (password hashing costs the same on either engine and
// is bounded per process): notice, a gift code used by a new player (a write to one hot row),
// bout begin (the player's snapshot and bout), board refresh, order check (a grant).
nlohmann::ordered_json MixRequest(int i, int client, int run) {
    nlohmann::ordered_json j;
    const std::string uid = "u" + std::to_string(client);
    switch (i % 5) {
        case 0: break;
        case 1: j["cdkey"] = "BENCHCODE"; break;
        case 2: j = gametest::BoutSnapshot(1, {.name = "LiuBei"}); break;
        case 3: j = {{"pkVersion", 1}}; break;
        case 4: break;
    }
    static const int codes[] = {1, 2, 9, 8, 4};
    j["code"] = codes[i % 5];
    // A gift code goes to a new player each time, so that each use is a grant.
    j["uid"] = i % 5 == 1 ? "g" + std::to_string(run) + "x" + std::to_string(client) + "x" + std::to_string(i) : uid;
    j["platform"] = "linux";
    j["languageCode"] = "en";
    return j;
}

// The mix's gift code and an order for each client, written before the servers start.
void Prepare(server::Storage& s) {
    server::InTransaction(s, [&] {
        server::GiftCode g;
        g.code = "BENCHCODE";
        g.type = "normal";
        g.useLimit = 1000000000;
        s.AddGiftCode(g);
        for (int c = 0; c < kClients; ++c) s.AddOrder("order-" + std::to_string(c), "u" + std::to_string(c), 600, 0);
    });
}

// Server processes on one engine: SQLite (one process) or PostgreSQL (`processes` on one database).
struct Deployment {
    std::unique_ptr<gametest::PgDatabase> db;
    std::vector<std::unique_ptr<gametest::ServerProcess>> servers;
    std::atomic<int> failed{0};  // answers missing, busy, or a gift code refused
    int runs = 0;

    Deployment(bool postgres, int processes, const std::vector<std::string>& extraArgs = {}) {
        if (postgres) {
            db = std::make_unique<gametest::PgDatabase>();
            auto s = server::OpenPostgresStorage(db->Uri(), 1, true);
            Prepare(*s);
            for (int p = 0; p < processes; ++p)
                servers.push_back(std::make_unique<gametest::ServerProcess>(db->Uri(), extraArgs, true));
        } else {
            servers.push_back(std::make_unique<gametest::ServerProcess>("", extraArgs, true));
            // The server made the file's schema; the mix's rows go in beside it.
            auto s = server::OpenSqliteStorage((servers[0]->DataDir() / "server.db").string());
            Prepare(*s);
        }
    }

    // kClients clients, each sending kPerClient requests of the mix on one kept-alive
    // connection, spread over the processes as a proxy would; each run's clients come from
    // loopback addresses of their own, as players do (the server limits each source).
    void RunMix() {
        const int run = runs++;
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c)
            threads.emplace_back([&, c] {
                const gametest::ServerProcess& s = *servers[static_cast<size_t>(c) % servers.size()];
                auto cli = s.Client("127." + std::to_string(10 + run / 256 % 200) + "." + std::to_string(run % 256) +
                                    "." + std::to_string(c + 1));
                cli->set_keep_alive(true);
                cli->set_read_timeout(60);
                for (int i = 0; i < kPerClient; ++i) {
                    const auto a = gametest::AskOn(*cli, MixRequest(i, c, run));
                    if (!a.is_object() || a.value("result", "") == "The server is busy, please try again." ||
                        a.value("cdkeyResult", "") != "")
                        ++failed;
                }
            });
        for (auto& t : threads) t.join();
    }
};

// Why the PostgreSQL goals cannot run here, said once; "" when they can.
std::string Unavailable() {
    gametest::pgClusterDurable = true;
    const std::string why = gametest::PostgresUnavailable();
    static bool said = false;
    if (!why.empty() && !said) {
        std::fprintf(stderr, "PostgreSQL goals skipped: %s\n", why.c_str());
        said = true;
    }
    return why;
}

bench::GoalRegistration throughputGoal{
    {"server mix: PostgreSQL x2 / SQLite", "x SQLite's throughput (median of paired rounds)", 0.5, true,
     [](int rounds) -> double {
         if (!Unavailable().empty()) return double(NAN);
         Deployment postgres(true, 2), sqlite(false, 1);
         postgres.RunMix();  // warm both
         sqlite.RunMix();
         postgres.failed = 0;
         sqlite.failed = 0;
         // PostgreSQL's throughput over SQLite's = SQLite's time over PostgreSQL's.
         const double v = bench::PairedRatio(rounds, [&] { sqlite.RunMix(); }, [&] { postgres.RunMix(); });
         if (postgres.failed || sqlite.failed)
             std::fprintf(stderr, "server mix: %d busy or failed answers on PostgreSQL, %d on SQLite\n",
                          postgres.failed.load(), sqlite.failed.load());
         return postgres.failed ? 0.0 : v;  // busy answers miss the goal
     }}};

bench::GoalRegistration memoryGoal{
    {"server RSS at 10,000 accounts (PG)", "MiB growth per process (largest of 2)", 16.0, false, [](int) -> double {
         if (!Unavailable().empty()) return double(NAN);
         Deployment d(true, 2);
         d.RunMix();
         d.RunMix();
         std::vector<long> before;
         for (auto& s : d.servers) before.push_back(gametest::ProcessStatusKiB(s->Pid(), "VmRSS"));
         {
             auto storage = server::OpenPostgresStorage(d.db->Uri(), 1, true);
             const std::string hash = server::HashPassword("Bench123");
             server::Backup b;
             b.db = eng::crypto::Base64Encode(std::vector<uint8_t>(2048, 7));  // a small save each
             b.validDb = "QUJD";
             server::InTransaction(*storage, [&] {
                 for (int i = 0; i < 10000; ++i) {
                     const std::string name = "account" + std::to_string(i);
                     storage->AddAccount(name, hash);
                     b.uid = "uid" + std::to_string(i);
                     storage->PutBackup(name, b);
                 }
             });
         }
         // The servers answer on the full database: the mix, and restores spread over the accounts.
         d.RunMix();
         d.RunMix();
         std::vector<std::thread> restorers;
         for (int t = 0; t < 16; ++t)
             restorers.emplace_back([&, t] {
                 const auto& s = *d.servers[static_cast<size_t>(t) % d.servers.size()];
                 for (int i = t; i < 10000; i += 625) {
                     // A player of its own address each.
                     auto cli = s.Client("127.50." + std::to_string(t) + "." + std::to_string(i / 625 + 1));
                     nlohmann::ordered_json j = {{"code", 7}, {"uid", "r" + std::to_string(i)}, {"languageCode", "en"},
                                                 {"account", "account" + std::to_string(i)}, {"password", "Bench123"}};
                     gametest::AskOn(*cli, j);
                 }
             });
         for (auto& t : restorers) t.join();
         double growth = 0;
         for (size_t i = 0; i < d.servers.size(); ++i) {
             const long now = gametest::ProcessStatusKiB(d.servers[i]->Pid(), "VmRSS");
             growth = std::max(growth, static_cast<double>(now - before[i]) / 1024.0);
         }
         return growth;
     }}};

}  // namespace
