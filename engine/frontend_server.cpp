/*
 * Serves the game's page to browsers on this machine and carries messages both ways. Start scans
 * the web folder and opens a loopback HTTP server whose screens refuse requests without the token
 * or the expected Host; Answer then routes the rest to files, the media list, the input queue or
 * an event stream. Posted inputs wait until TakeInputs collects them, and scene messages go out
 * over the stream of each open page, which gets changes only after its first snapshot. mutex_
 * guards the queue, the pages and stopping_, while the file maps are filled before the server
 * starts and read without it.
 */
#include "engine/frontend_server.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "engine/crypto.h"
#include "engine/log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// The first 48 bits of the content's SHA-256: a name that changes whenever the content does.
std::string ContentHash(const std::string& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Six bytes give 12 hexadecimal digits. An empty result means that hashing failed, and
    // ScanMedia then leaves the file without a hashed name.
    if (EVP_Digest(content.data(), content.size(), digest, &n, EVP_sha256(), nullptr) != 1 || n < 6) return "";
    return crypto::HexLower(std::span<const uint8_t>(digest, 6));
}

}  // namespace

// 16 random bytes become 32 lower-case hexadecimal digits, which can stand in a URL or in HTML
// without escaping.
std::string NewSessionToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Without a sound random source no page could be trusted: refuse to serve at all.
        throw std::runtime_error("no random source for the session token");
    }
    return crypto::HexLower(bytes);
}

// Puts the hash before the extension, so that the type can still be told from the name:
// "sprites/a.png" with hash "12ab" becomes "sprites/a.12ab.png". Without an extension the hash
// goes at the end, as in "media.12ab". A dot in a folder name or at the start of the file name
// does not count as an extension; with no slash, npos + 1 wraps to 0, so ".x" is covered as well.
std::string ContentHashedName(const std::string& path, const std::string& hash) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + "." + hash;
    return path.substr(0, dot) + "." + hash + path.substr(dot);
}

// Returns an empty string for a valid message, otherwise the reason, which Answer sends back with
// status 400. Only presence and type are checked: unknown extra fields pass, and whether an id
// exists or an index is in range is left to whoever takes the input.
std::string CheckInputMessage(const nlohmann::json& msg) {
    if (!msg.is_object()) return "an input is a JSON object";
    auto kind = msg.find("kind");
    if (kind == msg.end() || !kind->is_string()) return "missing \"kind\"";
    const std::string k = *kind;
    // A missing field and one of the wrong type give the same text: {"kind":"press"} yields "id"
    // must be an integer.
    auto needs = [&](const char* field, auto check, const char* what) -> std::string {
        auto it = msg.find(field);
        if (it == msg.end() || !check(*it)) return std::string("\"") + field + "\" must be " + what;
        return "";
    };
    // True for JSON integers only, so 3 passes and 3.0 does not; isNumber takes both.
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

// Follows the audio operations of a message in order, so the last one for a player wins. What is
// remembered is the state, not the history, and Ops turns it back into operations.
void AudioMemory::Observe(const nlohmann::json& message) {
    auto ops = message.find("ops");
    if (ops == message.end() || !ops->is_array()) return;
    for (const auto& op : *ops) {
        if (op.value("op", "") != "audio") continue;
        const std::string name = op.value("player", "");
        if (name.empty()) continue;
        Player& p = players_[name];
        // The mute state is taken from any audio operation that carries it, whatever its action.
        // mutedKnown tells a state that was really sent from the initial one.
        if (auto m = op.find("muted"); m != op.end() && m->is_boolean()) {
            p.muted = m->get<bool>();
            p.mutedKnown = true;
        }
        const std::string action = op.value("action", "");
        // Only music goes on playing: an effect heard later would be out of place.
        if (name == "music" && action == "play") p.clip = op.value("clip", "");
        // Stopping clears the clip but keeps the mute state, so a muted player that is stopped
        // still comes out of Ops as "mute".
        if (action == "stop") p.clip.clear();
    }
}

// Gives at most one operation per player. Music that was played and then muted yields a single
// "play" with muted true; a silent player yields "mute" only if it is known to be muted, and
// nothing otherwise.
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

// The comparison is case-sensitive, so ".PNG" falls through to the general binary type. As nosniff
// is sent as a default header, a new kind of asset needs its entry here for browsers to accept it
// as a script or style sheet.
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
    if (ext == ".woff") return "font/woff";
    if (ext == ".otf") return "font/otf";
    return "application/octet-stream";
}

