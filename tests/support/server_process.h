#pragma once
// The real game server for tests: tavrinhollow-server started on a free loopback port with a
// fresh data folder (removed at the end), its operator commands, and the game pointed at it.
//
//   gametest::ServerProcess server;             // started; Address() is "127.0.0.1:PORT"
//   server.Operator({"add-gift-code", "--code", "A1", "--type", "normal", "--gold", "50"});
//   server.PointGameAtIt();                     // the next game start talks to it
//
// It keeps its data on the engine of the test run (tests/support/test_database.h): SQLite in the
// data folder, or a fresh PostgreSQL database of its own; or on a given PostgreSQL database,
// which several servers may share.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

class PgDatabase;

class ServerProcess {
public:
    // On the engine of the test run; extraArgs go to the serve command (limits, say).
    explicit ServerProcess(const std::vector<std::string>& extraArgs = {});
    // On the given PostgreSQL database URI ("" for SQLite in its data folder); a quiet one's log
    // goes nowhere.
    ServerProcess(const std::string& database, const std::vector<std::string>& extraArgs, bool quiet = false);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& Address() const { return address_; }
    const std::filesystem::path& DataDir() const { return dataDir_; }
    int Port() const { return std::stoi(address_.substr(address_.rfind(':') + 1)); }
    int Pid() const { return pid_; }
    std::filesystem::path CertFile() const { return dataDir_ / "cert.pem"; }
    // Runs an operator command on this server's data folder; its exit status (output in out).
    int Operator(const std::vector<std::string>& args, std::string* out = nullptr) const;
    // Sets the game's server host and CA file for the next start (and the driver's).
    void PointGameAtIt() const;
    // Puts the test default back (a loopback port where nothing listens).
    static void PointGameNowhere();
    // The database URI it runs on ("" for SQLite in the data folder).
    const std::string& Database() const { return database_; }
    // Stops it at once (SIGKILL), as a crash would.
    void Kill();

private:
    void Start(const std::vector<std::string>& extraArgs, bool quiet);

    std::filesystem::path dataDir_;
    std::unique_ptr<PgDatabase> ownDatabase_;
    std::string database_;
    std::string address_;
    int pid_ = -1;
};

// Starts args[0] with these arguments and its standard output into a pipe: the pid, and the
// pipe's read end in readEnd; a quiet one's standard error goes nowhere.
int Spawn(const std::vector<std::string>& args, int& readEnd, bool quiet = false);
// One line from fd, without its end.
std::string ReadLine(int fd);

// The staged binaries of this build.
std::filesystem::path ServerBinary();

}  // namespace gametest
