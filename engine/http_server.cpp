/*
 * Runs an HTTP/1.1 server, optionally over TLS, on Boost.Asio I/O threads with a separate pool for
 * the request handler. An accepted socket becomes a session that reads and screens a request,
 * passes it to the pool, writes the answer from its own executor, then waits for the next request
 * or closes. When the answer carries a stream, producers on other threads append bytes under the
 * stream's mutex and wake the session, which sends them as chunks. A session stays alive through
 * the callbacks and queued tasks that hold it, and its destructor gives its place in the
 * connection counts back. Stop therefore ends the pool first, then the sessions, then the I/O
 * threads.
 */
#include "engine/http_server.h"

#include <sys/resource.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace eng {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using Clock = std::chrono::steady_clock;

// ---- text helpers

namespace {

// The value 0 to 15 of a hex digit in either case, or -1 for any other character, which Decode
// takes as a malformed escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares ASCII letters without regard to case and every other byte exactly. Header names are
// matched with it, and no locale can change the outcome.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Decodes a form value: '+' is a blank when plus is set, %XX a byte.
bool Decode(std::string_view in, bool plus, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (plus && in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            // An escape needs two characters after the '%'. In "%41" i is 0 and 2 < 3, so it
            // decodes to 'A'; in "%4" 2 >= 2, so the text is refused. On a refusal out keeps what
            // was decoded so far, so callers must look at the result first.
            if (i + 2 >= in.size()) return false;
            const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

}  // namespace

// Walks the '&'-separated pairs and returns the first whose name matches byte for byte; the name
// itself is not decoded. With "a=1&b=x+y" the name "b" gives "x y". An absent name, an empty value
// and a malformed escape all give "", and after a malformed value no later pair of that name is
// tried.
std::string FormValue(std::string_view encoded, std::string_view name) {
    std::size_t at = 0;
    while (at <= encoded.size()) {
        std::size_t end = encoded.find('&', at);
        if (end == std::string_view::npos) end = encoded.size();
        const std::string_view pair = encoded.substr(at, end - at);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            std::string out;
            return Decode(pair.substr(name.size() + 1), true, out) ? out : std::string();
        }
        // Steps past the '&'. For the last pair end is the size, so at becomes size + 1 and the
        // loop ends.
        at = end + 1;
    }
    return "";
}

// Leaves '+' as it is, since it stands for a blank only in form values, not in a path.
bool PercentDecode(std::string_view in, std::string& out) { return Decode(in, false, out); }

// The first field of that name wins. A caller that must not accept a repeated field asks
// HeaderCount, because the value alone does not show the repetition.
std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (SameText(k, name)) return v;
    return "";
}

std::size_t HttpRequest::HeaderCount(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& h : headers) n += SameText(h.first, name);
    return n;
}

std::string HttpRequest::QueryValue(std::string_view name) const { return FormValue(query, name); }

HttpResponse HttpResponse::Text(int status, std::string text) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(text);
    return r;
}

// ---- streams

bool HttpStream::Send(std::string bytes, bool dropPending) {
    // Only appends to the pending bytes; the connection takes them all at once, so several sends
    // between two writes leave as one chunk. dropPending discards what has not been taken yet,
    // while bytes already in a write still go out. False means the stream has ended or Finish was
    // called, and nothing was queued.
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_ || finishing_) return false;
    if (dropPending) pending_.clear();
    pending_ += bytes;
    // Woken under the lock: the connection clears wake_ under it before it goes away.
    if (wake_) wake_();
    return true;
}

// Bytes already pending are still sent: the connection sees finishing_ together with them and puts
// the closing chunk behind them. From here on Send refuses more.
void HttpStream::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_ || finishing_) return;
    finishing_ = true;
    if (wake_) wake_();
}

bool HttpStream::Ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
}

void HttpStream::OnEnd(std::function<void(bool)> listener) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A listener set after the end is called at once, always with false, even if the answer had
    // finished in order. The lock is released first, so the listener may call back into the
    // stream.
    if (ended_) {
        lock.unlock();
        listener(false);
        return;
    }
    onEnd_ = std::move(listener);
}

// The text is sent as it stands after `every` without other output. The connection reads both
// values when it goes idle, so a change made during a wait counts from the next one.
void HttpStream::SetPing(std::string text, std::chrono::milliseconds every) {
    std::lock_guard<std::mutex> lock(mutex_);
    ping_ = std::move(text);
    pingEvery_ = every;
}