// A request path maps into the web folder only through plain segments: no "..", no dot
// files, no backslashes, nothing that could leave the folder.
bool SafeRelative(const std::string& path, fs::path* out) {
    if (path.empty() || path.size() > 512) return false;
    fs::path rel;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash yields one last empty segment, which is refused:
    // "a/" fails just as "a//b" and "/a" do.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string seg = path.substr(start, end - start);
        // A leading dot covers ".", ".." and hidden files in one test.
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
    // A directory can be opened as a stream on some systems, so anything but a regular file is
    // turned away first. The error_code form reports a missing file without throwing.
    if (!fs::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

const char* kForbidden = "Forbidden: open the address the game printed.";

// The byte range a "Range: bytes=..." header asks of a file of `size` bytes: false when there
// is none the answer can honour as one range (the whole file is sent then); first > last when
// the range lies past the end.
bool ByteRange(const std::string& header, std::size_t size, std::size_t& first, std::size_t& last) {
    const std::string unit = "bytes=";
    if (size == 0 || header.rfind(unit, 0) != 0 || header.find(',') != std::string::npos) return false;
    const std::string spec = header.substr(unit.size());
    const std::size_t dash = spec.find('-');
    if (dash == std::string::npos) return false;
    auto number = [](const std::string& t, std::size_t& out) {
        // At most 18 digits always fit in 64 bits, so stoull cannot overflow or throw here.
        if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::stoull(t);
        return true;
    };
    const std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
    std::size_t n = 0;
    // For a file of 100 bytes, "bytes=-30" gives 70 to 99, and "bytes=-500" is cut down to the
    // whole file, 0 to 99.
    if (a.empty()) {  // the last n bytes
        if (!number(b, n) || n == 0) return false;
        first = size - std::min(n, size);
        last = size - 1;
        return true;
    }
    if (!number(a, first)) return false;
    last = size - 1;
    if (!b.empty()) {
        // A reversed range such as "bytes=50-20" counts as no range, so the whole file is sent,
        // not an error.
        if (!number(b, n) || n < first) return false;
        last = std::min(n, size - 1);
    }
    // Marks a start past the end by first > last: 100 bytes and "bytes=100-" give first 100 and
    // last 99, which StaticFile answers with 416. As size is not 0 here, first - 1 cannot wrap.
    if (first >= size) last = first - 1;
    return true;
}

// Meant only for addresses that contain the content's hash: the browser will not ask again for a
// year, so changed content must appear under another name.
void KeepForGood(HttpResponse& r, const std::string& hash) {
    r.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    // A strong validator lets the browser keep parts of a file too (a clip comes in ranges).
    r.headers.emplace_back("ETag", "\"" + hash + "\"");
}

// The static-file answer: a file of the web folder by its request path (one byte range of it
// when asked: the browser finds a clip's length that way), or 404. With `hash`, the path was
// the file's hashed name: while the content still has that hash, the browser may keep it for
// good; a file changed since start is sent as it is now, uncached.
HttpResponse StaticFile(const fs::path& webRoot, const std::string& path, const std::string& range,
                        const std::string& hash = "") {
    fs::path rel;
    std::string body;
    if (!SafeRelative(path, &rel) || !ReadFile(webRoot / rel, &body)) return HttpResponse::Text(404, "Not found\n");
    HttpResponse r;
    r.contentType = ContentType(rel);
    r.headers.emplace_back("Accept-Ranges", "bytes");
    // The hash is compared while body still holds the whole file; after the range is cut out below
    // it would no longer match.
    if (!hash.empty() && ContentHash(body) == hash) KeepForGood(r, hash);
    std::size_t first = 0, last = 0;
    if (!range.empty() && ByteRange(range, body.size(), first, last)) {
        if (first > last) {
            // Replaces the whole response, so the headers set so far, the caching ones included,
            // do not go out with the error.
            r = HttpResponse::Text(416, "Range not satisfiable\n");
            r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(body.size()));
            return r;
        }
        r.status = 206;
        // The header needs the full size, so it is built before body is shortened: bytes 200 to
        // 299 of 1000 read "bytes 200-299/1000", followed by 100 bytes.
        r.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                    std::to_string(body.size()));
        body = body.substr(first, last - first + 1);
    }
    r.body = std::move(body);
    return r;
}

}  // namespace

FrontendServer::FrontendServer(FrontendServerOptions options) : options_(std::move(options)) {
    // The token must not stay empty, because TokenAllowed would then accept a request that has
    // none.
    if (options_.token.empty()) options_.token = NewSessionToken();
}

