/*
 * An HTTPS listener runs on a background thread; its handler decrypts the "data" field of each
 * posted body, records the parsed result and answers with the reply set last. That reply and the
 * record are shared with the test's thread under one mutex. PointGameAtIt steers the game here
 * through environment variables, and the destructor ends the thread before it changes them again
 * and deletes the certificate folder.
 */
#include "tests/scenario/fake_server.h"

#include <chrono>
#include <random>
#include <stdexcept>

#include <httplib.h>

#include "game/shell/game_app.h"
#include "server/body_cipher.h"
#include "server/service.h"
#include "server/tls.h"

namespace gametest {

FakeServer::FakeServer() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("th-fake-" + std::to_string(rd()) + std::to_string(rd()));
    auto cert = server::EnsureCertificate(dir_, {"127.0.0.1"});
    cipher_ = std::make_unique<server::BodyCipher>(std::filesystem::path(TH_BIN_DIR) / "assets");
    http_ = std::make_unique<httplib::SSLServer>(cert.cert.c_str(), cert.key.c_str());
    http_->Post(server::kEndpointPath,
                [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
                    std::string body;
                    read([&](const char* d, size_t n) {
                        body.append(d, n);
                        return true;
                    });
                    FakeReply reply;
                    {
                        std::lock_guard lock(mutex_);
                        auto text = cipher_->Open(server::FormField(body, "data"));
                        // One entry is kept per request either way: null when Open gives no text,
                        // and a discarded value instead of an exception when the text is not JSON.
                        requests_.push_back(text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json());
                        // Copied under the lock, so the waits below run without it and a slow
                        // answer does not hold up Reply() or Requests().
                        reply = reply_;
                    }
                    if (reply.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
                    res.status = reply.status;
                    if (reply.dripMs <= 0) return res.set_content(reply.body, "text/plain");
                    res.set_content_provider(
                        reply.body.size(), "text/plain",
                        [this, reply](size_t offset, size_t, httplib::DataSink& sink) {
                            // Slept in steps of 10 ms so that stopping is noticed soon; a dripMs
                            // of 25 therefore waits 30.
                            for (int waited = 0; waited < reply.dripMs && !stopping_; waited += 10)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                            // httplib calls again with the next offset until the whole size is
                            // sent; returning false breaks the transfer off.
                            return !stopping_ && sink.write(reply.body.data() + offset, 1);
                        });
                });
    port_ = http_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the fake server cannot listen");
    address_ = "127.0.0.1:" + std::to_string(port_);
    thread_ = std::thread([this] { http_->listen_after_bind(); });
}

FakeServer::~FakeServer() {
    // Set before the join, or a body still dripping would keep the thread alive until its last
    // byte.
    stopping_ = true;
    http_->stop();
    thread_.join();
    setenv("TH_SERVER_IP", "127.0.0.1:9", 1);
    unsetenv("TH_SERVER_CA");
    ResetAppSettings();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(dir_, ec);
}

void FakeServer::Reply(FakeReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

std::string FakeServer::Seal(const std::string& text) const { return cipher_->Seal(text); }

std::vector<nlohmann::json> FakeServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeServer::PointGameAtIt() const {
    setenv("TH_SERVER_IP", address_.c_str(), 1);
    setenv("TH_SERVER_CA", CertFile().c_str(), 1);
    ResetAppSettings();
}

}  // namespace gametest
