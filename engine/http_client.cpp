#include "engine/http_client.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/app.h"
#include "engine/atomic_file.h"
#include "engine/http_server.h"
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace eng {

using Clock = std::chrono::steady_clock;

struct HttpCall::State {
    std::mutex mutex;
    bool done = false;
    HttpResult result;
    Clock::time_point deadline;
    // Set when the answer is no longer wanted (time-out, the call dropped, the process ending):
    // the request's sockets are shut down, which wakes the thread out of any wait.
    bool cancelled = false;
    // Our own descriptors of the request's sockets (duplicates, closed by us alone, so a late
    // cancel can never reach a descriptor the system has handed to something else).
    std::vector<int> sockets;

    void Cancel() {
        std::lock_guard lock(mutex);
        cancelled = true;
        for (int fd : sockets) ::shutdown(fd, SHUT_RDWR);
    }
    void Watch(int socket) {
        int fd = ::dup(socket);
        if (fd < 0) return;
        std::lock_guard lock(mutex);
        sockets.push_back(fd);
        if (cancelled) ::shutdown(fd, SHUT_RDWR);
    }
    void ForgetSockets() {
        std::lock_guard lock(mutex);
        for (int fd : sockets) ::close(fd);
        sockets.clear();
    }
    bool Cancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
};

namespace {

std::atomic<int> pendingCalls{0};

// The request threads, and the trust store they share. Each thread is joined once it has
// finished, and every one at exit, so that no request outlives the libraries it uses (the TLS
// library is set up first: it is cleaned up after).
class Workers {
public:
    static Workers& Get() {
        static Workers w;
        return w;
    }
    void Run(const std::shared_ptr<HttpCall::State>& state, std::function<void()> f) {
        std::lock_guard lock(mutex_);
        std::erase_if(threads_, [](Worker& w) {
            if (!w.done->load()) return false;
            w.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::thread([f = std::move(f), done] {
                                // A peer that goes away mid-write fails the write instead of
                                // ending the process.
                                sigset_t pipe;
                                sigemptyset(&pipe);
                                sigaddset(&pipe, SIGPIPE);
                                pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                                f();
                                done->store(true);
                            }),
                            done, state});
    }

    // The system's roots plus the extra CA file, as a reference the caller owns (a client frees
    // it with its context). Reading the system's roots costs tens of milliseconds, so one store
    // serves every request until the extra CA file's path or bytes change.
    X509_STORE* TrustStore(const std::string& extraCaFile) {
        std::optional<std::vector<uint8_t>> extraCa;
        if (!extraCaFile.empty()) extraCa = ReadWholeFile(extraCaFile);
        std::lock_guard lock(storeMutex_);
        if (!store_ || extraCaFile != storeCaFile_ || extraCa != storeCaBytes_) {
            X509_STORE* fresh = X509_STORE_new();
            if (!fresh) return nullptr;
            X509_STORE_set_default_paths(fresh);
            if (!extraCaFile.empty()) X509_STORE_load_file(fresh, extraCaFile.c_str());
            X509_STORE_free(store_);  // clients still using the old one hold their own reference
            store_ = fresh;
            storeCaFile_ = extraCaFile;
            storeCaBytes_ = std::move(extraCa);
            ++storesBuilt_;
        }
        X509_STORE_up_ref(store_);
        return store_;
    }
    int StoresBuilt() {
        std::lock_guard lock(storeMutex_);
        return storesBuilt_;
    }

    // The process ends: requests under way are cancelled, not waited for.
    ~Workers() {
        std::lock_guard lock(mutex_);
        for (Worker& w : threads_)
            if (auto state = w.state.lock()) state->Cancel();
        for (Worker& w : threads_) w.thread.join();
        X509_STORE_free(store_);
    }

private:
    Workers() { OPENSSL_init_ssl(0, nullptr); }
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::weak_ptr<HttpCall::State> state;
    };
    std::mutex mutex_;
    std::vector<Worker> threads_;
    std::mutex storeMutex_;
    X509_STORE* store_ = nullptr;
    std::string storeCaFile_;
    std::optional<std::vector<uint8_t>> storeCaBytes_;
    int storesBuilt_ = 0;
};

// The system's certificate folder, as the default paths name it.
std::string SystemCertFolder() {
    const char* env = std::getenv(X509_get_default_cert_dir_env());
    return env ? env : X509_get_default_cert_dir();
}

// Verifies the server's certificate against the shared store (a TLS client only).
template <class Client>
void Configure(Client& c, int timeout, bool tls, const std::string& extraCaFile,
               const std::shared_ptr<HttpCall::State>& state) {
    c.set_socket_options([state](int socket) { state->Watch(socket); });
    c.enable_server_certificate_verification(true);
    if (tls) {
        c.set_ca_cert_store(Workers::Get().TrustStore(extraCaFile));
        // Without a folder or file named, the client reads the system's bundle into the store
        // again on every connection; the store already searches this folder, so naming it adds
        // nothing to what is trusted.
        c.set_ca_cert_path("", SystemCertFolder());
        // Offered as our server takes them, so that its handshake needs no second hello.
        if (SSL_CTX* ctx = c.ssl_context()) SSL_CTX_set1_groups_list(ctx, kTlsGroups);
    }
    c.set_connection_timeout(timeout);
    c.set_read_timeout(timeout);
    c.set_write_timeout(timeout);
    c.set_keep_alive(false);
}

}  // namespace

