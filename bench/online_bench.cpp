// The game server under a mixed load from many clients on loopback, against the same server
// answering every request with a fixed encrypted answer; its memory with 10,000 accounts; and
// one request's own work on the game's main thread.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <httplib.h>

#include "goals.h"
#include "loaded_game.h"
#include "engine/app.h"
#include "engine/crypto.h"
#include "engine/http_client.h"
#include "engine/log.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/save/fatal_stop.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"
#include "server/body_cipher.h"
#include "server/rules.h"
#include "server/service.h"
#include "server/storage.h"
#include "server/tls.h"

namespace {

std::filesystem::path TempDir(const char* prefix) {
    std::random_device rd;
    auto d = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(d);
    return d;
}

// The server in this process: the real rules and storage, or the fixed answer.
struct InProcessServer {
    std::filesystem::path dir = TempDir("th-bench-server-");
    server::CertificateFiles cert = server::EnsureCertificate(dir, {"127.0.0.1"});
    server::BodyCipher cipher{std::filesystem::path(TH_BIN_DIR) / "assets"};
    std::unique_ptr<server::Storage> storage = server::OpenSqliteStorage((dir / "server.db").string());
    server::Rules rules{*storage};
    server::Service service;
    httplib::SSLServer http{cert.cert.c_str(), cert.key.c_str()};
    std::thread thread;
    int port = 0;

