// The game server under a mixed load from 64 clients on loopback (a new TLS connection per
// request, as the game makes them) and on one kept-alive connection, each against the same
// server answering every request with a fixed encrypted answer; its memory with 10,000
// accounts; and one request's own work on the game's main thread.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/ssl.h>

#include "goals.h"
#include "loaded_game.h"
#include "engine/app.h"
#include "engine/crypto.h"
#include "engine/http_client.h"
#include "engine/http_server.h"
#include "engine/log.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/save/fatal_stop.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"
#include "server/body_cipher.h"
#include "server/endpoint.h"
#include "server/rules.h"
#include "server/service.h"
#include "server/storage.h"
#include "server/tls.h"
#include "tests/support/server_process.h"

namespace {

// The server in this process, made as the serve command makes it: the real rules and storage,
// or the fixed answer.
struct InProcessServer {
    std::filesystem::path dir = bench::FreshFolder("server");
    server::CertificateFiles cert = server::EnsureCertificate(dir, {"127.0.0.1"});
    server::BodyCipher cipher{std::filesystem::path(TH_BIN_DIR) / "assets"};
    std::unique_ptr<server::Storage> storage = server::OpenSqliteStorage((dir / "server.db").string());
    server::Rules rules{*storage};
    server::Service service;
    std::unique_ptr<eng::HttpServer> http;
    int port = 0;

