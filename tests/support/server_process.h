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
//
// Beside it, what tests and benchmarks of the server share: requests the game's way on a client
// of their own, a bout snapshot the game could report, and a process's memory.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class SSLClient;
}

namespace gametest {

class PgDatabase;

class ServerProcess {
public:
    struct Options {
        long fileSizeLimit = 0;  // bytes a file of the server may grow to (0: no limit)
        bool logToFile = false;  // its standard error into a file Log() reads, not the test's
        std::vector<std::string> args;  // more flags for the serve command
    };
    // On the engine of the test run; extraArgs go to the serve command (limits, say).
    explicit ServerProcess(const std::vector<std::string>& extraArgs = {});
    explicit ServerProcess(const Options& options);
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
    // What the server wrote to its standard error so far (with logToFile).
    std::string Log() const;
    // Runs an operator command on this server's data folder; its exit status (standard output
    // and error in out).
    int Operator(const std::vector<std::string>& args, std::string* out = nullptr) const;
    // Sends one request object (code, uid and its fields) the game's way, encrypted on a new TLS
    // connection, from the loopback address `source` (127.x.y.z); the answer object, or null when
    // the request failed on the network. `check` false skips the certificate check (an
    // attacker's side costs less of the machine then).
    nlohmann::ordered_json Ask(const nlohmann::ordered_json& request, const std::string& source = "127.0.0.1",
                               bool check = true) const;
    // A client of this server from the loopback address `source` (any when empty), checking the
    // server's certificate against its CA file unless `check` is false; its time-outs and
    // keep-alive as the caller sets them.
    std::unique_ptr<httplib::SSLClient> Client(const std::string& source = "", bool check = true) const;
    // Sets the game's server host and CA file for the next start (and the driver's).
    void PointGameAtIt() const;
    // Puts the test default back (a loopback port where nothing listens).
    static void PointGameNowhere();
    // The database URI it runs on ("" for SQLite in the data folder).
    const std::string& Database() const { return database_; }
    // Stops it at once (SIGKILL), as a crash would.
    void Kill();

private:
    void Start(const std::vector<std::string>& extraArgs, bool quiet, long fileSizeLimit = 0);

    std::filesystem::path dataDir_, logFile_;
    std::unique_ptr<PgDatabase> ownDatabase_;
    std::string database_;
    std::string address_;
    int pid_ = -1;
};

// Starts args[0] with these arguments and its standard output into a pipe: the pid, and the
// pipe's read end in readEnd; a quiet one's standard error goes nowhere, errToo puts it into the
// pipe too, errFile into that file.
int Spawn(const std::vector<std::string>& args, int& readEnd, bool quiet = false, bool errToo = false,
          const std::string& errFile = "");
// One line from fd, without its end.
std::string ReadLine(int fd);

// A request object as the game posts it: the encrypted form field.
std::string GameForm(const nlohmann::ordered_json& request);
// Posts a request object the game's way on `client`; the answer object, or null when none came
// or it cannot be read.
nlohmann::ordered_json AskOn(httplib::SSLClient& client, const nlohmann::ordered_json& request);

// The fields a game reports to open a bout against `targetPid`, in the request's order: a player
// of `level` named `name`, every count (gold, books, tower floors ...) `counts` and every fight
// total `totals`, with a hero of the game's data that is not red and its three skills, so that
// the server's check against the data accepts it.
struct BoutSnapshotValues {
    std::string name = "Rival";
    int level = 10, counts = 10, totals = 100;
};
nlohmann::ordered_json BoutSnapshot(int targetPid, const BoutSnapshotValues& values = {});

// A size line of /proc/PID/status ("VmRSS", "VmHWM") in KiB; pid 0 for this process, 0 when
// there is no such line.
long ProcessStatusKiB(int pid, const char* field);

// The staged binaries of this build.
std::filesystem::path ServerBinary();
// Runs the server binary with these arguments alone; its exit status (standard output and
// error in out).
int RunServerCommand(const std::vector<std::string>& args, std::string* out = nullptr);

}  // namespace gametest
