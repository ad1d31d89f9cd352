#include "tests/support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <httplib.h>

#include "engine/http_client.h"
#include "server/body_cipher.h"
#include "server/service.h"
#include "game/shell/game_app.h"

extern char** environ;

namespace gametest {

namespace {

std::filesystem::path FreshDir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("th-server-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs argv with stdout (and stderr, when errToo) into a pipe, or stderr into errFile; returns
// the pid and the read end.
int Spawn(const std::vector<std::string>& args, int& readEnd, bool errToo = false, const std::string& errFile = "") {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    if (errToo) posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    if (!errFile.empty()) posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    readEnd = fds[0];
    return pid;
}

std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Runs a command to its end; its exit status (-1 when it did not exit), its output in out.
int RunToEnd(const std::vector<std::string>& args, std::string* out) {
    int fd = -1;
    const int pid = Spawn(args, fd, true);
    std::string text = ReadAll(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace

std::filesystem::path ServerBinary() { return std::filesystem::path(TH_BIN_DIR) / "tavrinhollow-server"; }

int RunServerCommand(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> all{ServerBinary().string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunToEnd(all, out);
}

ServerProcess::ServerProcess(const Options& options) : dataDir_(FreshDir()) {
    if (options.logToFile) logFile_ = dataDir_.string() + ".log";
    std::vector<std::string> args{ServerBinary().string(), "--port", "0", "--data-dir", dataDir_.string(),
                                  "--assets-dir", std::string(TH_BIN_DIR) + "/assets"};
    args.insert(args.end(), options.args.begin(), options.args.end());
    if (options.fileSizeLimit > 0)
        args.insert(args.begin(), {"/usr/bin/prlimit", "--fsize=" + std::to_string(options.fileSizeLimit), "--"});
    int out = -1;
    pid_ = Spawn(args, out, false, logFile_.string());
    // "https://127.0.0.1:PORT/..." is the first line.
    std::string line = ReadLine(out);
    close(out);
    const std::string scheme = "https://";
    if (line.rfind(scheme, 0) != 0) throw std::runtime_error("the server did not start: " + line);
    address_ = line.substr(scheme.size(), line.find('/', scheme.size()) - scheme.size());
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    PointGameNowhere();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
    if (!logFile_.empty()) std::filesystem::remove(logFile_, ec);
}

std::string ServerProcess::Log() const {
    std::ifstream in(logFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int ServerProcess::Operator(const std::vector<std::string>& args, std::string* out) const {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--data-dir", dataDir_.string()});
    return RunServerCommand(all, out);
}

nlohmann::ordered_json ServerProcess::Ask(const nlohmann::ordered_json& request, const std::string& source,
                                          bool check) const {
    static const server::BodyCipher cipher{std::filesystem::path(TH_BIN_DIR) / "assets"};
    const size_t colon = address_.find(':');
    httplib::SSLClient cli(address_.substr(0, colon), std::stoi(address_.substr(colon + 1)));
    cli.set_ca_cert_path(CertFile().c_str());
    cli.enable_server_certificate_verification(check);
    cli.set_interface(source);
    cli.set_connection_timeout(5);
    cli.set_read_timeout(10);
    auto res = cli.Post(server::kEndpointPath, "data=" + eng::FormEncode(cipher.Seal(request.dump())),
                        "application/x-www-form-urlencoded");
    if (!res || res->status != 200) return nullptr;
    auto text = cipher.Open(res->body);
    return text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json(nullptr);
}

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

}  // namespace gametest