// What a connection does with a stream.
struct HttpStreamAccess {
    // Bytes sent before this point raise no wake. They are not lost: the session pumps the stream
    // once its header block is written.
    static void Attach(HttpStream& s, std::function<void()> wake) {
        std::lock_guard<std::mutex> lock(s.mutex_);
        if (s.ended_) return;
        s.wake_ = std::move(wake);
    }
    // The bytes to write next; `last` when the answer ends after them.
    static std::string Take(HttpStream& s, bool& last) {
        // Bytes and finishing flag are read under one lock, so `last` cannot be reported while
        // bytes sent before Finish are still left behind.
        std::lock_guard<std::mutex> lock(s.mutex_);
        std::string out;
        out.swap(s.pending_);
        last = s.finishing_;
        return out;
    }
    static void AddPing(HttpStream& s) {
        std::lock_guard<std::mutex> lock(s.mutex_);
        // A message that came in meanwhile already shows life on the connection, and a finishing
        // stream needs no ping, so the ping never overwrites or follows real data here.
        if (s.pending_.empty() && !s.finishing_) s.pending_ = s.ping_;
    }
    static std::chrono::milliseconds PingEvery(HttpStream& s) {
        std::lock_guard<std::mutex> lock(s.mutex_);
        return s.ping_.empty() ? std::chrono::milliseconds(0) : s.pingEvery_;
    }
    static void End(HttpStream& s, bool finished) {
        // Ends the stream once; later calls return early, so the first caller's `finished` is the
        // one reported. The listener is moved out and called after the lock is released, which
        // lets it use the stream without a deadlock. Clearing wake_ under the lock makes sure no
        // Send wakes the connection afterwards.
        std::function<void(bool)> listener;
        {
            std::lock_guard<std::mutex> lock(s.mutex_);
            if (s.ended_) return;
            s.ended_ = true;
            s.wake_ = nullptr;
            s.pending_.clear();
            listener.swap(s.onEnd_);
        }
        if (listener) listener(finished);
    }
};

// ---- the server

namespace {

const char* Reason(int status) {
    const auto r = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return r.empty() ? "Unknown" : r.data();
}

// The request line and header fields as the parser meets them, each checked at once; the
// body kept within its limit.
class RequestParser final : public http::basic_parser<true> {
public:
    // Keeps references to the limits and screen, so both must outlive the parser; the session
    // passes those in the server's options.
    RequestParser(const HttpLimits& limits, const HttpScreen& screen, const std::string& source)
        : limits_(limits), screen_(screen) {
        header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
        body_limit(limits.maxBodyBytes);
        request.source = source;
    }

    HttpRequest request;
    int refusal = 0;  // the status to refuse with, once a check failed
    std::string refusalText;

private:
    // The parser can only stop with an error code, so the status and text are kept aside and a
    // generic error is raised. Session::Failed looks at `refusal` first and answers with that
    // status instead of a plain 400.
    void Refuse(int status, std::string text, error_code& ec) {
        refusal = status;
        refusalText = std::move(text);
        ec = http::error::bad_field;
    }
    void on_request_impl(http::verb, beast::string_view method, beast::string_view target, int,
                         error_code& ec) override {
        request.method.assign(method.data(), method.size());
        request.target.assign(target.data(), target.size());
        const std::string_view t(target.data(), target.size());
        // Splits before decoding, so that an escaped "%3F" stays part of the path. "/a%20b?x=1"
        // gives the path "/a b" and the query "x=1"; the query stays encoded for QueryValue to
        // decode.
        const std::size_t q = t.find('?');
        if (q != std::string_view::npos) request.query.assign(t.substr(q + 1));
        if (!PercentDecode(t.substr(0, q), request.path)) return Refuse(400, "Bad request: the path", ec);
        if (screen_.requestLine) {
            std::string text;
            if (int s = screen_.requestLine(request.method, t, text)) Refuse(s, std::move(text), ec);
        }
    }
    void on_response_impl(int, beast::string_view, int, error_code&) override {}
    void on_field_impl(http::field f, beast::string_view name, beast::string_view value, error_code& ec) override {
        // Checked before the field is stored: with a limit of 64 the 65th field is refused.
        if (request.headers.size() >= limits_.maxHeaders) return Refuse(431, "Too many header fields", ec);
        const std::string_view v(value.data(), value.size());
        // The game never compresses what it sends: an inflated body would only cost memory.
        if (f == http::field::content_encoding && !SameText(Trim(v), "identity"))
            return Refuse(415, "Compressed requests are not taken", ec);
        if (f == http::field::transfer_encoding && !SameText(Trim(v), "chunked"))
            return Refuse(415, "Compressed requests are not taken", ec);
        request.headers.emplace_back(std::string(name.data(), name.size()), std::string(v));
        if (screen_.field) {
            std::string text;
            if (int s = screen_.field(request.headers.back().first, v, text)) Refuse(s, std::move(text), ec);
        }
    }
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) override {
        // The length is the client's claim, so the memory set aside for it is capped at the body
        // limit. A chunked body has no length and grows as it arrives.
        if (length) request.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*length, limits_.maxBodyBytes)));
    }
    std::size_t on_body_impl(beast::string_view body, error_code&) override {
        request.body.append(body.data(), body.size());
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, error_code& ec) override {
        // A chunked body announces no total, so the sum is checked before each piece is added. The
        // error becomes a 413 in Session::Failed.
        if (request.body.size() + body.size() > limits_.maxBodyBytes) {
            ec = http::error::body_limit;
            return 0;
        }
        request.body.append(body.data(), body.size());
        return body.size();
    }
    void on_finish_impl(error_code&) override {}

    const HttpLimits& limits_;
    const HttpScreen& screen_;
};

