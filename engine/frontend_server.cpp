#include "engine/frontend_server.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "engine/log.h"

namespace eng {

namespace fs = std::filesystem;

std::string NewSessionToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Without a sound random source no page could be trusted: refuse to serve at all.
        throw std::runtime_error("no random source for the session token");
    }
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string CheckInputMessage(const nlohmann::json& msg) {
    if (!msg.is_object()) return "an input is a JSON object";
    auto kind = msg.find("kind");
    if (kind == msg.end() || !kind->is_string()) return "missing \"kind\"";
    const std::string k = *kind;
    auto needs = [&](const char* field, auto check, const char* what) -> std::string {
        auto it = msg.find(field);
        if (it == msg.end() || !check(*it)) return std::string("\"") + field + "\" must be " + what;
        return "";
    };
    auto isId = [](const nlohmann::json& v) { return v.is_number_integer(); };
    auto isBool = [](const nlohmann::json& v) { return v.is_boolean(); };
    auto isNumber = [](const nlohmann::json& v) { return v.is_number(); };
    auto isString = [](const nlohmann::json& v) { return v.is_string(); };
    std::string err;
    if (k == "press") return needs("id", isId, "an integer");
    if (k == "toggle") {
        err = needs("id", isId, "an integer");
        return err.empty() ? needs("on", isBool, "true or false") : err;
    }
    if (k == "slide") {
        err = needs("id", isId, "an integer");
        return err.empty() ? needs("value", isNumber, "a number") : err;
    }
    if (k == "choose") {
        err = needs("id", isId, "an integer");
        return err.empty() ? needs("index", isId, "an integer") : err;
    }
    if (k == "type") {
        err = needs("id", isId, "an integer");
        return err.empty() ? needs("text", isString, "a string") : err;
    }
    if (k == "back") return "";
    if (k == "pause") return needs("paused", isBool, "true or false");
    return "unknown kind \"" + k + "\"";
}

void AudioMemory::Observe(const nlohmann::json& message) {
    auto ops = message.find("ops");
    if (ops == message.end() || !ops->is_array()) return;
    for (const auto& op : *ops) {
        if (op.value("op", "") != "audio") continue;
        const std::string name = op.value("player", "");
        if (name.empty()) continue;
        Player& p = players_[name];
        if (auto m = op.find("muted"); m != op.end() && m->is_boolean()) {
            p.muted = m->get<bool>();
            p.mutedKnown = true;
        }
        const std::string action = op.value("action", "");
        // Only music goes on playing: an effect heard later would be out of place.
        if (name == "music" && action == "play") p.clip = op.value("clip", "");
        if (action == "stop") p.clip.clear();
    }
}

nlohmann::json AudioMemory::Ops() const {
    nlohmann::json ops = nlohmann::json::array();
    for (const auto& [name, p] : players_) {
        if (!p.clip.empty()) {
            ops.push_back({{"op", "audio"}, {"player", name}, {"action", "play"}, {"clip", p.clip}, {"muted", p.muted}});
        } else if (p.mutedKnown && p.muted) {
            ops.push_back({{"op", "audio"}, {"player", name}, {"action", "mute"}, {"clip", ""}, {"muted", true}});
        }
    }
    return ops;
}

namespace {

const char* ContentType(const fs::path& p) {
    const std::string ext = p.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".ogg") return "audio/ogg";
    if (ext == ".mp3") return "audio/mpeg";
    if (ext == ".wav") return "audio/wav";
    if (ext == ".woff2") return "font/woff2";
    if (ext == ".otf") return "font/otf";
    return "application/octet-stream";
}

// A request path maps into the web folder only through plain segments: no "..", no dot
// files, no backslashes, nothing that could leave the folder.
bool SafeRelative(const std::string& path, fs::path* out) {
    if (path.empty() || path.size() > 512) return false;
    fs::path rel;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string seg = path.substr(start, end - start);
        if (seg.empty() || seg[0] == '.') return false;
        for (unsigned char ch : seg) {
            if (ch < 0x20 || ch == '\\' || ch == ':' || ch == 0x7f) return false;
        }
        rel /= seg;
        start = end + 1;
    }
    *out = rel;
    return true;
}

bool ReadFile(const fs::path& p, std::string* out) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
}

using Clock = std::chrono::steady_clock;

thread_local bool tlRefuse = false;