// The request handler and the stream callbacks hold this, so the server has to stop before the
// members are destroyed.
FrontendServer::~FrontendServer() { Stop(); }

// Meaningful only after Start has succeeded, since port_ is set there.
std::string FrontendServer::Address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + options_.token;
}

std::vector<std::string> FrontendServer::Listening() const { return http_ ? http_->Bound() : std::vector<std::string>{}; }

bool FrontendServer::HostAllowed(std::string_view host) const {
    // The Host check keeps pages of other sites (through a name that resolves to loopback) out:
    // only the loopback names themselves, with this port.
    const std::string port = ":" + std::to_string(port_);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
        if (host == name + port) return true;
    return false;
}

bool FrontendServer::TokenAllowed(std::string_view token) const {
    const std::string& want = options_.token;
    // CRYPTO_memcmp takes the same time wherever the first difference lies, so the response time
    // does not tell how much of a guess was right. It needs equal lengths, hence the size test
    // before it.
    return token.size() == want.size() && CRYPTO_memcmp(token.data(), want.data(), want.size()) == 0;
}

// Builds the media list and two maps: hashed_ leads from a hashed name to the file and its hash,
// hashedName_ from the plain path to the hashed name. Answer reads them without the mutex, so this
// must finish before the server starts. Files added later are still served under their plain path,
// but are not in the list.
void FrontendServer::ScanMedia() {
    nlohmann::json media = {
        {"sprites", nlohmann::json::array()}, {"audio", nlohmann::json::array()}, {"hashes", nlohmann::json::object()}};
    hashed_.clear();
    hashedName_.clear();
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code forms do not throw: a web folder that cannot be opened just leaves the list
    // empty.
    for (auto it = fs::recursive_directory_iterator(options_.webRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), options_.webRoot, ec).generic_string());
    }
    // Directory order is unspecified. Sorting gives the same files the same JSON, and so the same
    // media hash from one start to the next.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        fs::path rel;
        std::string content;
        // The page itself is never kept: it carries the token and the names of the rest.
        if (f == "index.html" || !SafeRelative(f, &rel) || !ReadFile(options_.webRoot / rel, &content)) continue;
        for (const char* folder : {"sprites", "audio"}) {
            const std::string prefix = std::string(folder) + "/";
            // The folder lists hold paths without the folder, so "sprites/ui/a.png" is listed as
            // "ui/a.png", while the keys of "hashes" keep the full path.
            if (f.rfind(prefix, 0) == 0) media[folder].push_back(f.substr(prefix.size()));
        }
        const std::string hash = ContentHash(content);
        // Such a file is already in its folder list and stays reachable under its plain path, only
        // without lasting caching.
        if (hash.empty()) continue;
        const std::string name = ContentHashedName(f, hash);
        hashed_[name] = {f, hash};
        hashedName_[f] = name;
        media["hashes"][f] = hash;
    }
    mediaJson_ = media.dump();
    // The list itself has a hashed name too, which the page finds in index.html.
    mediaHash_ = ContentHash(mediaJson_);
    mediaName_ = ContentHashedName("media", mediaHash_);
    hashedName_["media"] = mediaName_;
}

