/*
 * Forks and execs the server binary, learns its address from the first line it prints, and talks
 * to it over TLS with form bodies sealed by a shared cipher. A constructor settles the database
 * and log file first, because Start turns both into launch arguments. Start then fills pid_ and
 * address_: the port, clients and game settings derive from address_, while Kill and the
 * destructor work on pid_. Operator commands go through the same Spawn, but are read to their end
 * and waited for.
 */
#include "tests/support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <httplib.h>

#include "engine/http_client.h"
#include "server/body_cipher.h"
#include "server/service.h"
#include "game/data/data_tables.h"
#include "game/online/bout_opponent.h"
#include "game/shell/game_app.h"
#include "tests/support/fresh_dir.h"
#include "tests/support/test_database.h"

extern char** environ;

namespace gametest {

// The caller owns both results: it must close readEnd and reap the pid with waitpid. A failed exec
// does not throw here; it shows as end of file on the pipe and exit status 127.
int Spawn(const std::vector<std::string>& args, int& readEnd, bool quiet, bool errToo, const std::string& errFile) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child dies with the test: a test that crashes or is killed leaves no server behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died between fork and prctl, and then the death signal would not
        // come; a changed parent pid reveals that.
        if (getppid() != parent) _exit(127);
        dup2(fds[1], 1);
        if (errToo) dup2(fds[1], 2);
        // This runs after the errToo redirection, so quiet or errFile overrides it, and quiet wins
        // over errFile. If the open fails, standard error stays where it was.
        const char* err = quiet ? "/dev/null" : errFile.empty() ? nullptr : errFile.c_str();
        if (err) {
            int fd = open(err, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) dup2(fd, 2);
        }
        close(fds[0]);
        close(fds[1]);
        execve(argv[0], argv.data(), environ);
        // Reached when execve failed. _exit skips the exit handlers and buffered output that the
        // child copied from the test process.
        _exit(127);
    }
    // While the parent held a write end, reading the pipe would not reach end of file, even after
    // the child's exit.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    readEnd = fds[0];
    return pid;
}

// Reads byte by byte so that nothing after the newline is taken from the pipe. End of file or an
// error returns what came so far, possibly "".
std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

std::filesystem::path ServerBinary() { return std::filesystem::path(TH_BIN_DIR) / "tavrinhollow-server"; }

int RunServerCommand(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> all{ServerBinary().string()};
    all.insert(all.end(), args.begin(), args.end());
    int fd = -1;
    const int pid = Spawn(all, fd, false, true);
    std::string text;
    // The pipe is drained before waitpid: a child blocked on a full pipe would not exit, and both
    // sides would wait forever.
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = text;
    // A command ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ServerProcess::ServerProcess(const std::vector<std::string>& extraArgs) : dataDir_(FreshDir("th-server-")) {
    if (ServerTestsOnPostgres()) {
        ownDatabase_ = std::make_unique<PgDatabase>();
        database_ = ownDatabase_->Uri();
    }
    Start(extraArgs, false);
}

ServerProcess::ServerProcess(const Options& options) : dataDir_(FreshDir("th-server-")) {
    if (ServerTestsOnPostgres()) {
        ownDatabase_ = std::make_unique<PgDatabase>();
        database_ = ownDatabase_->Uri();
    }
    // The log lies beside the data folder, not in it, so the destructor removes it separately.
    if (options.logToFile) logFile_ = dataDir_.string() + ".log";
    Start(options.args, false, options.fileSizeLimit);
}

// The test run's engine is not consulted here. ownDatabase_ stays null, so a database given by the
// caller outlives this server.
ServerProcess::ServerProcess(const std::string& database, const std::vector<std::string>& extraArgs, bool quiet)
    : dataDir_(FreshDir("th-server-")), database_(database) {
    Start(extraArgs, quiet);
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as reaped, so the destructor neither signals nor waits for a pid the system
    // may have reused.
    pid_ = -1;
}

void ServerProcess::Start(const std::vector<std::string>& extraArgs, bool quiet, long fileSizeLimit) {
    int out = -1;
    // Port 0 lets the system pick a free port, which is why the address has to be read back from
    // the output.
    std::vector<std::string> args{ServerBinary().string(), "--port", "0", "--data-dir", dataDir_.string(),
                                  "--assets-dir", std::string(TH_BIN_DIR) + "/assets"};
    if (!database_.empty()) args.insert(args.end(), {"--database", database_});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // prlimit sets the limit and then execs the server in the same process, so pid_ is still the
    // server's own pid.
    if (fileSizeLimit > 0)
        args.insert(args.begin(), {"/usr/bin/prlimit", "--fsize=" + std::to_string(fileSizeLimit), "--"});
    pid_ = Spawn(args, out, quiet, false, logFile_.string());
    // "https://127.0.0.1:PORT/..." is the first line.
    std::string line = ReadLine(out);
    close(out);
    const std::string scheme = "https://";
    if (line.rfind(scheme, 0) != 0) throw std::runtime_error("the server did not start: " + line);
    address_ = line.substr(scheme.size(), line.find('/', scheme.size()) - scheme.size());
}

