#pragma once
// HTTPS requests off the main thread. A call starts its request on a thread of its own and is
// polled between frames; the certificate and host name are always verified (the system's
// trusted roots plus an optional extra CA file). A call that has no answer when its time-out
// passes reports a transport error.
//
//   eng::HttpCall call = eng::HttpCall::PostForm({"host", 443}, "/path", {{"data", text}});
//   co_await eng::WaitUntil([&] { return call.Done(); });
//   eng::HttpResult r = call.Take();
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

struct HttpResult {
    bool transportError = false;  // no connection, TLS failure, time-out, HTTP error status
    std::string errorText;
    std::string body;
};

struct HttpEndpoint {
    std::string host;  // a host name or an IPv4 address
    int port = 443;
};

struct HttpSettings {
    // A PEM file of certificates trusted besides the system's (a self-hosted server).
    static inline std::string extraCaFile;
    // Whole seconds a request may take before it is a transport error.
    static inline int timeoutSeconds = 30;
    // Answers above this many bytes are a transport error.
    static inline size_t maxBodyBytes = size_t{96} << 20;
};

class HttpCall {
public:
    // POST of an x-www-form-urlencoded form over HTTPS.
    static HttpCall PostForm(const HttpEndpoint& endpoint, const std::string& path,
                             std::vector<std::pair<std::string, std::string>> fields);
    // GET of an "https://host[:port]/path" or "http://..." address.
    static HttpCall Get(const std::string& url);

    HttpCall(HttpCall&& other) noexcept;
    HttpCall& operator=(HttpCall&&) = delete;
    ~HttpCall();

    // True once the answer arrived or the time-out passed.
    bool Done() const;
    // The result of a done call (the time-out's transport error when it had no answer).
    HttpResult Take();

    // Calls made and not yet destroyed, in this process (the driver's settle step waits for 0).
    static int Pending();
    // Trust stores built in this process: one is shared by every request until the extra CA
    // file's path or bytes change.
    static int TrustStoresBuilt();

    struct State;

private:
    explicit HttpCall(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

class App;
// Advances frames in real time until no call is pending (each ends by its time-out at the
// latest): the headless driver's settle step and the scenario tests' wait for answers.
void SettleRequests(App& app);

// The form encoding of one value, by the HTTP library: letters, digits and "-_.!~*'()" stay,
// every other byte is %XX (upper-case digits).
std::string FormEncode(const std::string& value);

}  // namespace eng