// The common face of plain and TLS sessions, so that the server can keep both in one table and
// close them without knowing the stream type.
struct SessionBase : std::enable_shared_from_this<SessionBase> {
    virtual ~SessionBase() = default;
    virtual void Start() = 0;
    virtual void Abort() = 0;  // on its own executor
    virtual asio::any_io_executor Executor() = 0;
};

}  // namespace

struct HttpServer::Impl {
    HttpServerOptions o;
    Handler handler;
    std::unique_ptr<asio::io_context> ioc;
    std::optional<asio::ssl::context> tls;
    // Held by pointer because the accept callbacks keep a reference to their acceptor, which must
    // not move when the vector grows.
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::vector<std::string> bound;
    int port = 0;
    std::vector<std::thread> threads;
    // Read by the I/O threads without a lock: it ends the accept loops and makes answers close
    // their connection.
    std::atomic<bool> stopping{false};
    bool started = false;

    // The worker pool.
    std::mutex poolMutex;
    std::condition_variable poolWake;
    // Guarded by poolMutex, as is poolStop. Tasks still here when the server stops are never run.
    std::deque<std::function<void()>> queue;
    bool poolStop = false;
    std::vector<std::thread> workers;

    // Connections.
    mutable std::mutex countMutex;
    std::condition_variable allClosed;
    // countMutex guards this table, the counters and the sessions. The session table holds weak
    // pointers, so being listed does not keep a connection alive.
    std::unordered_map<std::string, std::size_t> perSource;
    HttpCounters counters;
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;

    void Log(const std::string& s) const {
        if (o.log) o.log(s);
    }
    void Count(std::size_t HttpCounters::*field) {
        std::lock_guard<std::mutex> lock(countMutex);
        ++(counters.*field);
    }
    // Called from the session's destructor and undoes what Admit counted. A source's entry goes at
    // zero, so the table does not grow with every address ever seen. Stop waits on allClosed for
    // the open count to reach zero.
    void Release(const std::string& source, SessionBase* s) {
        std::lock_guard<std::mutex> lock(countMutex);
        --counters.open;
        if (auto it = perSource.find(source); it != perSource.end() && --it->second == 0) perSource.erase(it);
        sessions.erase(s);
        if (counters.open == 0) allClosed.notify_all();
    }
    // False when the pool's queue is full (or the server stops).
    bool Enqueue(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(poolMutex);
            if (poolStop || queue.size() >= o.maxQueued) return false;
            queue.push_back(std::move(task));
        }
        poolWake.notify_one();
        return true;
    }
    void Work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(poolMutex);
                poolWake.wait(lock, [&] { return poolStop || !queue.empty(); });
                // The stop flag is looked at before the queue, so a stopping pool leaves waiting
                // tasks alone and Stop can join after at most the task under way.
                if (poolStop) return;
                task = std::move(queue.front());
                queue.pop_front();
            }
            task();
        }
    }
    HttpResponse Call(HttpRequest& request) {
        // An exception leaving a thread's function would end the process, so each one becomes a
        // 500 here. The log gets the reason; the client gets only the generic text.
        try {
            return handler(request);
        } catch (const std::exception& e) {
            Log(std::string("a handler failed: ") + e.what());
        } catch (...) {
            Log("a handler failed");
        }
        auto r = HttpResponse::Text(500, "Internal server error\n");
        r.close = true;
        return r;
    }
    // Builds the status line and fields without the blank line that ends them; the caller adds it.
    // Respond and StartStream append their own framing fields to `headers` first, so a default of
    // the same name cannot appear twice.
    std::string Head(int status, const std::vector<std::pair<std::string, std::string>>& headers) const {
        std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
        // A field the answer sets itself replaces the default of that name.
        auto own = [&](const std::string& name) {
            return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
                return h.first.size() == name.size() &&
                       std::equal(name.begin(), name.end(), h.first.begin(), [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                       });
            });
        };
        for (const auto& [k, v] : o.defaultHeaders)
            if (!own(k)) out += k + ": " + v + "\r\n";
        for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
        return out;
    }

    void Accept(tcp::acceptor& acceptor);
    void Admit(tcp::socket socket);
};

namespace {

template <bool Tls>
class Session final : public SessionBase {
public:
    using Stream = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

    // The buffer holds 4096 bytes more than the header limit: with 16384 it may grow to 20480. The
    // parser's own limit is thus met before the buffer is full, and the 4096 bytes AwaitNext asks
    // for fit into an empty buffer.
    Session(HttpServer::Impl& srv, tcp::socket socket, std::string source)
        : srv_(srv), stream_(MakeStream(srv, std::move(socket))), source_(std::move(source)),
          buffer_(std::max<std::size_t>(srv.o.limits.maxHeaderBytes, 4096) + 4096),
          pingTimer_(stream_.get_executor()) {}

