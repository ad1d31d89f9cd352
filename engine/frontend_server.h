// Serves the web front end on loopback and carries messages between the page and the game.
//
// The HTTP side runs on its own threads and never touches the scene: it only fills the input
// queue and drains the outgoing queues. The game's main thread takes the inputs at the start of
// a frame and hands over the messages it built (snapshots, changes) as finished JSON text.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace eng {

// 128 random bits from the system's cryptographic source, as 32 lower-case hex digits.
std::string NewSessionToken();

// Checks an input message from the page; returns "" when it is well formed, else the reason.
std::string CheckInputMessage(const nlohmann::json& msg);

// Remembers what the audio players are doing, so that a page that connects later hears the
// music that already plays (one-shot effects are not replayed).
class AudioMemory {
public:
    // Reads the "audio" ops of a "changes" message.
    void Observe(const nlohmann::json& message);
    // The ops that bring a fresh page up to date (empty when there is nothing to tell).
    nlohmann::json Ops() const;

private:
    struct Player {
        std::string clip;  // the music playing, "" when none
        bool muted = false;
        bool mutedKnown = false;
    };
    std::map<std::string, Player> players_;
};

struct FrontendServerOptions {
    int port = 8080;                    // 0 picks a free port
    std::filesystem::path webRoot;      // index.html, app.js, style.css, sprites/, audio/
    std::string token;                  // empty: a fresh one is drawn
    std::size_t maxQueuedInputs = 4096; // beyond this the page is told to retry (503)
    std::size_t maxPages = 8;           // open event streams at once
    std::chrono::seconds keepAlive{15}; // comment line on an idle stream, so dead pages are noticed
    // A slow client must not hold the workers: a request (headers and body) that is not in by
    // the deadline is cut, and while a connection waits for a worker, the oldest request that
    // has taken longer than slowAfter is cut to free one.
    std::chrono::milliseconds requestDeadline{5000};
    std::chrono::milliseconds slowAfter{250};
    std::size_t maxWaitingConnections = 64;  // beyond this a new connection is closed at once
};

class FrontendServer {
public:
    explicit FrontendServer(FrontendServerOptions options);
    ~FrontendServer();
    FrontendServer(const FrontendServer&) = delete;
    FrontendServer& operator=(const FrontendServer&) = delete;

    // Binds 127.0.0.1 and starts serving. False (with the reason) when the port cannot be had.
    bool Start(std::string* error = nullptr);
    int Port() const { return port_; }
    const std::string& Token() const { return options_.token; }
    std::string Address() const;  // the page's address, token included

    // ---- main thread only

    // Inputs posted since the last call, in the order they arrived.
    std::vector<nlohmann::json> TakeInputs();
    // Called (on an HTTP thread) each time an input has been queued; empty to stop.
    void SetInputListener(std::function<void()> listener);
    // True when a page connected and waits for the whole scene.
    bool WantsSnapshot();
    // Delivers a snapshot to the waiting pages (or to every page, after a reload), followed by
    // `follow` when not empty; from then on those pages get the changes.
    void SendSnapshot(const std::string& message, bool toEveryPage = false, const std::string& follow = {});
    // Delivers one frame's changes to every page that has its snapshot.
    void SendChanges(const std::string& message);
    // Delivers the last message to every page, waits (up to `timeout`) until it has been written
    // out, then stops serving.
    void SendFinalAndStop(const std::string& message,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    void Stop();

    // Bytes of message text handed to pages since start (each page counted).
    std::size_t BytesQueued();
    std::size_t PageCount();

private:
    struct Page {
        std::deque<std::string> out;
        bool live = false;    // has had its snapshot
        bool closed = false;  // the connection ended
    };

    void Route();
    bool Authorised(const std::string& host, const std::string& token) const;
    void ScanMedia();
    void Enqueue(const std::shared_ptr<Page>& page, const std::string& message);

    FrontendServerOptions options_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable wake_;  // pages waiting for something to send
    std::condition_variable drained_;
    std::vector<std::shared_ptr<Page>> pages_;
    std::deque<nlohmann::json> inputs_;
    std::function<void()> inputListener_;
    bool stopping_ = false;
    std::size_t bytesQueued_ = 0;

    std::string mediaJson_ = R"({"sprites":[],"audio":[]})";
};

}  // namespace eng