namespace {

// Runs the request on this thread and stores its result.
template <class Client>
void Send(Client& client, httplib::Request req, const std::shared_ptr<HttpCall::State>& state) {
    std::string body;
    bool tooBig = false;
    const size_t cap = HttpSettings::maxBodyBytes;
    bool late = false;
    // The time-out covers the whole answer: a server that drips its body is cut off at it.
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        if (body.size() + n > cap) {
            tooBig = true;
            return false;
        }
        if (Clock::now() >= state->deadline || state->Cancelled()) {
            late = true;
            return false;
        }
        body.append(data, n);
        return true;
    };
    HttpResult r;
    httplib::Result res = client.send(req);
    state->ForgetSockets();
    if (late) {
        r.transportError = true;
        r.errorText = "timed out after " + std::to_string(HttpSettings::timeoutSeconds) + " s";
    } else if (tooBig) {
        r.transportError = true;
        r.errorText = "answer larger than " + std::to_string(cap) + " bytes";
    } else if (!res) {
        r.transportError = true;
        r.errorText = httplib::to_string(res.error());
    } else if (res->status < 200 || res->status > 299) {
        r.transportError = true;
        r.errorText = "HTTP status " + std::to_string(res->status);
    } else {
        r.body = std::move(body);
    }
    std::lock_guard lock(state->mutex);
    if (state->done) return;  // timed out or dropped: the answer is not wanted
    state->result = std::move(r);
    state->done = true;
}

std::shared_ptr<HttpCall::State> NewState() {
    auto s = std::make_shared<HttpCall::State>();
    s->deadline = Clock::now() + std::chrono::seconds(HttpSettings::timeoutSeconds);
    return s;
}

void Fail(HttpCall::State& s, std::string why) {
    std::lock_guard lock(s.mutex);
    if (s.done) return;
    s.result.transportError = true;
    s.result.errorText = std::move(why);
    s.done = true;
}

// Runs the request on a worker thread with the client that make() builds, under the settings of
// the moment it was made.
template <class MakeClient>
void StartSend(const std::shared_ptr<HttpCall::State>& state, httplib::Request req, bool tls, MakeClient make) {
    const int timeout = HttpSettings::timeoutSeconds;
    try {
        Workers::Get().Run(state, [state, req = std::move(req), tls, make, timeout,
                                   extraCaFile = HttpSettings::extraCaFile]() mutable {
            try {
                if (state->Cancelled()) return;
                auto client = make();
                if (!client->is_valid()) return Fail(*state, "bad address");
                Configure(*client, timeout, tls, extraCaFile, state);
                Send(*client, std::move(req), state);
            } catch (const std::exception& e) {
                state->ForgetSockets();
                Fail(*state, e.what());
            }
        });
    } catch (const std::system_error& e) {
        Fail(*state, e.what());
    }
}

}  // namespace

std::string FormEncode(const std::string& value) { return httplib::detail::encode_query_param(value); }

HttpCall::HttpCall(std::shared_ptr<State> state) : state_(std::move(state)) { ++pendingCalls; }
HttpCall::HttpCall(HttpCall&& other) noexcept : state_(std::move(other.state_)) {}
HttpCall::~HttpCall() {
    if (!state_) return;
    // Nobody waits for the answer any more: the request stops where it is.
    state_->Cancel();
    --pendingCalls;
}

int HttpCall::Pending() { return pendingCalls.load(); }
int HttpCall::TrustStoresBuilt() { return Workers::Get().StoresBuilt(); }

HttpCall HttpCall::PostForm(const HttpEndpoint& endpoint, const std::string& path,
                            std::vector<std::pair<std::string, std::string>> fields) {
    auto state = NewState();
    httplib::Request req;
    req.method = "POST";
    req.path = path;
    req.set_header("Content-Type", "application/x-www-form-urlencoded");
    for (const auto& [name, value] : fields) {
        if (!req.body.empty()) req.body += '&';
        req.body += FormEncode(name) + "=" + FormEncode(value);
    }
    StartSend(state, std::move(req), true, [endpoint] { return std::make_unique<httplib::SSLClient>(endpoint.host, endpoint.port); });
    return HttpCall(state);
}

HttpCall HttpCall::Get(const std::string& url) {
    auto state = NewState();
    // Split "scheme://host[:port]" from the path.
    size_t scheme = url.find("://");
    size_t slash = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
    std::string origin = slash == std::string::npos ? url : url.substr(0, slash);
    std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    if (scheme == std::string::npos || (url.compare(0, scheme, "https") != 0 && url.compare(0, scheme, "http") != 0)) {
        Fail(*state, "not an http or https address");
        return HttpCall(state);
    }
    httplib::Request req;
    req.method = "GET";
    req.path = path;
    const bool tls = url.compare(0, scheme, "https") == 0;
    StartSend(state, std::move(req), tls, [origin] { return std::make_unique<httplib::Client>(origin); });
    return HttpCall(state);
}

void SettleRequests(App& app) {
    const auto end = Clock::now() + std::chrono::seconds(HttpSettings::timeoutSeconds + 1);
    app.RunRealTime([end] { return HttpCall::Pending() > 0 && Clock::now() < end; });
}

bool HttpCall::Done() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->done || Clock::now() >= state_->deadline;
}

HttpResult HttpCall::Take() {
    if (!state_) return {true, "no request", ""};
    HttpResult r;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->done) {
            state_->done = true;
            state_->result = {true, "timed out after " + std::to_string(HttpSettings::timeoutSeconds) + " s", ""};
        }
        r = std::move(state_->result);
    }
    // A request past its time-out is stopped; its answer, should it still come, is dropped.
    state_->Cancel();
    return r;
}

}  // namespace eng