    // Runs when the last callback or task holding the session is gone. A stream already ended in
    // order ignores this End, so its listener hears false only when the answer was cut short.
    ~Session() override {
        if (stream_out_) HttpStreamAccess::End(*stream_out_, false);
        srv_.Release(source_, this);
    }

    asio::any_io_executor Executor() override { return stream_.get_executor(); }

    void Start() override {
        error_code ec;
        Lowest().socket().set_option(tcp::no_delay(true), ec);
        // The first request's deadline counts from now: the handshake is part of it.
        Lowest().expires_after(srv_.o.limits.requestDeadline);
        // The timer set above is not renewed between the handshake, the header and the body, so a
        // client that sends a byte now and then still has to complete its request in that one
        // span.
        if constexpr (Tls) {
            stream_.async_handshake(asio::ssl::stream_base::server, [self = Self()](error_code e) {
                if (e) return self->Failed(e);
                self->ReadHeader();
            });
        } else {
            ReadHeader();
        }
    }

    // Closes without an answer and may be called repeatedly. Closing the socket and cancelling the
    // timer make the pending operations complete with an error; their callbacks then drop the
    // references that keep the session alive.
    void Abort() override {
        if (closed_) return;
        closed_ = true;
        error_code ec;
        pingTimer_.cancel();
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        Lowest().close();
        if (stream_out_) HttpStreamAccess::End(*stream_out_, false);
    }

private:
    static Stream MakeStream(HttpServer::Impl& srv, tcp::socket socket) {
        if constexpr (Tls) {
            return Stream(std::move(socket), *srv.tls);
        } else {
            (void)srv;
            return Stream(std::move(socket));
        }
    }
    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }
    std::shared_ptr<Session> Self() { return std::static_pointer_cast<Session>(shared_from_this()); }

    // A kept-alive connection waits for its next request's first bytes up to the idle time;
    // from there the request has its deadline.
    void AwaitNext() {
        // Bytes left over from the previous read are the start of a further request, so its
        // deadline starts now. Waiting on the socket instead could last the whole idle time
        // although the request is already here.
        if (buffer_.size() > 0) {
            Lowest().expires_after(srv_.o.limits.requestDeadline);
            return ReadHeader();
        }
        Lowest().expires_after(srv_.o.limits.idleTimeout);
        stream_.async_read_some(buffer_.prepare(4096), [self = Self()](error_code e, std::size_t n) {
            if (e) return self->Failed(e);
            self->buffer_.commit(n);
            self->Lowest().expires_after(self->srv_.o.limits.requestDeadline);
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        // A parser serves one message, so each request gets a new one; buffer_ stays, since it may
        // hold bytes already read of the next message.
        parser_.emplace(srv_.o.limits, srv_.o.screen, source_);
        http::async_read_header(stream_, buffer_, *parser_, [self = Self()](error_code e, std::size_t) {
            if (e) return self->Failed(e);
            self->OnHeader();
        });
    }

    void OnHeader() {
        // Screened before the 100 Continue goes out, so a client that waits for it is refused
        // without having sent its body.
        if (srv_.o.screen.headers) {
            std::string text;
            if (int s = srv_.o.screen.headers(parser_->request, text)) return Refuse(s, text);
        }
        if (SameText(parser_->request.Header("Expect"), "100-continue") && !parser_->is_done()) {
            out_ = "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(stream_, asio::buffer(out_), [self = Self()](error_code e, std::size_t) {
                if (e) return self->Failed(e);
                self->ReadBody();
            });
        }
        ReadBody();
    }

    void ReadBody() {
        if (!parser_->is_done()) {
            // A client that sent its head and body in two writes without TCP_NODELAY waits
            // for the head's acknowledgement before it sends the body: send it now, not after
            // the delayed-acknowledgement timer (40 ms).
            error_code ec;
            Lowest().socket().set_option(asio::detail::socket_option::boolean<IPPROTO_TCP, TCP_QUICKACK>(true), ec);
        }
        MoreBody();
    }

    // The body's bytes already received are parsed at once, record after record (up to
    // kBodyPerTurn a turn), before the connection waits again: a body of many TLS records then
    // costs a few turns of the I/O threads, not one a record, each behind every other
    // connection's work (under load a backup's upload took ten times its own work so).
    static constexpr std::size_t kBodyPerTurn = std::size_t{1} << 20;
    void MoreBody() {
        error_code ec;
        // Makes the reads below return would_block when nothing more has arrived; a blocking read
        // would hold the I/O thread.
        Lowest().socket().non_blocking(true, ec);
        std::size_t taken = 0;
        while (!ec && !parser_->is_done() && taken < kBodyPerTurn)
            taken += http::read_some(stream_, buffer_, *parser_, ec);
        // The body can be complete although the last read reported would_block, so completion is
        // tested before the error.
        if (parser_->is_done() && (!ec || ec == asio::error::would_block)) return OnRequest();
        if (ec && ec != asio::error::would_block) return Failed(ec);
        // Reached when the data has run out or the turn's share is used up. Both go through an
        // asynchronous read, which lets other connections run and is still bound by the request's
        // deadline.
        http::async_read_some(stream_, buffer_, *parser_, [self = Self()](error_code e, std::size_t) {
            if (e) return self->Failed(e);
            if (self->parser_->is_done()) return self->OnRequest();
            self->MoreBody();
        });
    }