bool FrontendServer::Start(std::string* error) {
    // Must come before the server is created, as requests may arrive as soon as it runs.
    ScanMedia();
    HttpServerOptions o;
    o.addresses = {"127.0.0.1"};
    o.optionalAddresses = {"::1"};
    o.port = options_.port;
    o.limits.requestDeadline = options_.requestDeadline;
    o.limits.idleTimeout = std::chrono::seconds(15);
    o.limits.maxConnections = options_.maxConnections;
    o.limits.maxPerSource = 0;  // every page is on this machine
    o.limits.maxHeaders = options_.maxHeaders;
    o.limits.maxHeaderBytes = options_.maxHeaderBytes;
    o.limits.maxBodyBytes = 64 * 1024;
    o.ioThreads = 2;
    o.defaultHeaders = {{"X-Content-Type-Options", "nosniff"},
                        {"Referrer-Policy", "no-referrer"},
                        {"Cache-Control", "no-store"}};
    // The token with the request line, the Host with its field: a request that fails either
    // is refused before anything more of it is read.
    o.screen.requestLine = [this](std::string_view, std::string_view target, std::string& text) {
        const std::size_t q = target.find('?');
        const std::string token = q == std::string_view::npos ? "" : FormValue(target.substr(q + 1), "token");
        if (TokenAllowed(token)) return 0;
        text = kForbidden;
        return 403;
    };
    o.screen.field = [this](std::string_view name, std::string_view value, std::string& text) {
        // Setting bit 0x20 turns ASCII capitals into small letters, so "Host", "HOST" and "host"
        // all match, as header names ignore case. Other fields pass unseen.
        if (name.size() != 4 || (name[0] | 0x20) != 'h' || (name[1] | 0x20) != 'o' || (name[2] | 0x20) != 's' ||
            (name[3] | 0x20) != 't' || HostAllowed(value))
            return 0;
        text = kForbidden;
        return 403;
    };
    o.screen.headers = [](const HttpRequest& request, std::string& text) {
        // The field screen only judges Host fields that are there; this one refuses a request with
        // none or with several.
        if (request.HeaderCount("Host") == 1) return 0;
        text = kForbidden;
        return 403;
    };
    o.log = [](const std::string& line) { Log("page server: " + line); };
    http_ = std::make_unique<HttpServer>(std::move(o), [this](HttpRequest& request) { return Answer(request); });
    std::string why;
    if (!http_->Start(&why)) {
        // Without the reset, Listening would go on asking a server that never started.
        http_.reset();
        if (error) *error = why;
        return false;
    }
    // HostAllowed and Address build on this value, so it is taken from the running server and not
    // from the options.
    port_ = http_->Port();
    return true;
}

// Runs for requests that passed the screens. The exact routes come first and files last, so a file
// named "events" or "media" in the web folder cannot take over a route.
HttpResponse FrontendServer::Answer(HttpRequest& req) {
    const bool get = req.method == "GET";
    if (get && (req.path == "/" || req.path == "/index.html")) {
        std::string html;
        if (!ReadFile(options_.webRoot / "index.html", &html)) return HttpResponse::Text(404, "Not found\n");
        // The page's own files are fetched with the token too; the token is plain hex. A file
        // named as "PATH?token=__TOKEN__" is named by its hashed name.
        const std::string mark = "__TOKEN__", query = "?token=" + mark;
        for (std::size_t at = html.find(query); at != std::string::npos; at = html.find(query, at + query.size())) {
            // Walks back to the quote, space or equals sign before the name. In
            // src="app.js?token=__TOKEN__" this cuts out app.js, which becomes app.HASH.js; a name
            // that is not in the map stays as it is.
            const std::size_t from = html.find_last_of("\"' =", at) + 1;
            auto name = hashedName_.find(std::string_view(html).substr(from, at - from));
            if (name == hashedName_.end()) continue;
            html.replace(from, at - from, name->second);
            // The replacement changes the length of the text, so at is moved to the query's new
            // place before the search goes on.
            at = from + name->second.size();
        }
        // Has to run after the loop above, which finds its places by the mark that is replaced
        // here.
        for (std::size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at)) {
            html.replace(at, mark.size(), options_.token);
            at += options_.token.size();
        }
        HttpResponse r;
        r.contentType = "text/html; charset=utf-8";
        r.body = std::move(html);
        return r;
    }
    if (get && (req.path == "/media" || req.path.substr(1) == mediaName_)) {
        HttpResponse r;
        r.contentType = "application/json";
        r.body = mediaJson_;
        // Plain "/media" is the same address after every start, so only the hashed name may be
        // kept by the browser.
        if (req.path != "/media") KeepForGood(r, mediaHash_);
        return r;
    }
    if (req.method == "POST" && req.path == "/input") {
        // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
        // Parsing and checking are done before the mutex is taken.
        nlohmann::json msg = nlohmann::json::parse(req.body, nullptr, false);
        if (msg.is_discarded()) return HttpResponse::Text(400, "Bad input: not JSON\n");
        const std::string why = CheckInputMessage(msg);
        if (!why.empty()) return HttpResponse::Text(400, "Bad input: " + why + "\n");
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return HttpResponse::Text(503, "The game is stopping\n");
        // A full queue refuses the new input and keeps the older ones; there is room again after
        // TakeInputs.
        if (inputs_.size() >= options_.maxQueuedInputs) return HttpResponse::Text(503, "Busy, try again\n");
        inputs_.push_back(std::move(msg));
        // Called with mutex_ held, so the listener must not call TakeInputs or any other method
        // that locks it: std::mutex is not recursive. It should only wake whoever collects the
        // inputs.
        if (inputListener_) inputListener_();
        return HttpResponse::Text(204, "");
    }
    if (get && req.path == "/events") return OpenEvents();
    if (get && req.path.size() > 1) {
        const std::string path = req.path.substr(1);
        if (auto h = hashed_.find(path); h != hashed_.end())
            return StaticFile(options_.webRoot, h->second.path, req.Header("Range"), h->second.hash);
        return StaticFile(options_.webRoot, path, req.Header("Range"));
    }
    return HttpResponse::Text(404, "Not found\n");
}