// The server is stopped and reaped before its database and folder go, since it may use both until
// it exits. The game's settings are reset even if they pointed at another server.
ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    PointGameNowhere();
    ownDatabase_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
    if (!logFile_.empty()) std::filesystem::remove(logFile_, ec);
}

// Rereads the whole file on each call; without logToFile there is no file to open and the result
// is "".
std::string ServerProcess::Log() const {
    std::ifstream in(logFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The caller's arguments come first because they begin with the command name; the added flags make
// it work on the same data as the running server.
int ServerProcess::Operator(const std::vector<std::string>& args, std::string* out) const {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--data-dir", dataDir_.string()});
    if (!database_.empty()) all.insert(all.end(), {"--database", database_});
    return RunServerCommand(all, out);
}

nlohmann::ordered_json ServerProcess::Ask(const nlohmann::ordered_json& request, const std::string& source,
                                          bool check) const {
    auto cli = Client(source, check);
    cli->set_connection_timeout(5);
    cli->set_read_timeout(10);
    return AskOn(*cli, request);
}

std::unique_ptr<httplib::SSLClient> ServerProcess::Client(const std::string& source, bool check) const {
    auto cli = std::make_unique<httplib::SSLClient>(address_.substr(0, address_.rfind(':')), Port());
    cli->set_ca_cert_path(CertFile().c_str());
    cli->enable_server_certificate_verification(check);
    if (!source.empty()) cli->set_interface(source);
    return cli;
}

namespace {

// Built once, at first use, from the same assets folder that Start hands to the server.
const server::BodyCipher& Cipher() {
    static const server::BodyCipher cipher{std::filesystem::path(TH_BIN_DIR) / "assets"};
    return cipher;
}

}  // namespace

std::string GameForm(const nlohmann::ordered_json& request) {
    return "data=" + eng::FormEncode(Cipher().Seal(request.dump()));
}

nlohmann::ordered_json AskOn(httplib::SSLClient& client, const nlohmann::ordered_json& request) {
    auto res = client.Post(server::kEndpointPath, GameForm(request), "application/x-www-form-urlencoded");
    if (!res || res->status != 200) return nullptr;
    auto text = Cipher().Open(res->body);
    // With exceptions turned off, opened text that is not JSON yields a discarded value
    // (is_discarded()) instead of a throw.
    return text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json(nullptr);
}

// The environment belongs to the whole process: with several servers the last call wins, and
// programs spawned later inherit it.
void ServerProcess::PointGameAtIt() const {
    setenv("TH_SERVER_IP", address_.c_str(), 1);
    setenv("TH_SERVER_CA", CertFile().c_str(), 1);
    ResetAppSettings();
}

void ServerProcess::PointGameNowhere() {
    setenv("TH_SERVER_IP", "127.0.0.1:9", 1);
    unsetenv("TH_SERVER_CA");
    eng::HttpSettings::extraCaFile.clear();
    ResetAppSettings();
}

nlohmann::ordered_json BoutSnapshot(int targetPid, const BoutSnapshotValues& values) {
    // Parsed once per process. The hero is returned by value because the tables die with the
    // lambda; if all heroes were red, a default HeroInfo would be used.
    static const HeroInfo hero = [] {
        const DataTables t = ParseDataTables(FolderDataSource(std::filesystem::path(TH_BIN_DIR) / "assets/data"), nullptr);
        for (const auto& [key, h] : t.HeroInfos)
            if (h.color != "r") return h;
        return HeroInfo{};
    }();
    // ordered_json keeps insertion order, so moving these assignments changes the order of the
    // fields sent.
    nlohmann::ordered_json j = {{"pkVersion", 1}, {"targetPid", targetPid}};
    for (const char* f : {"mGold", "mGoldPay", "mGoldAd", "mGoldExchange", "mGoldAh", "mMoney", "mVipLevel", "mBook",
                          "weaponLevel", "treasureId", "mAhPoint", "mManual", "mHeroCount", "mHighTower"})
        j[f] = values.counts;
    j["mName"] = values.name;
    j["mLevel"] = values.level;
    j["mHero"] = hero.index;
    for (size_t i = 0; i < 3; ++i) j["mSkill" + std::to_string(i)] = hero.skill[i];
    for (const char* f : kPkTotals) j[f] = values.totals;
    return j;
}

long ProcessStatusKiB(int pid, const char* field) {
    std::ifstream in(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    // The colon makes the whole name match. From "VmRSS:   5120 kB", stol skips the blanks and
    // stops at the unit, giving 5120.
    const std::string key = std::string(field) + ":";
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return 0;
}

}  // namespace gametest