    void OnRequest() {
        // The request is in, so its deadline ends here; how long the handler takes is not limited
        // by it.
        Lowest().expires_never();
        keepAlive_ = parser_->keep_alive();
        auto request = std::make_shared<HttpRequest>(std::move(parser_->request));
        parser_.reset();
        // Without workers the handler runs right here and occupies an I/O thread for as long as it
        // takes.
        if (srv_.o.workers <= 0) return Respond(srv_.Call(*request));
        auto self = Self();
        const bool queued = srv_.Enqueue([self, request] {
            auto response = std::make_shared<HttpResponse>(self->srv_.Call(*request));
            // The handler ran on a pool thread, but the session's state has no lock of its own, so
            // the answer goes back to the stream's executor. The captured self keeps the session
            // alive in the meantime, even if the client has gone.
            asio::post(self->stream_.get_executor(), [self, response] { self->Respond(std::move(*response)); });
        });
        if (!queued) {
            auto busy = HttpResponse::Text(503, "The server is busy, try again\n");
            busy.close = true;
            Respond(std::move(busy));
        }
    }

    void Respond(HttpResponse r) {
        // The connection may have been aborted while the handler was at work; the answer is then
        // dropped.
        if (closed_) return;
        if (r.stream) return StartStream(std::move(r));
        // Counts the answers on this connection: with a limit of 100 the 99th still keeps it open
        // and the 100th is sent with "close".
        const bool keep = keepAlive_ && !r.close && ++served_ < srv_.o.limits.maxRequestsPerConnection &&
                          !srv_.stopping.load();
        r.headers.emplace_back("Content-Type", r.contentType);
        r.headers.emplace_back("Content-Length", std::to_string(r.body.size()));
        r.headers.emplace_back("Connection", keep ? "keep-alive" : "close");
        out_ = srv_.Head(r.status, r.headers);
        out_.reserve(out_.size() + 2 + r.body.size());
        out_ += "\r\n";
        out_ += r.body;
        // out_ now holds a copy of the body, so the original's memory is freed before the write,
        // which a slow client can draw out.
        std::string().swap(r.body);
        // One write: the head and the body leave together.
        Lowest().expires_after(srv_.o.limits.writeTimeout);
        asio::async_write(stream_, asio::buffer(out_), [self = Self(), keep](error_code e, std::size_t) {
            std::string().swap(self->out_);
            if (e) return self->Failed(e);
            self->srv_.Count(&HttpCounters::answered);
            if (keep) return self->AwaitNext();
            self->Linger();
        });
    }

    // Answers a refused request and closes; the header bytes held are given back at once.
    void Refuse(int status, std::string text) {
        srv_.Count(&HttpCounters::refused);
        // The text is taken by value because callers pass the parser's own refusalText, which this
        // reset destroys.
        parser_.reset();
        buffer_.clear();
        buffer_.shrink_to_fit();
        HttpResponse r = HttpResponse::Text(status, text.empty() ? std::string(Reason(status)) + "\n" : text + "\n");
        r.close = true;
        Respond(std::move(r));
    }

    // Decides by the kind of failure whether an answer is possible. A time-out is counted and cut
    // without one; a refusal noted by the parser keeps its own status; exceeded limits give 431 or
    // 413, and other HTTP parse errors 400. A peer that closed, between requests or in the middle
    // of one, and any socket or TLS error just end the connection.
    void Failed(error_code e) {
        if (closed_) return;
        if (e == beast::error::timeout) {
            srv_.Count(&HttpCounters::timedOut);
            return Abort();
        }
        if (parser_ && parser_->refusal) return Refuse(parser_->refusal, parser_->refusalText);
        if (e == http::error::header_limit || e == http::error::buffer_overflow)
            return Refuse(431, "Request header fields too large");
        if (e == http::error::body_limit) return Refuse(413, "Request too large");
        static const auto& httpErrors = error_code(http::error::end_of_stream).category();
        if (e.category() == httpErrors && e != http::error::end_of_stream && e != http::error::partial_message &&
            parser_)
            return Refuse(400, "Bad request");
        Abort();
    }

