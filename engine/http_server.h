// An event-driven HTTP/1.1 server (Boost.Beast over Boost.Asio), plain or over TLS; knows nothing
// of what it serves.
//
// A few I/O threads run every connection: a connection that is idle, slow or dripping costs a
// file descriptor, a small buffer and a timer, never a thread. Each limit is a field of
// HttpLimits: a request (TLS handshake, request line, headers and body) must be in by its
// deadline; the header block is bounded in bytes and fields (431, connection closed, its
// memory given back); the body is bounded (413); a compressed request body is refused (415);
// connections are bounded in all and per source address (beyond them a new connection is
// closed at once). Handlers run on the I/O threads (quick ones, `workers = 0`) or on a bounded
// pool of worker threads (beyond its queue: 503 at once). An answer is sent in one write, with
// TCP_NODELAY. A handler may instead answer with an HttpStream: a long-lived chunked answer
// (server-sent events) fed from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

// The key exchange groups of our TLS, server and game client alike, whatever the system's
// OpenSSL settings prefer: a handshake on P-384 costs the server about 1.7 ms of a core against
// 0.1 ms on X25519, and a client whose first offer the server does not take pays one more round
// trip (the server asks again for X25519).
inline constexpr const char* kTlsGroups = "X25519:P-256";

struct HttpLimits {
    // TLS handshake, request line, headers and body: the whole request must be in by then
    // (counted from the connection's start for its first request, from its first byte after).
    std::chrono::milliseconds requestDeadline{10000};
    std::chrono::milliseconds idleTimeout{15000};   // a kept-alive connection between requests
    std::chrono::milliseconds writeTimeout{10000};  // an answer the client does not take by then is dropped
    std::size_t maxConnections = 4096;              // open at once, in all
    std::size_t maxPerSource = 64;                  // open at once from one address; 0: no limit
    std::size_t maxHeaders = 64;                    // header fields of one request
    std::size_t maxHeaderBytes = 16 * 1024;         // request line and header fields
    std::size_t maxBodyBytes = std::size_t{20} << 20;
    std::size_t maxRequestsPerConnection = 1000;    // then the connection is closed after its answer
    int backlog = 1024;
};

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string target;  // as sent: path and query
    std::string path;    // the target before '?', %XX decoded
    std::string query;   // the target after '?', as sent ("" when none)
    std::string source;  // the peer's address ("127.0.0.1", "::1")
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;

    // The first header of that name (any case), "" when none.
    std::string Header(std::string_view name) const;
    std::size_t HeaderCount(std::string_view name) const;
    // A field of the query, decoded ("" when missing).
    std::string QueryValue(std::string_view name) const;
};

// A long-lived answer: its headers go out at once, then each Send as it comes, until Finish
// (or the connection ends). Any thread may call it.
class HttpStream {
public:
    explicit HttpStream(std::string contentType) : contentType_(std::move(contentType)) {}
    // Queues bytes; false once the answer has ended. dropPending first drops what is queued
    // but not yet being written.
    bool Send(std::string bytes, bool dropPending = false);
    // Ends the answer once what was sent has been written; the connection then closes.
    void Finish();
    bool Ended() const;
    // Called once, on an I/O thread, when the answer ends: true when it was finished and
    // written out, false when the connection was lost (or the server stopped).
    void OnEnd(std::function<void(bool finished)> listener);
    // A line written when nothing was sent for `every` (e.g. an event-stream comment), so a
    // peer that went away is noticed.
    void SetPing(std::string text, std::chrono::milliseconds every);

    const std::string& ContentType() const { return contentType_; }

private:
    friend struct HttpStreamAccess;
    mutable std::mutex mutex_;
    std::string contentType_;
    std::string pending_;
    bool finishing_ = false, ended_ = false;
    std::function<void()> wake_;  // set by the connection: its write loop runs
    std::function<void(bool)> onEnd_;
    std::string ping_;
    std::chrono::milliseconds pingEvery_{0};
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool close = false;                  // close the connection after this answer
    std::shared_ptr<HttpStream> stream;  // set: a streamed answer (body and contentType unused)

    static HttpResponse Text(int status, std::string text);
};

// Checks made as a request's parts are in, before the rest is read. Each returns 0 to go on,
// else the status to refuse with (with `text`); the connection is then closed.
struct HttpScreen {
    // The request line (token checks, methods).
    std::function<int(std::string_view method, std::string_view target, std::string& text)> requestLine;
    // Each header field as it is parsed.
    std::function<int(std::string_view name, std::string_view value, std::string& text)> field;
    // Every header is in; the body is not read yet.
    std::function<int(const HttpRequest& request, std::string& text)> headers;
};

struct HttpServerOptions {
    std::vector<std::string> addresses{"127.0.0.1"};  // each is listened on
    std::vector<std::string> optionalAddresses;       // listened on when the machine has them
    int port = 0;                                     // 0: a free port, the same for every address
    HttpLimits limits;
    std::string certFile, keyFile;  // both set: HTTPS (PEM files)
    int ioThreads = 1;
    int workers = 0;               // handler threads; 0: handlers run on the I/O threads
    std::size_t maxQueued = 1024;  // requests waiting for a worker; beyond: 503 at once
    std::vector<std::pair<std::string, std::string>> defaultHeaders;  // on every answer that sets no field of that name
    HttpScreen screen;
    // Errors of the server itself (a failed accept); may be empty.
    std::function<void(const std::string&)> log;
};

// Counts kept for tests and for the operator.
struct HttpCounters {
    std::size_t open = 0, accepted = 0, refusedAtAccept = 0, timedOut = 0, refused = 0, answered = 0;
};

class HttpServer {
public:
    using Handler = std::function<HttpResponse(HttpRequest& request)>;

    HttpServer(HttpServerOptions options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts the threads; false (with the reason) when an address cannot be had.
    bool Start(std::string* error = nullptr);
    int Port() const;
    // The addresses bound, in the order of the options.
    std::vector<std::string> Bound() const;
    // Stops accepting, lets the running handlers end, closes every connection and joins.
    void Stop();
    HttpCounters Counters() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// The value of one field of an x-www-form-urlencoded text ('+' is a blank, %XX a byte); empty
// when the field is missing or badly encoded.
std::string FormValue(std::string_view encoded, std::string_view name);
// %XX decoded ('+' kept as it is); false when badly encoded.
bool PercentDecode(std::string_view in, std::string& out);

}  // namespace eng
