#include "tests/support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <stdexcept>

#include "engine/http_client.h"
#include "game/shell/game_app.h"
#include "tests/support/test_database.h"

extern char** environ;

namespace gametest {

namespace {

std::filesystem::path FreshDir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("th-server-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

int Spawn(const std::vector<std::string>& args, int& readEnd, bool quiet) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    if (quiet) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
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

std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

std::filesystem::path ServerBinary() { return std::filesystem::path(TH_BIN_DIR) / "tavrinhollow-server"; }

ServerProcess::ServerProcess(const std::vector<std::string>& extraArgs) : dataDir_(FreshDir()) {
    if (ServerTestsOnPostgres()) {
        ownDatabase_ = std::make_unique<PgDatabase>();
        database_ = ownDatabase_->Uri();
    }
    Start(extraArgs, false);
}

ServerProcess::ServerProcess(const std::string& database, const std::vector<std::string>& extraArgs, bool quiet)
    : dataDir_(FreshDir()), database_(database) {
    Start(extraArgs, quiet);
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

void ServerProcess::Start(const std::vector<std::string>& extraArgs, bool quiet) {
    int out = -1;
    std::vector<std::string> args{ServerBinary().string(), "--port", "0", "--data-dir", dataDir_.string(),
                                  "--assets-dir", std::string(TH_BIN_DIR) + "/assets"};
    if (!database_.empty()) args.insert(args.end(), {"--database", database_});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = Spawn(args, out, quiet);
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
    ownDatabase_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

int ServerProcess::Operator(const std::vector<std::string>& args, std::string* out) const {
    std::vector<std::string> all{ServerBinary().string()};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--data-dir", dataDir_.string()});
    if (!database_.empty()) all.insert(all.end(), {"--database", database_});
    int fd = -1;
    int pid = Spawn(all, fd);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