    // Closes after the last answer: the sending side first, then what the client still sends
    // is read and dropped (for 3 s at most) until it closes its side, so that the answer is
    // not lost to a reset.
    void Linger() {
        if (closed_) return;
        error_code ec;
        Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
        lingerUntil_ = Clock::now() + kLinger;
        Lowest().expires_after(kLinger);
        Drain();
    }
    static constexpr std::chrono::seconds kLinger{3};
    void Drain() {
        // Reads beneath the TLS layer: the bytes are thrown away, so there is no need to decrypt
        // them.
        Lowest().async_read_some(asio::buffer(drain_), [self = Self()](error_code e, std::size_t) {
            if (e || Clock::now() >= self->lingerUntil_) return self->Abort();
            self->Drain();
        });
    }

    // ---- streamed answers

    void StartStream(HttpResponse r) {
        stream_out_ = std::move(r.stream);
        r.headers.emplace_back("Content-Type", stream_out_->ContentType());
        r.headers.emplace_back("Transfer-Encoding", "chunked");
        r.headers.emplace_back("Connection", "close");
        out_ = srv_.Head(r.status, r.headers) + "\r\n";
        // The producer may hold the stream long after the client has left, so the wake keeps only
        // a weak reference. It runs on the producer's thread with the stream's lock held, and
        // therefore just posts; Pump does its work on the session's executor.
        std::weak_ptr<Session> weak = Self();
        auto executor = stream_.get_executor();
        HttpStreamAccess::Attach(*stream_out_, [weak, executor] {
            asio::post(executor, [weak] {
                if (auto self = weak.lock()) self->Pump();
            });
        });
        // A wake that comes while the header block is being written finds this set and returns;
        // Written then pumps whatever has gathered.
        writing_ = true;
        Lowest().expires_after(srv_.o.limits.writeTimeout);
        asio::async_write(stream_, asio::buffer(out_), [self = Self()](error_code e, std::size_t) {
            self->Written(e);
        });
        WatchPeer();
    }

    void Pump() {
        if (writing_ || closed_ || !stream_out_) return;
        bool last = false;
        std::string bytes = HttpStreamAccess::Take(*stream_out_, last);
        // Nothing to send. An empty chunk would mark the end of the answer, so none is written and
        // the ping timer is started instead.
        if (bytes.empty() && !last) return ArmPing();
        out_.clear();
        if (!bytes.empty()) {
            // Frames the bytes as one chunk, its size in hex: 26 bytes are preceded by "1a".
            // Sixteen hex digits, the line end and the terminating zero take 19 characters, so any
            // 64-bit size fits.
            char size[20];
            std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
            out_ += size;
            out_ += bytes;
            out_ += "\r\n";
        }
        if (last) {
            out_ += "0\r\n\r\n";
            finalSent_ = true;
        }
        writing_ = true;
        Lowest().expires_after(srv_.o.limits.writeTimeout);
        asio::async_write(stream_, asio::buffer(out_), [self = Self()](error_code e, std::size_t) {
            self->Written(e);
        });
    }

    void Written(error_code e) {
        // Cleared before the pump below, which would otherwise return at once. The write time-out
        // is lifted as well, because a stream may stay silent for long between messages.
        writing_ = false;
        if (closed_) return;
        if (e) return Abort();
        Lowest().expires_never();
        if (finalSent_) {
            HttpStreamAccess::End(*stream_out_, true);
            return Linger();
        }
        Pump();
    }

    void ArmPing() {
        const auto every = HttpStreamAccess::PingEvery(*stream_out_);
        if (every.count() <= 0) return;
        // Setting the time cancels an earlier wait, whose callback then returns on its error, so
        // one ping at most is due. If a write is under way when the timer fires, the ping is left
        // out; once that write is done, Pump finds the stream idle and arms the timer again.
        pingTimer_.expires_after(every);
        pingTimer_.async_wait([self = Self()](error_code e) {
            if (e || self->closed_ || self->writing_) return;
            HttpStreamAccess::AddPing(*self->stream_out_);
            self->Pump();
        });
    }

    // A streamed answer reads nothing more: the peer closing its side ends the answer.
    void WatchPeer() {
        Lowest().socket().async_wait(tcp::socket::wait_read, [self = Self()](error_code e) {
            if (self->closed_) return;
            if (e) return self->Abort();
            char c;
            // Peeks without taking anything: 0 means the peer has closed its side, while EAGAIN or
            // EINTR only means there is nothing to read yet.
            const ssize_t n = ::recv(self->Lowest().socket().native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return self->Abort();
            // On a plain connection the bytes are consumed and the watch is renewed. TLS records
            // stay unread, and a new wait would complete on them immediately, again and again, so
            // there the watch ends; a write that fails or times out still ends the stream.
            if constexpr (!Tls) {
                // Whatever a page sends on its stream is dropped.
                error_code ec;
                std::size_t avail = self->Lowest().socket().available(ec);
                while (!ec && avail > 0) {
                    avail -= std::min(avail, self->Lowest().socket().read_some(asio::buffer(self->drain_), ec));
                }
                self->WatchPeer();
            }
        });
    }

    HttpServer::Impl& srv_;
    Stream stream_;
    std::string source_;
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    // Holds the bytes of the write in progress, so it may not be changed until that write's
    // callback has run.
    std::string out_;
    bool keepAlive_ = false, closed_ = false, writing_ = false, finalSent_ = false;
    std::size_t served_ = 0;
    Clock::time_point lingerUntil_;
    char drain_[4096];
    std::shared_ptr<HttpStream> stream_out_;
    asio::steady_timer pingTimer_;
};

}  // namespace