// The library's worker pool, counting the connections accepted but not yet taken by a worker.
class CountingQueue : public httplib::TaskQueue {
public:
    CountingQueue(std::size_t workers, std::size_t maxWaiting, std::atomic<std::size_t>& waiting)
        : pool_(workers), maxWaiting_(maxWaiting), waiting_(waiting) {}
    void enqueue(std::function<void()> fn) override {
        if (waiting_.load() >= maxWaiting_) {
            // Run here, told to close at once: dropping the task would leak its socket.
            tlRefuse = true;
            fn();
            tlRefuse = false;
            return;
        }
        ++waiting_;
        pool_.enqueue([this, fn = std::move(fn)] {
            --waiting_;
            fn();
        });
    }
    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_;
    std::size_t maxWaiting_;
    std::atomic<std::size_t>& waiting_;
};

// Limits on one connection, shared by its reads.
struct ConnectionLimits {
    std::chrono::milliseconds requestDeadline, slowAfter, keepAlive, writeTimeout;
    const std::atomic<std::size_t>* waiting;  // connections waiting for a worker
};

// A socket stream whose reads give up when the request has not fully arrived by its deadline,
// or has taken longer than `slowAfter` while another connection waits for a worker.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

    // Waits for the next request (the first, or the next on a kept-alive connection); false to
    // close the connection: it stayed idle too long, or idle beyond slowAfter while another
    // connection waits for its worker.
    bool AwaitRequest() {
        const auto idleSince = Clock::now();
        const auto until = idleSince + limits_.keepAlive;
        while (off_ == len_) {
            const auto now = Clock::now();
            if (now >= until) return false;
            if (now - idleSince > limits_.slowAfter && limits_.waiting->load() > 0) return false;
            const int r = Poll(POLLIN, std::min<Clock::duration>(until - now, kSlice));
            if (r < 0) return false;
            if (r > 0) break;
        }
        requestStart_ = Clock::now();
        return true;
    }

    bool is_readable() const override { return off_ < len_ || Poll(POLLIN, Clock::duration::zero()) > 0; }
    bool is_writable() const override { return Poll(POLLOUT, limits_.writeTimeout) > 0 && Alive(); }

    ssize_t read(char* ptr, size_t size) override {
        if (off_ == len_) {
            if (!WaitForBytes()) return -1;
            ssize_t n;
            do {
                n = ::recv(sock_, buf_, sizeof buf_, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            off_ = 0;
            len_ = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(size, len_ - off_);
        std::memcpy(ptr, buf_ + off_, take);
        off_ += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(::getsockname, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    static constexpr Clock::duration kSlice = std::chrono::milliseconds(50);

    // Waits in short slices, so that a slow request notices others waiting for its worker.
    bool WaitForBytes() const {
        const auto deadline = requestStart_ + limits_.requestDeadline;
        for (;;) {
            const auto now = Clock::now();
            if (now >= deadline) return false;
            if (now - requestStart_ > limits_.slowAfter && limits_.waiting->load() > 0) return false;
            const int r = Poll(POLLIN, std::min<Clock::duration>(deadline - now, kSlice));
            if (r != 0) return r > 0;
        }
    }
    int Poll(short events, Clock::duration wait) const {
        pollfd p{sock_, events, 0};
        const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
        int r;
        do {
            r = ::poll(&p, 1, ms);
        } while (r < 0 && errno == EINTR);
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return -1;
        return r;
    }
    // False once the peer has closed its side (what a page that went away looks like).
    bool Alive() const {
        if (off_ < len_ || Poll(POLLIN, Clock::duration::zero()) <= 0) return true;
        char c;
        return ::recv(sock_, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }
    template <class F>
    void Address(F get, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = 0;
        if (get(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        char host[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&addr);
            ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
            port = ntohs(a->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
            ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
            port = ntohs(a->sin6_port);
        }
        ip = host;
    }

    int sock_;
    ConnectionLimits limits_;
    Clock::time_point requestStart_ = Clock::now();
    char buf_[4096];
    std::size_t off_ = 0, len_ = 0;
};

// The library bounds each read, not a whole request: this server serves each connection through
// a DeadlineStream, so slow clients cannot hold the workers that others wait for.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(const FrontendServerOptions& o)
        // An idle kept-alive connection holds its worker for at most a second (stopping waits
        // for it), and none at all while another connection waits.
        : limits_{o.requestDeadline, o.slowAfter, std::chrono::seconds(1), std::chrono::seconds(5), &waiting_} {
        const std::size_t workers = o.maxPages + 8;
        const std::size_t maxWaiting = o.maxWaitingConnections;
        new_task_queue = [this, workers, maxWaiting] { return new CountingQueue(workers, maxWaiting, waiting_); };
    }

private:
    static constexpr int kRequestsPerConnection = 5;

    bool process_and_close_socket(socket_t sock) override {
        bool ok = false;
        if (!tlRefuse) {
            DeadlineStream stream(sock, limits_);
            for (int left = kRequestsPerConnection; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
                if (!stream.AwaitRequest()) break;
                bool closed = false;
                ok = process_request(stream, left == 1, closed, nullptr);
                if (!ok || closed) break;
            }
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    std::atomic<std::size_t> waiting_{0};
    ConnectionLimits limits_;
};

}  // namespace

FrontendServer::FrontendServer(FrontendServerOptions options) : options_(std::move(options)) {
    if (options_.token.empty()) options_.token = NewSessionToken();
}

FrontendServer::~FrontendServer() { Stop(); }

std::string FrontendServer::Address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + options_.token;
}

bool FrontendServer::Authorised(const std::string& host, const std::string& token) const {
    // The Host check keeps pages of other sites (through a name that resolves to loopback) out.
    if (host != "127.0.0.1:" + std::to_string(port_)) return false;
    const std::string& want = options_.token;
    return token.size() == want.size() && CRYPTO_memcmp(token.data(), want.data(), want.size()) == 0;
}

void FrontendServer::ScanMedia() {
    nlohmann::json media = {{"sprites", nlohmann::json::array()}, {"audio", nlohmann::json::array()}};
    for (const char* folder : {"sprites", "audio"}) {
        const fs::path base = options_.webRoot / folder;
        std::error_code ec;
        if (!fs::is_directory(base, ec)) continue;
        std::vector<std::string> files;
        for (auto it = fs::recursive_directory_iterator(base, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), base, ec).generic_string());
        }
        std::sort(files.begin(), files.end());
        for (auto& f : files) media[folder].push_back(f);
    }
    mediaJson_ = media.dump();
}

bool FrontendServer::Start(std::string* error) {
    ScanMedia();
    // Each open page holds one worker for its event stream; there is room for the requests.
    http_ = std::make_unique<GuardedServer>(options_);
    http_->set_payload_max_length(64 * 1024);
    // Address reuse only: sharing the port with another listener (the library's default) would
    // let a second run take half of this run's connections.
    http_->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    Route();

    const char* host = "127.0.0.1";
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(host);
        if (port_ <= 0) {
            if (error) *error = "cannot bind a port on 127.0.0.1";
            return false;
        }
    } else {
        if (!http_->bind_to_port(host, options_.port)) {
            if (error) *error = "cannot bind 127.0.0.1:" + std::to_string(options_.port) + " (is it in use?)";
            return false;
        }
        port_ = options_.port;
    }
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // A stop that came before the accept loop began would be lost: wait until it runs.
    for (int i = 0; i < 5000 && !http_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void FrontendServer::Route() {
    auto& svr = *http_;
    svr.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                             {"Referrer-Policy", "no-referrer"},
                             {"Cache-Control", "no-store"}});

    svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // The header's own bytes, all of them: a copy through a C string would end at a NUL.
        auto hosts = req.headers.equal_range("Host");
        const bool oneHost = hosts.first != hosts.second && std::next(hosts.first) == hosts.second;
        if (!oneHost || !Authorised(hosts.first->second, req.get_param_value("token"))) {
            Refuse(res, 403, "Forbidden: open the address the game printed.");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    auto serveIndex = [this](const httplib::Request&, httplib::Response& res) {
        std::string html;
        if (!ReadFile(options_.webRoot / "index.html", &html)) return Refuse(res, 404, "Not found");
        // The page's own files are fetched with the token too; the token is plain hex.
        const std::string mark = "__TOKEN__";
        for (std::size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at)) {
            html.replace(at, mark.size(), options_.token);
            at += options_.token.size();
        }
        res.set_content(html, "text/html; charset=utf-8");
    };
    svr.Get("/", serveIndex);
    svr.Get("/index.html", serveIndex);

    svr.Get("/media", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(mediaJson_, "application/json");
    });

    svr.Post("/input", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json msg = nlohmann::json::parse(req.body, nullptr, false);
        if (msg.is_discarded()) return Refuse(res, 400, "Bad input: not JSON");
        const std::string why = CheckInputMessage(msg);
        if (!why.empty()) return Refuse(res, 400, "Bad input: " + why);
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return Refuse(res, 503, "The game is stopping");
        if (inputs_.size() >= options_.maxQueuedInputs) return Refuse(res, 503, "Busy, try again");
        inputs_.push_back(std::move(msg));
        if (inputListener_) inputListener_();
        res.status = 204;
    });

    svr.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
        auto page = std::make_shared<Page>();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return Refuse(res, 503, "The game is stopping");
            std::size_t open = std::count_if(pages_.begin(), pages_.end(),
                                             [](const auto& p) { return !p->closed; });
            if (open >= options_.maxPages) return Refuse(res, 503, "Too many pages open");
            pages_.push_back(page);
        }
        res.set_header("X-Accel-Buffering", "no");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, page](std::size_t, httplib::DataSink& sink) {
                std::unique_lock<std::mutex> lock(mutex_);
                const bool woke = wake_.wait_for(lock, options_.keepAlive, [&] {
                    return !page->out.empty() || stopping_;
                });
                if (!woke) {
                    lock.unlock();
                    static const char ping[] = ": ping\n\n";
                    return sink.write(ping, sizeof ping - 1);
                }
                std::string chunk;
                while (!page->out.empty()) {
                    chunk += "data: ";
                    chunk += page->out.front();
                    chunk += "\n\n";
                    page->out.pop_front();
                }
                const bool last = stopping_;
                lock.unlock();
                bool ok = chunk.empty() || sink.write(chunk.data(), chunk.size());
                if (last || !ok) {
                    if (ok) sink.done();
                    std::lock_guard<std::mutex> relock(mutex_);
                    page->closed = true;
                    drained_.notify_all();
                }
                return ok;
            },
            [this, page](bool) {
                std::lock_guard<std::mutex> lock(mutex_);
                page->closed = true;
                page->out.clear();
                pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
                drained_.notify_all();
            });
    });

    svr.Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        fs::path rel;
        if (!SafeRelative(req.matches[1].str(), &rel)) return Refuse(res, 404, "Not found");
        std::string body;
        if (!ReadFile(options_.webRoot / rel, &body)) return Refuse(res, 404, "Not found");
        res.set_content(body, ContentType(rel));
        // The page's files do not change while the game runs, and their addresses hold this run's
        // token: a page loaded again (and each sound played again) takes them from the cache.
        res.headers.erase("Cache-Control");
        res.set_header("Cache-Control", "private, max-age=31536000, immutable");
    });
}