    explicit InProcessServer(bool bare) : service(bare ? nullptr : &rules, cipher) {
        eng::HttpServerOptions o = server::EndpointDefaults();
        o.certFile = cert.cert.string();
        o.keyFile = cert.key.string();
        http = server::MakeEndpointServer(o, service, {});
        if (!http->Start()) std::abort();
        port = http->Port();
    }
    ~InProcessServer() {
        http->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A lean TLS client, as a player's device: its own loopback address, the game's request
// (a form post), the answer read by its length. The server's certificate is not checked: the
// client's own work stays small beside the server's. Each player has an OpenSSL library context
// of its own, as each player's game is a process of its own: on one shared context the players'
// handshakes would queue on its locks (every certificate's key is decoded under them), together
// with the server's, which no server of real players meets.
class BenchClient {
public:
    BenchClient(int port, std::string from)
        : port_(port), from_(std::move(from)), lib_(OSSL_LIB_CTX_new()),
          ctx_(SSL_CTX_new_ex(lib_, nullptr, TLS_client_method())) {
        // The server's curves, as the game's own client offers them.
        if (!lib_ || !ctx_ || SSL_CTX_set1_groups_list(ctx_, eng::kTlsGroups) != 1) std::abort();
    }
    ~BenchClient() {
        Close();
        SSL_CTX_free(ctx_);
        OSSL_LIB_CTX_free(lib_);
    }
    BenchClient(const BenchClient&) = delete;
    BenchClient& operator=(const BenchClient&) = delete;

    void SetPort(int port) { port_ = port; }

    // One request; on a new connection (closed after) unless keepAlive. False when no 200 came.
    bool Post(const std::string& form, bool keepAlive) {
        if (!ssl_ && !Connect()) return false;
        std::string req = std::string("POST ") + server::kEndpointPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(form.size()) + (keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
        req += form;
        bool ok = SSL_write(ssl_, req.data(), static_cast<int>(req.size())) > 0 && ReadAnswer();
        if (!ok || !keepAlive) Close();
        return ok;
    }
    // The body of the last answer.
    const std::string& Body() const { return body_; }
    void Close() {
        if (ssl_) SSL_free(ssl_);
        if (fd_ >= 0) ::close(fd_);
        ssl_ = nullptr;
        fd_ = -1;
    }

private:
    bool Connect() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in local{}, to{};
        local.sin_family = to.sin_family = AF_INET;
        ::inet_pton(AF_INET, from_.c_str(), &local.sin_addr);
        to.sin_port = htons(static_cast<uint16_t>(port_));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return Close(), false;
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) return Close(), false;
        return true;
    }
    bool ReadAnswer() {
        std::string got;
        char buf[16384];
        std::size_t headEnd = std::string::npos, length = 0;
        while (headEnd == std::string::npos || got.size() < headEnd + 4 + length) {
            const int n = SSL_read(ssl_, buf, sizeof buf);
            if (n <= 0) return false;
            got.append(buf, static_cast<size_t>(n));
            if (headEnd == std::string::npos && (headEnd = got.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t at = got.find("Content-Length: ");
                if (at == std::string::npos || at > headEnd) return false;
                length = std::stoul(got.substr(at + 16));
            }
        }
        body_ = got.substr(headEnd + 4, length);
        return got.rfind("HTTP/1.1 200 ", 0) == 0;
    }

    int port_;
    std::string from_;
    OSSL_LIB_CTX* lib_;
    SSL_CTX* ctx_;
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    std::string body_;
};

// Seals first and encodes second; the field name is the one the handler passes to FormField.
// RunMix calls this inside the timed part, so the client's encryption counts on both sides of the
// ratio.
std::string Form(const server::BodyCipher& c, const nlohmann::ordered_json& j) {
    return "data=" + eng::FormEncode(c.Seal(j.dump()));
}

// The requests of the mix.
enum class Kind { Notice, Gift, Backup, BoutBegin, BoutEnd, Board, Orders };

// The game's own pattern for a player's ten requests: the notice, board refreshes, order
// checks, a bout, a gift code; every other player also backs up a full save (a password check
// on the hash pool). Each player starts at another place of the pattern, so that the players'
// backups do not all come at once. A player presses the backup button rarely: its backups come
// no faster than the server's per-source bucket of password requests refills (a backup due
// sooner is PacedKind's request instead), so that the server refuses none for the bucket.
const Kind kPattern[] = {Kind::Notice, Kind::Board, Kind::Orders, Kind::BoutBegin, Kind::BoutEnd,
                         Kind::Board,  Kind::Gift,  Kind::Orders, Kind::Board,     Kind::Backup};
constexpr int kPatternSize = sizeof kPattern / sizeof kPattern[0];

Kind MixKind(int i, int client) {
    const Kind k = kPattern[(i + client) % kPatternSize];
    return k == Kind::Backup && client % 2 ? Kind::Notice : k;
}
// What a player sends in place of a backup due before its bucket has refilled: the pattern's
// next request that is not a password request.
Kind PacedKind(int i, int client) {
    for (int n = 1;; ++n)
        if (const Kind k = MixKind(i + n, client); k != Kind::Backup) return k;
}
// The seconds between one player's backups: one token of the server's own bucket.
const std::chrono::duration<double> kBackupEvery{1.0 / server::RulesLimits{}.hashPerSecond};

nlohmann::ordered_json MixRequest(Kind kind, const std::string& uid, const std::string& save) {
    nlohmann::ordered_json j;
    int code = Code::Notice;
    switch (kind) {
        case Kind::Notice: break;
        case Kind::Orders: code = Code::CheckPay; break;
        case Kind::Board:
            code = Code::PkRefresh;
            j["pkVersion"] = 1;
            break;
        case Kind::Gift:
            code = Code::Cdkey;
            j["cdkey"] = "BENCHCODE";
            break;
        case Kind::Backup:
            code = Code::Backup;
            j = {{"account", "bench-" + uid}, {"password", "Bench123"}, {"level", 50}, {"vipLevel", 3}, {"gold", 1000},
                 {"goldPay", 100}, {"goldAd", 0}, {"goldExchange", 0}, {"goldAh", 900}, {"db", save}, {"validDb", "QUJD"}};
            break;
        case Kind::BoutBegin:
            code = Code::PkBegin;
            j = gametest::BoutSnapshot(1, {.name = "LiuBei"});
            break;
        case Kind::BoutEnd:
            code = Code::PkEnd;
            j = {{"pkVersion", 1}, {"pid", 2}, {"targetPid", 1}, {"fightResult", "win"}};
            break;
    }
    j["code"] = code;
    j["uid"] = uid;
    j["platform"] = "linux";
    j["languageCode"] = "en";
    return j;
}

// The accounts and the gift code the mix uses.
void Prepare(InProcessServer& s, int clients) {
    // Hashed once and shared by all the accounts, which have the same password.
    const std::string hash = server::HashPassword("Bench123");
    s.storage->Begin();
    for (int c = 0; c < clients; ++c) s.storage->AddAccount("bench-u" + std::to_string(c), hash);
    server::GiftCode g;
    g.code = "BENCHCODE";
    g.type = "normal";
    // One RunMix sends the code 32 times (16 clients, twice each), so the limit is far too high to
    // be reached by repeated rounds.
    g.useLimit = 1000000000;
    s.storage->AddGiftCode(g);
    s.storage->Commit();
}

constexpr int kClients = 64, kPerClient = 10;

// The kClients players, each from its own address, with their requests of the mix made
// before anything is timed (a device builds its own request on its own processor). Each makes
// one notice request when made: a new library context's first handshake fetches its algorithms.
struct Players {
    std::vector<std::unique_ptr<BenchClient>> clients;
    std::vector<std::vector<std::string>> forms, paced;  // [player][request]: MixKind's, PacedKind's
    // [server's port][player]: when the player's next backup to that server may go.
    std::map<int, std::vector<std::chrono::steady_clock::time_point>> nextBackup;
    Players(const InProcessServer& s, const std::string& save) : forms(kClients), paced(kClients) {
        for (int c = 0; c < kClients; ++c) {
            const std::string uid = "u" + std::to_string(c);
            for (int i = 0; i < kPerClient; ++i) {
                forms[c].push_back(Form(s.cipher, MixRequest(MixKind(i, c), uid, save)));
                paced[c].push_back(Form(s.cipher, MixRequest(PacedKind(i, c), uid, save)));
            }
            clients.push_back(std::make_unique<BenchClient>(s.port, "127.0.3." + std::to_string(c + 1)));
            if (!clients.back()->Post(Form(s.cipher, MixRequest(Kind::Notice, uid, "")), false)) std::abort();
        }
    }
};

struct Timed {
    Kind kind;
    double seconds;
    bool refused;  // a backup answered with a refusal ("busy", the source's bucket empty)
};

// The players at once, each sending its kPerClient requests of the mix on a new TLS connection
// apiece (as the game does), its backups paced; each request's kind and seconds into times.
void RunMix(const InProcessServer& s, Players& players, std::vector<Timed>* times = nullptr) {
    std::vector<std::vector<Timed>> mine(kClients);
    std::vector<std::thread> threads;
    auto& nextBackup = players.nextBackup[s.port];
    if (nextBackup.empty())  // the players' first backups spread over one refill, not all at once
        for (int c = 0; c < kClients; ++c)
            nextBackup.push_back(std::chrono::steady_clock::now() +
                                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(kBackupEvery * c / kClients));
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            BenchClient& client = *players.clients[c];
            client.SetPort(s.port);
            for (int i = 0; i < kPerClient; ++i) {
                Kind kind = MixKind(i, c);
                const std::string* form = &players.forms[c][i];
                if (kind == Kind::Backup) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now < nextBackup[c]) {
                        kind = PacedKind(i, c);
                        form = &players.paced[c][i];
                    } else {
                        nextBackup[c] = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(kBackupEvery);
                    }
                }
                const double t = bench::TimeOnce([&] {
                    if (!client.Post(*form, false)) std::abort();
                });
                bool refused = false;
                if (kind == Kind::Backup) {
                    const auto text = s.cipher.Open(client.Body());
                    const auto answer = nlohmann::json::parse(text.value_or(""), nullptr, false);
                    refused = !answer.is_object() || answer.value("result", "?") != "";
                }
                mine[c].push_back({kind, t, refused});
            }
        });
    for (auto& t : threads) t.join();
    if (times)
        for (const auto& v : mine) times->insert(times->end(), v.begin(), v.end());
}