void HttpServer::Impl::Accept(tcp::acceptor& acceptor) {
    acceptor.async_accept(asio::make_strand(*ioc), [this, &acceptor](error_code ec, tcp::socket socket) {
        // Returning without a new accept is what ends this loop. While serving, each acceptor has
        // one accept or one retry timer outstanding.
        if (stopping.load() || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, say: try again shortly rather than spin.
            Log("accept: " + ec.message());
            auto timer = std::make_shared<asio::steady_timer>(acceptor.get_executor(), std::chrono::milliseconds(50));
            timer->async_wait([this, &acceptor, timer](error_code) {
                if (!stopping.load() && acceptor.is_open()) Accept(acceptor);
            });
            return;
        }
        Admit(std::move(socket));
        Accept(acceptor);
    });
}

void HttpServer::Impl::Admit(tcp::socket socket) {
    error_code ec;
    auto peer = socket.remote_endpoint(ec);
    if (ec) return;
    auto address = peer.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    std::string source = address.to_string();
    std::shared_ptr<SessionBase> session;
    {
        // The check and the counting happen under one lock, so connections accepted at the same
        // time on several acceptors cannot pass the limit together. A maxPerSource of 0 means no
        // limit per source. The lookup creates an entry, which is removed again if the connection
        // is refused and the source has no other.
        std::lock_guard<std::mutex> lock(countMutex);
        std::size_t& mine = perSource[source];
        if (counters.open >= o.limits.maxConnections || (o.limits.maxPerSource && mine >= o.limits.maxPerSource)) {
            if (mine == 0) perSource.erase(source);
            ++counters.refusedAtAccept;
            socket.close(ec);
            return;
        }
        ++mine;
        ++counters.open;
        ++counters.accepted;
    }
    // From here the session's destructor gives the counted place back through Release.
    if (tls)
        session = std::make_shared<Session<true>>(*this, std::move(socket), std::move(source));
    else
        session = std::make_shared<Session<false>>(*this, std::move(socket), std::move(source));
    {
        std::lock_guard<std::mutex> lock(countMutex);
        // Listed before it starts, so that Stop can find and abort it.
        sessions[session.get()] = session;
    }
    session->Start();
}

