#pragma once
// The real game server for tests: tavrinhollow-server started on a free loopback port with a
// fresh data folder (removed at the end), its operator commands, and the game pointed at it.
//
//   gametest::ServerProcess server;             // started; Address() is "127.0.0.1:PORT"
//   server.Operator({"add-gift-code", "--code", "A1", "--type", "normal", "--gold", "50"});
//   server.PointGameAtIt();                     // the next game start talks to it
#include <filesystem>
#include <string>
#include <vector>

namespace gametest {

class ServerProcess {
public:
    // extraArgs go to the serve command (limits, say).
    explicit ServerProcess(const std::vector<std::string>& extraArgs = {});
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

private:
    std::filesystem::path dataDir_;
    std::string address_;
    int pid_ = -1;
};

// Starts args[0] with these arguments and its standard output into a pipe: the pid, and the
// pipe's read end in readEnd.
int Spawn(const std::vector<std::string>& args, int& readEnd);
// One line from fd, without its end.
std::string ReadLine(int fd);

// The staged binaries of this build.
std::filesystem::path ServerBinary();

}  // namespace gametest