// The q-quantile in milliseconds of the times whose kind passes `which`.
double QuantileMs(const std::vector<Timed>& times, double q, const std::function<bool(Kind)>& which) {
    std::vector<double> v;
    for (const Timed& t : times)
        if (which(t.kind)) v.push_back(t.seconds * 1000);
    return bench::Quantile(v, q);
}
double QuantileMs(const std::vector<Timed>& times, double q) {
    return QuantileMs(times, q, [](Kind) { return true; });
}
// The share of the backups that were refused.
double RefusedShare(const std::vector<Timed>& times) {
    double backups = 0, refused = 0;
    for (const Timed& t : times)
        if (t.kind == Kind::Backup) {
            ++backups;
            refused += t.refused;
        }
    return backups > 0 ? refused / backups : 0;
}

const std::string& FullSave() {
    // 120 KiB is 122,880 bytes, which become 163,840 Base64 characters. Built on the first call
    // and kept, so the reference stays valid for the client threads.
    static const std::string save = eng::crypto::Base64Encode(std::vector<uint8_t>(120 * 1024, 7));
    return save;
}

void MixedLoad(benchmark::State& state) {
    const bool bare = state.range(0) == 1;
    InProcessServer s(bare);
    Prepare(s, kClients);
    Players players(s, FullSave());
    std::vector<Timed> times;
    for (auto _ : state) RunMix(s, players, &times);
    state.SetItemsProcessed(state.iterations() * kClients * kPerClient);
    state.counters["p50_ms"] = QuantileMs(times, 0.5);
    state.counters["p99_ms"] = QuantileMs(times, 0.99);
    // What the p99 is made of: the backups (a password hash each) and the rest.
    state.counters["backup_p99_ms"] = QuantileMs(times, 0.99, [](Kind k) { return k == Kind::Backup; });
    state.counters["others_p99_ms"] = QuantileMs(times, 0.99, [](Kind k) { return k != Kind::Backup; });
    state.counters["backups_refused"] = RefusedShare(times);
    state.SetLabel(bare ? "fixed answer" : "rules and storage");
}
BENCHMARK(MixedLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Throughput of the real server against the fixed answer (fixed seconds / real seconds).
bench::GoalRegistration serverGoal{{"server mixed load, 64 clients: throughput / fixed answer",
                                    "x (median of paired rounds)", 0.8, true, [](int rounds) {
                                        InProcessServer rules(false), bare(true);
                                        Prepare(rules, kClients);
                                        Players players(bare, FullSave());
                                        return 1.0 / bench::PairedRatio(rounds, [&] { RunMix(rules, players); },
                                                                        [&] { RunMix(bare, players); });
                                    }}};

// The real server's mix over `rounds` rounds, run once for the p99 goal and the figures beside it.
const std::vector<Timed>& RulesMix(int rounds) {
    static std::map<int, std::vector<Timed>> done;
    if (auto it = done.find(rounds); it != done.end()) return it->second;
    InProcessServer rules(false);
    Prepare(rules, kClients);
    Players players(rules, FullSave());
    std::vector<Timed>& times = done[rounds];
    for (int r = 0; r < rounds; ++r) RunMix(rules, players, &times);
    return times;
}

bench::GoalRegistration serverP99Goal{{"server mixed load, 64 clients: p99 latency", "ms", 50.0, false,
                                       [](int rounds) { return QuantileMs(RulesMix(rounds), 0.99); }}};
// What the p99 is made of: the backups (a 230 KB upload and a password hash each, a twentieth of
// the requests) and the other requests; and how many backups the server refused.
bench::FigureRegistration serverBackupP99{"server mixed load, 64 clients: backups' p99", "ms", [](int rounds) {
                                              return QuantileMs(RulesMix(rounds), 0.99,
                                                                [](Kind k) { return k == Kind::Backup; });
                                          }};
bench::FigureRegistration serverOthersP99{"server mixed load, 64 clients: other requests' p99", "ms", [](int rounds) {
                                              return QuantileMs(RulesMix(rounds), 0.99,
                                                                [](Kind k) { return k != Kind::Backup; });
                                          }};
bench::FigureRegistration serverRefused{"server mixed load, 64 clients: backups refused", "share (busy or the source's bucket empty)",
                                        [](int rounds) { return RefusedShare(RulesMix(rounds)); }};

constexpr int kKeptAlive = 200;

// One kept-alive connection (a proxy in front) sending kKeptAlive notice requests in turn.
void RunKeptAlive(InProcessServer& s, BenchClient& client) {
    client.SetPort(s.port);
    const std::string form = Form(s.cipher, MixRequest(Kind::Notice, "u1", ""));
    for (int i = 0; i < kKeptAlive; ++i)
        if (!client.Post(form, true)) std::abort();
    client.Close();
}

// The proxy's client, its first handshake made.
std::unique_ptr<BenchClient> Proxy(const InProcessServer& s) {
    auto client = std::make_unique<BenchClient>(s.port, "127.0.3.200");
    if (!client->Post(Form(s.cipher, MixRequest(Kind::Notice, "u1", "")), false)) std::abort();
    return client;
}

bench::GoalRegistration keptAliveGoal{{"server kept-alive notices: throughput / fixed answer",
                                       "x (median of paired rounds)", 0.8, true, [](int rounds) {
                                           InProcessServer rules(false), bare(true);
                                           auto proxy = Proxy(bare);
                                           return 1.0 / bench::PairedRatio(rounds, [&] { RunKeptAlive(rules, *proxy); },
                                                                           [&] { RunKeptAlive(bare, *proxy); });
                                       }}};

bench::GoalRegistration keptAliveMeanGoal{{"server kept-alive notices: mean request", "ms", 2.0, false,
                                           [](int rounds) {
                                               InProcessServer rules(false);
                                               auto proxy = Proxy(rules);
                                               std::vector<double> v;
                                               for (int r = 0; r < rounds; ++r)
                                                   v.push_back(bench::TimeOnce([&] { RunKeptAlive(rules, *proxy); }) /
                                                               kKeptAlive * 1000);
                                               return bench::Median(v);
                                           }}};

void TenThousandAccounts(benchmark::State& state) {
    for (auto _ : state) {
        auto dir = bench::FreshFolder("accounts");
        const long before = gametest::ProcessStatusKiB(0, "VmRSS");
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
            const long after = gametest::ProcessStatusKiB(0, "VmRSS");
            state.counters["rss_growth_MiB"] = static_cast<double>(after - before) / 1024.0;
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
        // Comes after both variables are set, so that the settings are read again with the new
        // values.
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
    // The order carries the setup: the server has its port before pointed publishes it, and the
    // game starts last. Destruction runs backwards, so the game goes while its server still
    // answers.
    InProcessServer server{false};
    PointedAt pointed{server};
    bench::LoadedGame game;
    std::unique_ptr<eng::App>& app = game.app;
    // OneRequest runs until nothing is pending, so requests left over from the game's start would
    // be charged to the first measurement.
    ClientRig() { eng::SettleRequests(*app); }
    // Main-thread seconds of one notice request: the send step, then the frames until its
    // answer is handled (the waits between them are not counted).
    double OneRequest() {
        auto& c = *static_cast<GameController*>(app->GetController());
        double spent = bench::TimeOnce([&] { c.HttpPost(Code::Notice, nlohmann::ordered_json::object()); });
        while (eng::HttpCall::Pending() > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            // Frames that pass before the answer arrives are charged too: a 1 ms round trip can
            // add up to five.
            spent += bench::TimeOnce([&] { app->Frame(); });
        }
        return spent;
    }
};

void ClientRequestMainThread(benchmark::State& state) {
    ClientRig rig;
    for (auto _ : state) state.SetIterationTime(rig.OneRequest());
}
// Manual time makes the benchmark report what OneRequest returns, without its sleeps.
BENCHMARK(ClientRequestMainThread)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);

bench::GoalRegistration clientGoal{{"one request on the main thread", "ms (median)", 1.0, false, [](int rounds) {
                                        ClientRig rig;
                                        std::vector<double> v;
                                        // Ten samples per round, converted from seconds to
                                        // milliseconds, all on one rig so that the game is loaded
                                        // once.
                                        for (int i = 0; i < rounds * 10; ++i) v.push_back(rig.OneRequest() * 1000);
                                        return bench::Median(v);
                                    }}};

}  // namespace