    explicit InProcessServer(bool bare) : service(bare ? nullptr : &rules, cipher) {
        http.Post(server::kEndpointPath,
                  [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
                      std::string body, line;
                      read([&](const char* d, size_t n) {
                          body.append(d, n);
                          return true;
                      });
                      res.set_content(service.Handle(server::FormField(body, "data"), "127.0.0.1", line), "text/plain");
                  });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~InProcessServer() {
        http.stop();
        thread.join();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::string Form(const server::BodyCipher& c, const nlohmann::ordered_json& j) {
    return "data=" + eng::FormEncode(c.Seal(j.dump()));
}

// A request of the mix: notice, gift code, backup of a full save, bout begin and end.
nlohmann::ordered_json MixRequest(int i, const std::string& uid, const std::string& save) {
    nlohmann::ordered_json j;
    switch (i % 5) {
        case 0: break;
        case 1: j["cdkey"] = "BENCHCODE"; break;
        case 2:
            j = {{"account", "bench-" + uid}, {"password", "Bench123"}, {"level", 50}, {"vipLevel", 3}, {"gold", 1000},
                 {"goldPay", 100}, {"goldAd", 0}, {"goldExchange", 0}, {"goldAh", 900}, {"db", save}, {"validDb", "QUJD"}};
            break;
        case 3: {
            j = {{"pkVersion", 1}, {"targetPid", 1}};
            for (const char* f : {"mGold", "mGoldPay", "mGoldAd", "mGoldExchange", "mGoldAh", "mMoney", "mVipLevel",
                                  "mBook", "weaponLevel", "treasureId", "mAhPoint", "mManual", "mHeroCount",
                                  "mHighTower", "mLevel"})
                j[f] = 10;
            for (const char* f : {"mName", "mHero", "mSkill0", "mSkill1", "mSkill2"}) j[f] = "LiuBei";
            for (const char* f : {"mLife", "mAtk", "mDef", "mCrt", "mCrtDamage", "mRegeneration", "mBasicLifeRate",
                                  "mBasicAtkRate", "mBasicDefRate", "mCrtRate", "mCrtDamageRate", "mRegenerationRate",
                                  "mDamageReduceRate", "mDamageIncreaseRate", "mMoneyDropRate", "mItemDropRate",
                                  "mExpRate", "mSkillRate", "mHideRate", "mFightSpeedRate", "mReliveCount",
                                  "mFightCount"})
                j[f] = 100;
            break;
        }
        case 4: j = {{"pkVersion", 1}, {"pid", 2}, {"targetPid", 1}, {"fightResult", "win"}}; break;
    }
    static const int codes[] = {1, 2, 6, 9, 10};
    j["code"] = codes[i % 5];
    j["uid"] = uid;
    j["platform"] = "linux";
    j["languageCode"] = "en";
    return j;
}

// The accounts and the gift code the mix uses.
void Prepare(InProcessServer& s, int clients) {
    const std::string hash = server::HashPassword("Bench123");
    s.storage->Begin();
    for (int c = 0; c < clients; ++c) s.storage->AddAccount("bench-u" + std::to_string(c), hash);
    server::GiftCode g;
    g.code = "BENCHCODE";
    g.type = "normal";
    g.useLimit = 1000000000;
    s.storage->AddGiftCode(g);
    s.storage->Commit();
}

constexpr int kClients = 16, kPerClient = 10;

// kClients concurrent clients, each sending kPerClient requests of the mix on one connection.
void RunMix(InProcessServer& s, const std::string& save) {
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            httplib::SSLClient cli("127.0.0.1", s.port);
            cli.set_ca_cert_path(s.cert.cert.c_str());
            cli.enable_server_certificate_verification(true);
            cli.set_keep_alive(true);
            const std::string uid = "u" + std::to_string(c);
            for (int i = 0; i < kPerClient; ++i) {
                auto res = cli.Post(server::kEndpointPath, Form(s.cipher, MixRequest(i, uid, save)),
                                    "application/x-www-form-urlencoded");
                if (!res || res->status != 200) std::abort();
            }
        });
    for (auto& t : threads) t.join();
}

const std::string& FullSave() {
    static const std::string save = eng::crypto::Base64Encode(std::vector<uint8_t>(120 * 1024, 7));
    return save;
}

void MixedLoad(benchmark::State& state) {
    const bool bare = state.range(0) == 1;
    InProcessServer s(bare);
    Prepare(s, kClients);
    for (auto _ : state) RunMix(s, FullSave());
    state.SetItemsProcessed(state.iterations() * kClients * kPerClient);
    state.SetLabel(bare ? "fixed answer" : "rules and storage");
}
BENCHMARK(MixedLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

bench::GoalRegistration serverGoal{{"server mixed load / fixed answer", "x (median of paired rounds)", 2.0, false,
                                    [](int rounds) {
                                        InProcessServer rules(false), bare(true);
                                        Prepare(rules, kClients);
                                        return bench::PairedRatio(
                                            rounds, [&] { RunMix(rules, FullSave()); },
                                            [&] { RunMix(bare, FullSave()); });
                                    }}};

long RssKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void TenThousandAccounts(benchmark::State& state) {
    for (auto _ : state) {
        auto dir = TempDir("th-bench-accounts-");
        const long before = RssKiB();
        {
            auto storage = server::OpenSqliteStorage((dir / "server.db").string());
            server::Rules rules(*storage);
            const std::string hash = server::HashPassword("Bench123");
            server::Backup b;
            b.db = eng::crypto::Base64Encode(std::vector<uint8_t>(2048, 7));  // a small save each
            b.validDb = "QUJD";
            storage->Begin();
            for (int i = 0; i < 10000; ++i) {
                const std::string name = "account" + std::to_string(i);
                storage->AddAccount(name, hash);
                b.uid = "uid" + std::to_string(i);
                storage->PutBackup(name, b);
            }
            storage->Commit();
            // The server answers requests on a full database.
            nlohmann::json notice = {{"code", 1}, {"uid", "uid1"}, {"languageCode", "en"}};
            for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(rules.Answer(notice));
            state.counters["rss_growth_MiB"] = static_cast<double>(RssKiB() - before) / 1024.0;
            state.counters["db_file_MiB"] =
                static_cast<double>(std::filesystem::file_size(dir / "server.db") +
                                    (std::filesystem::exists(dir / "server.db-wal") ? std::filesystem::file_size(dir / "server.db-wal") : 0)) /
                (1024.0 * 1024.0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}
BENCHMARK(TenThousandAccounts)->Unit(benchmark::kMillisecond)->Iterations(1);

// Points the game at the server before the game starts, and back afterwards.
struct PointedAt {
    explicit PointedAt(const InProcessServer& s) {
        setenv("TH_SERVER_IP", ("127.0.0.1:" + std::to_string(s.port)).c_str(), 1);
        setenv("TH_SERVER_CA", s.cert.cert.c_str(), 1);
        ResetAppSettings();
    }
    ~PointedAt() {
        unsetenv("TH_SERVER_CA");
        setenv("TH_SERVER_IP", "127.0.0.1:9", 1);
        ResetAppSettings();
    }
};

// The loaded game pointed at a server in this process.
struct ClientRig {
    InProcessServer server{false};
    PointedAt pointed{server};
    bench::LoadedGame game;
    std::unique_ptr<eng::App>& app = game.app;
    ClientRig() { eng::SettleRequests(*app); }
    // Main-thread seconds of one notice request: the send step, then the frames until its
    // answer is handled (the waits between them are not counted).
    double OneRequest() {
        auto& c = *static_cast<GameController*>(app->GetController());
        double spent = bench::TimeOnce([&] { c.HttpPost(Code::Notice, nlohmann::ordered_json::object()); });
        while (eng::HttpCall::Pending() > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            spent += bench::TimeOnce([&] { app->Frame(); });
        }
        return spent;
    }
};

void ClientRequestMainThread(benchmark::State& state) {
    ClientRig rig;
    for (auto _ : state) state.SetIterationTime(rig.OneRequest());
}
BENCHMARK(ClientRequestMainThread)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);

bench::GoalRegistration clientGoal{{"one request on the main thread", "ms (median)", 1.0, false, [](int rounds) {
                                        ClientRig rig;
                                        std::vector<double> v;
                                        for (int i = 0; i < rounds * 10; ++i) v.push_back(rig.OneRequest() * 1000);
                                        return bench::Median(v);
                                    }}};

}  // namespace