std::vector<nlohmann::json> FrontendServer::TakeInputs() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<nlohmann::json> out(std::make_move_iterator(inputs_.begin()),
                                    std::make_move_iterator(inputs_.end()));
    inputs_.clear();
    return out;
}

void FrontendServer::SetInputListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    inputListener_ = std::move(listener);
}

bool FrontendServer::WantsSnapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(pages_.begin(), pages_.end(), [](const auto& p) { return !p->live && !p->closed; });
}

void FrontendServer::Enqueue(const std::shared_ptr<Page>& page, const std::string& message) {
    page->out.push_back(message);
    bytesQueued_ += message.size();
}

void FrontendServer::SendSnapshot(const std::string& message, bool toEveryPage, const std::string& follow) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : pages_) {
        if (p->closed || (p->live && !toEveryPage)) continue;
        // A page that gets a fresh scene drops whatever older changes it had not yet received.
        p->out.clear();
        Enqueue(p, message);
        if (!follow.empty()) Enqueue(p, follow);
        p->live = true;
    }
    wake_.notify_all();
}

void FrontendServer::SendChanges(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool any = false;
    for (auto& p : pages_) {
        if (p->closed || !p->live) continue;
        Enqueue(p, message);
        any = true;
    }
    if (any) wake_.notify_all();
}

void FrontendServer::SendFinalAndStop(const std::string& message, std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (auto& p : pages_) {
            if (!p->closed) Enqueue(p, message);
        }
        stopping_ = true;
        wake_.notify_all();
        drained_.wait_for(lock, timeout, [&] {
            return std::all_of(pages_.begin(), pages_.end(), [](const auto& p) { return p->closed; });
        });
    }
    Stop();
}

void FrontendServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

std::size_t FrontendServer::BytesQueued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytesQueued_;
}

std::size_t FrontendServer::PageCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::count_if(pages_.begin(), pages_.end(), [](const auto& p) { return !p->closed; });
}

}  // namespace eng
