// Serves the web front end on loopback and carries messages between the page and the game.
//
// The HTTP side (engine/http_server.h) runs on its own threads and never touches the scene: it only fills the input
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
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/http_server.h"


namespace eng {

// 128 random bits from the system's cryptographic source, as 32 lower-case hex digits.
std::string NewSessionToken();

// A static file's name with its content hash before the extension ("fonts/a.woff2" becomes
// "fonts/a.<hash>.woff2"); the page builds the same names from the hashes in /media.
std::string ContentHashedName(const std::string& path, const std::string& hash);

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
    // A slow client costs a timer, not a thread: a request (line, headers and body) that is not
    // in by the deadline is cut; its header block is bounded (431 beyond, the connection closed).
    std::chrono::milliseconds requestDeadline{5000};
    std::size_t maxHeaders = 64;
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxConnections = 1024;
};

class FrontendServer {
public:
    explicit FrontendServer(FrontendServerOptions options);
    ~FrontendServer();
    FrontendServer(const FrontendServer&) = delete;
    FrontendServer& operator=(const FrontendServer&) = delete;

    // Binds 127.0.0.1 (and ::1 where the machine has it) and starts serving. False (with the
    // reason) when the port cannot be had.
    bool Start(std::string* error = nullptr);
    int Port() const { return port_; }
    const std::string& Token() const { return options_.token; }
    std::string Address() const;  // the page's address, token included
    std::vector<std::string> Listening() const;  // the addresses bound

    // ---- main thread only

    // Inputs posted since the last call, in the order they arrived.
    std::vector<nlohmann::json> TakeInputs();
    // Called (on an HTTP thread) each time an input has been queued; empty to stop.
    void SetInputListener(std::function<void()> listener);
    // True when a page connected and waits for the whole scene.
    bool WantsSnapshot();
    // Delivers a snapshot to the waiting pages (or to every page, after a reload), followed by
    // the `follow` messages; from then on those pages get the changes.
    void SendSnapshot(const std::string& message, bool toEveryPage = false, const std::vector<std::string>& follow = {});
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
        std::shared_ptr<HttpStream> stream;
        bool live = false;    // has had its snapshot
        bool closed = false;  // the connection ended
    };

    HttpResponse Answer(HttpRequest& request);
    HttpResponse OpenEvents();
    bool HostAllowed(std::string_view host) const;
    bool TokenAllowed(std::string_view token) const;
    void ScanMedia();
    void Enqueue(const std::shared_ptr<Page>& page, const std::string& message, bool fresh = false);

    FrontendServerOptions options_;
    int port_ = 0;
    std::unique_ptr<HttpServer> http_;

    std::mutex mutex_;
    std::condition_variable drained_;
    std::vector<std::shared_ptr<Page>> pages_;
    std::deque<nlohmann::json> inputs_;
    std::function<void()> inputListener_;
    bool stopping_ = false;
    std::size_t bytesQueued_ = 0;

    std::string mediaJson_ = R"({"sprites":[],"audio":[],"hashes":{}})";
    // Every file of the web folder by its content-hashed name (the page asks for those, and may
    // keep them for good), with the hash it had at start.
    struct Hashed {
        std::string path;
        std::string hash;
    };
    std::map<std::string, Hashed, std::less<>> hashed_;
    std::map<std::string, std::string, std::less<>> hashedName_;  // plain path -> hashed name
    std::string mediaHash_, mediaName_;
};

}  // namespace eng