HttpServer::HttpServer(HttpServerOptions options, Handler handler) : impl_(std::make_shared<Impl>()) {
    impl_->o = std::move(options);
    impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::Port() const { return impl_->port; }
std::vector<std::string> HttpServer::Bound() const { return impl_->bound; }

HttpCounters HttpServer::Counters() const {
    std::lock_guard<std::mutex> lock(impl_->countMutex);
    return impl_->counters;
}

// Sets up everything that can fail before any thread is started, so a failure only has to drop the
// acceptors. On false `error`, when given, holds the reason.
bool HttpServer::Start(std::string* error) {
    Impl& s = *impl_;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        s.acceptors.clear();
        s.bound.clear();
        return false;
    };
    const int io = std::max(1, s.o.ioThreads);
    s.ioc = std::make_unique<asio::io_context>(io);
    // Unless both files are named, tls stays empty and Admit makes plain sessions. If both are
    // named but unusable, Start fails rather than serving without encryption.
    if (!s.o.certFile.empty() && !s.o.keyFile.empty()) {
        try {
            s.tls.emplace(asio::ssl::context::tls_server);
            s.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                               asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                               asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
            SSL_CTX_set_options(s.tls->native_handle(), SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
            // Key exchange on the two cheap curves only.
            if (SSL_CTX_set1_groups_list(s.tls->native_handle(), kTlsGroups) != 1)
                throw std::runtime_error("the key exchange groups");
            // Clients make a new connection per request without resuming: tickets are waste.
            SSL_CTX_set_num_tickets(s.tls->native_handle(), 0);
            // An idle connection gives its TLS record buffers back until it reads again.
            SSL_CTX_set_mode(s.tls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
            s.tls->use_certificate_chain_file(s.o.certFile);
            s.tls->use_private_key_file(s.o.keyFile, asio::ssl::context::pem);
            // The chain is sent without its root: a client trusts the root already or the chain
            // fails anyway, and decoding a certificate is a good part of a client's handshake.
            if (SSL_CTX_build_cert_chain(s.tls->native_handle(), SSL_BUILD_CHAIN_FLAG_CHECK |
                                                                     SSL_BUILD_CHAIN_FLAG_NO_ROOT |
                                                                     SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR) != 1)
                ERR_clear_error();
        } catch (const std::exception& e) {
            s.tls.reset();
            return fail(std::string("cannot use the certificate: ") + e.what());
        }
    }
    // Enough descriptors for the connections allowed (the soft limit is often 1024).
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0) {
        // The extra 256 are for descriptors other than connections. With 1024 connections 1280 are
        // wanted; a hard limit of 1100 would give 1100.
        const rlim_t want = static_cast<rlim_t>(s.o.limits.maxConnections) + 256;
        if (lim.rlim_cur < want && lim.rlim_cur < lim.rlim_max) {
            lim.rlim_cur = std::min(want, lim.rlim_max);
            ::setrlimit(RLIMIT_NOFILE, &lim);
        }
    }
    // Binds one address. A failure on an optional address is passed over with true; on a required
    // one it ends Start with the reason.
    auto listen = [&](const std::string& host, bool optional) -> bool {
        error_code ec;
        auto address = asio::ip::make_address(host, ec);
        if (ec) return optional || fail("not an address: " + host);
        auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(*s.ioc));
        // The port the first address obtained is used for all that follow. If the options ask for
        // port 0 and the system picks 50000, the next address is bound to 50000 too.
        tcp::endpoint at(address, static_cast<unsigned short>(s.port ? s.port : s.o.port));
        acceptor->open(at.protocol(), ec);
        if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec && address.is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
        if (!ec) acceptor->bind(at, ec);
        if (!ec) acceptor->listen(s.o.limits.backlog, ec);
        if (ec) {
            if (optional) return true;
            const std::string where = address.is_v6() ? "[" + host + "]" : host;
            return fail("cannot bind " + where + ":" + std::to_string(at.port()) + " (is it in use?): " + ec.message());
        }
        if (!s.port) s.port = acceptor->local_endpoint().port();
        s.bound.push_back(host);
        s.acceptors.push_back(std::move(acceptor));
        return true;
    };
    for (const auto& a : s.o.addresses)
        if (!listen(a, false)) return false;
    for (const auto& a : s.o.optionalAddresses)
        if (!listen(a, true)) return false;
    if (s.acceptors.empty()) return fail("no address to listen on");
    // The accepts are started before the I/O threads because io_context::run returns as soon as it
    // has no work.
    for (auto& a : s.acceptors) s.Accept(*a);
    for (int i = 0; i < s.o.workers; ++i) s.workers.emplace_back([&s] { s.Work(); });
    for (int i = 0; i < io; ++i) s.threads.emplace_back([&s] { s.ioc->run(); });
    s.started = true;
    return true;
}

// Joins the workers and the I/O threads, so it must be called from neither, which rules out a
// request handler. A second call does nothing. stopping and poolStop stay set, so a stopped server
// is not ready for another Start.
void HttpServer::Stop() {
    Impl& s = *impl_;
    if (!s.started) return;
    s.started = false;
    s.stopping = true;
    for (auto& a : s.acceptors) {
        // Closed on the acceptor's own executor, since an accept callback may be using it at this
        // moment.
        asio::post(a->get_executor(), [acc = a.get()] {
            error_code ec;
            acc->close(ec);
        });
    }
    // The handlers under way end; those still waiting are dropped.
    {
        std::lock_guard<std::mutex> lock(s.poolMutex);
        s.poolStop = true;
    }
    s.poolWake.notify_all();
    for (auto& t : s.workers) t.join();
    s.workers.clear();
    {
        // Declared before the lock and so destroyed after it is released. The tasks hold sessions,
        // and dropping the last reference runs a session's destructor and perhaps a stream
        // listener, which should not happen under poolMutex.
        std::deque<std::function<void()>> dropped;
        std::lock_guard<std::mutex> lock(s.poolMutex);
        dropped.swap(s.queue);
    }
    // Every connection is closed on its own executor, and its stream told.
    {
        // The strong references are collected here and outlive the lock below. If one of them were
        // the last and went away under countMutex, the session's destructor would lock that mutex
        // again in Release and hang.
        std::vector<std::shared_ptr<SessionBase>> open;
        {
            std::lock_guard<std::mutex> lock(s.countMutex);
            for (auto& [p, weak] : s.sessions)
                if (auto session = weak.lock()) open.push_back(std::move(session));
        }
        for (auto& session : open) asio::post(session->Executor(), [session] { session->Abort(); });
    }
    {
        std::unique_lock<std::mutex> lock(s.countMutex);
        // The I/O threads are still running and carry out the posted closes. The wait is bounded,
        // so a connection that does not go away delays the stop by two seconds at most.
        s.allClosed.wait_for(lock, std::chrono::seconds(2), [&] { return s.counters.open == 0; });
    }
    s.ioc->stop();
    for (auto& t : s.threads) t.join();
    s.threads.clear();
    // Acceptors refer to the io_context and must go first. Destroying the context then destroys
    // the callbacks still pending and with them the last sessions, which call Release while the
    // server's state still exists.
    s.acceptors.clear();
    s.ioc.reset();
}

}  // namespace eng