// Registers a page that is not yet live, which makes WantsSnapshot true until SendSnapshot has
// reached it.
HttpResponse FrontendServer::OpenEvents() {
    auto page = std::make_shared<Page>();
    page->stream = std::make_shared<HttpStream>("text/event-stream");
    page->stream->SetPing(": ping\n\n", options_.keepAlive);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the same lock that adds the page, so none can join once stopping_ is set.
        if (stopping_) return HttpResponse::Text(503, "The game is stopping\n");
        const std::size_t open = std::count_if(pages_.begin(), pages_.end(), [](const auto& p) { return !p->closed; });
        if (open >= options_.maxPages) return HttpResponse::Text(503, "Too many pages open\n");
        pages_.push_back(page);
    }
    // The page owns the stream and the stream keeps this callback; a shared pointer in it would
    // close a cycle and keep both alive.
    std::weak_ptr<Page> weak = page;
    page->stream->OnEnd([this, weak](bool) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto p = weak.lock()) {
            p->closed = true;
            pages_.erase(std::remove(pages_.begin(), pages_.end(), p), pages_.end());
        }
        // Wakes SendFinalAndStop, which waits for the last page to end.
        drained_.notify_all();
    });
    HttpResponse r;
    r.headers.emplace_back("X-Accel-Buffering", "no");
    r.stream = page->stream;
    return r;
}

std::vector<nlohmann::json> FrontendServer::TakeInputs() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Moves the inputs out in the order they arrived and leaves the queue empty, so each is handed
    // over once.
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

// The caller must hold mutex_, as all callers here do. The message has to be a single line: in an
// event stream a line break ends the data field, and the rest would be lost to the page. The 8
// reserved bytes are "data: " and the two line breaks.
void FrontendServer::Enqueue(const std::shared_ptr<Page>& page, const std::string& message, bool fresh) {
    std::string event;
    event.reserve(message.size() + 8);
    event += "data: ";
    event += message;
    event += "\n\n";
    page->stream->Send(std::move(event), fresh);
    // Counts the message once per page without the framing: 100 bytes to 3 pages add 300. The
    // total only grows; it does not show what is still waiting.
    bytesQueued_ += message.size();
}

void FrontendServer::SendSnapshot(const std::string& message, bool toEveryPage, const std::vector<std::string>& follow) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : pages_) {
        if (p->closed || (p->live && !toEveryPage)) continue;
        // A page that gets a fresh scene drops whatever older changes it had not yet received.
        Enqueue(p, message, true);
        // The follow messages go out under the same lock, right after the snapshot, so no change
        // from SendChanges can slip in between.
        for (const auto& f : follow) Enqueue(p, f);
        p->live = true;
    }
}

void FrontendServer::SendChanges(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : pages_) {
        // A page without a snapshot has no scene that the change could apply to, so it is passed
        // over.
        if (!p->closed && p->live) Enqueue(p, message);
    }
}

// Gives each open page the last message, then waits up to timeout for the streams to end before
// the server is stopped. Pages that take longer are cut off.
void FrontendServer::SendFinalAndStop(const std::string& message, std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (auto& p : pages_) {
            if (p->closed) continue;
            Enqueue(p, message);
            p->stream->Finish();
        }
        stopping_ = true;
        // Waiting releases mutex_, which the streams' end callbacks need to remove their pages.
        // With no page open the condition holds at once.
        drained_.wait_for(lock, timeout, [&] {
            return std::all_of(pages_.begin(), pages_.end(), [](const auto& p) { return p->closed; });
        });
    }
    Stop();
}

// Also reached from the destructor and SendFinalAndStop. Setting stopping_ first makes new inputs
// and event streams get 503 while the server shuts down.
void FrontendServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Not under the lock: a stream that ends tells its page under it.
    if (http_) http_->Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    // Covers pages whose end callback has not removed them, so later sends and counts pass them
    // over.
    for (auto& p : pages_) p->closed = true;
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
