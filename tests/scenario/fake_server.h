#pragma once
// A game server whose answers the test writes: HTTPS on a free loopback port with its own
// self-signed certificate; every request is decrypted and kept, every answer is the test's.
//
//   gametest::FakeServer fake;
//   fake.Reply(fake.Seal({{"uid", uid}, {"result", ""}, {"code", 1}, {"notice", "hi"}}));
//   fake.PointGameAtIt();
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class SSLServer;
}
namespace server {
class BodyCipher;
}

namespace gametest {

struct FakeReply {
    int status = 200;
    std::string body;
    int delayMs = 0;
    int dripMs = 0;  // above 0: the body goes out one byte at a time, this far apart
};

class FakeServer {
public:
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // What every request gets from now on.
    void Reply(FakeReply reply);
    // The answer text (plus end marker) encrypted as the game expects.
    std::string Seal(const std::string& text) const;
    std::string Seal(const nlohmann::ordered_json& answer) const { return Seal(answer.dump()); }
    // The requests received so far, decrypted and parsed (null when they did not parse).
    std::vector<nlohmann::json> Requests() const;
    void PointGameAtIt() const;
    // Where it listens, and the certificate a client must trust to reach it.
    int Port() const { return port_; }
    std::filesystem::path CertFile() const { return dir_ / "cert.pem"; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<server::BodyCipher> cipher_;
    std::unique_ptr<httplib::SSLServer> http_;
    std::thread thread_;
    std::string address_;
    int port_ = 0;
    mutable std::mutex mutex_;
    FakeReply reply_;
    std::vector<nlohmann::json> requests_;
    std::atomic<bool> stopping_{false};
};

}  // namespace gametest
