#include "engine/http_client.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include <httplib.h>

#include "engine/app.h"
#include "engine/atomic_file.h"
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace eng {

namespace {

using Clock = std::chrono::steady_clock;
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
    void Run(std::function<void()> f) {
        std::lock_guard lock(mutex_);
        std::erase_if(threads_, [](Worker& w) {
            if (!w.done->load()) return false;
            w.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::thread([f = std::move(f), done] {
                                f();
                                done->store(true);
                            }),
                            done});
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

    ~Workers() {
        std::lock_guard lock(mutex_);
        for (Worker& w : threads_) w.thread.join();
        X509_STORE_free(store_);
    }

private:
    Workers() { OPENSSL_init_ssl(0, nullptr); }
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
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
void Configure(Client& c, int timeout, bool tls, const std::string& extraCaFile) {
    c.enable_server_certificate_verification(true);
    if (tls) {
        c.set_ca_cert_store(Workers::Get().TrustStore(extraCaFile));
        // Without a folder or file named, the client reads the system's bundle into the store
        // again on every connection; the store already searches this folder, so naming it adds
        // nothing to what is trusted.
        c.set_ca_cert_path("", SystemCertFolder());
    }
    c.set_connection_timeout(timeout);
    c.set_read_timeout(timeout);
    c.set_write_timeout(timeout);
    c.set_keep_alive(false);
}

}  // namespace

struct HttpCall::State {
    std::mutex mutex;
    bool done = false;
    HttpResult result;
    Clock::time_point deadline;
};

namespace {

// Runs the request on this thread and stores its result.
template <class Client>
void Send(Client& client, httplib::Request req, const std::shared_ptr<HttpCall::State>& state) {
    std::string body;
    bool tooBig = false;
    const size_t cap = HttpSettings::maxBodyBytes;
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        if (body.size() + n > cap) {
            tooBig = true;
            return false;
        }
        body.append(data, n);
        return true;
    };
    HttpResult r;
    httplib::Result res = client.send(req);
    if (tooBig) {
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
        Workers::Get().Run([state, req = std::move(req), tls, make, timeout,
                            extraCaFile = HttpSettings::extraCaFile]() mutable {
            try {
                auto client = make();
                if (!client->is_valid()) return Fail(*state, "bad address");
                Configure(*client, timeout, tls, extraCaFile);
                Send(*client, std::move(req), state);
            } catch (const std::exception& e) {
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
    if (state_) --pendingCalls;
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
    std::lock_guard lock(state_->mutex);
    if (!state_->done) {
        // The thread may still finish; its answer is dropped.
        state_->done = true;
        state_->result = {true, "timed out after " + std::to_string(HttpSettings::timeoutSeconds) + " s", ""};
    }
    return std::move(state_->result);
}

}  // namespace eng
