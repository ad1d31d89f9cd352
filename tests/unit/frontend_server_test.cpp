/*
 * Runs eng::FrontendServer on a loopback port and checks it from outside, over HTTP and raw
 * sockets. The fixture writes a small web folder, starts a server on it, and offers Client, Q and
 * Host to build requests with the right port, token and Host header. Posted inputs come back
 * through TakeInputs; scene messages go the other way, from SendSnapshot, SendChanges and
 * SendFinalAndStop to an open /events stream. Other tests call the token, input, name and audio
 * helpers without a server.
 */
#include "engine/frontend_server.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/support/server_process.h"

namespace {

namespace fs = std::filesystem;

class FrontendServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        web_ = fs::temp_directory_path() / ("th_web_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(web_ / "sprites" / "Sprites" / "Items");
        // The token placeholder stands in two places, the media address and the script address, so
        // the tests can see that both are filled in when the page is served.
        std::ofstream(web_ / "index.html")
            << "<html data-media=\"media?token=__TOKEN__\"><script src=\"app.js?token=__TOKEN__\"></script>";
        // Exactly 7 bytes; the byte range cases count on this length.
        std::ofstream(web_ / "app.js") << "// page";
        std::ofstream(web_ / "sprites" / "Sprites" / "Items" / "101.png") << "png";
        // Lies beside the web folder, not in it: the paths with ".." in the tests below lead here.
        std::ofstream(web_.parent_path() / "th_secret.txt") << "secret";
        eng::FrontendServerOptions o;
        // Port 0 lets the system pick a free port, so tests can run side by side; Port() tells
        // which one it was after Start.
        o.port = 0;
        o.webRoot = web_;
        o.keepAlive = std::chrono::seconds(1);
        server_ = std::make_unique<eng::FrontendServer>(o);
        std::string err;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server_->Start(&err)) << err;
    }
    void TearDown() override {
        // The server goes before the folder it serves from.
        server_.reset();
        fs::remove_all(web_);
    }

    // Reads the port at the time of the call, so a client made before the server is replaced still
    // points at the old port. The five second limit turns a silent server into a failed test
    // instead of a hang.
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", server_->Port());
        c.set_read_timeout(5, 0);
        return c;
    }
    std::string Q() const { return "token=" + server_->Token(); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server_->Port()); }

    fs::path web_;
    std::unique_ptr<eng::FrontendServer> server_;
};

TEST(FrontendToken, IsFreshHexOf128Bits) {
    const std::string a = eng::NewSessionToken(), b = eng::NewSessionToken();
    // 128 bits are 16 bytes, written as two hex digits each: 32 characters.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(FrontendInput, ChecksEveryKind) {
    struct Case {
        const char* json;
        bool ok;
    } cases[] = {
        {R"({"kind":"press","id":3})", true},
        {R"({"kind":"press","id":"3"})", false},
        {R"({"kind":"press"})", false},
        {R"({"kind":"toggle","id":3,"on":true})", true},
        {R"({"kind":"toggle","id":3,"on":1})", false},
        {R"({"kind":"slide","id":3,"value":0.25})", true},
        {R"({"kind":"slide","id":3,"value":"x"})", false},
        {R"({"kind":"choose","id":3,"index":1})", true},
        {R"({"kind":"choose","id":3,"index":1.5})", false},
        {R"({"kind":"type","id":3,"text":"abc"})", true},
        {R"({"kind":"type","id":3})", false},
        {R"({"kind":"back"})", true},
        {R"({"kind":"pause","paused":false})", true},
        {R"({"kind":"pause"})", false},
        {R"({"kind":"explode"})", false},
        {R"([1,2])", false},
    };
    for (const auto& c : cases) {
        // CheckInputMessage answers with an empty result for a good message, so empty() has to
        // equal ok. The message is parsed first, so these cases are about its shape and not about
        // JSON syntax.
        EXPECT_EQ(eng::CheckInputMessage(nlohmann::json::parse(c.json)).empty(), c.ok) << c.json;
    }
}

TEST_F(FrontendServerTest, RefusesWithoutTokenOrWithForeignHost) {
    auto c = Client();
    // Token and Host are varied one at a time: a right Host with a missing, wrong or shortened
    // token, then a right token with a foreign name, no port, the wrong port or another loopback
    // address. The token cut to 31 of its 32 characters shows that a matching beginning is not
    // enough.
    struct Case {
        std::string path, host;
        int status;
    } cases[] = {
        {"/", Host(), 403},
        {"/?token=wrong", Host(), 403},
        {"/?token=" + server_->Token().substr(0, 31), Host(), 403},
        {"/?" + Q(), "evil.example:" + std::to_string(server_->Port()), 403},
        {"/?" + Q(), "127.0.0.1", 403},
        {"/?" + Q(), "localhost", 403},
        {"/?" + Q(), "[::1]:" + std::to_string(server_->Port() + 1), 403},
        {"/?" + Q(), "127.0.0.2:" + std::to_string(server_->Port()), 403},
        {"/", "localhost:" + std::to_string(server_->Port()), 403},
        {"/", "[::1]:" + std::to_string(server_->Port()), 403},
        // The loopback names themselves, with the token.
        {"/?" + Q(), "localhost:" + std::to_string(server_->Port()), 200},
        {"/?" + Q(), "[::1]:" + std::to_string(server_->Port()), 200},
        {"/events", Host(), 403},
        {"/app.js", Host(), 403},
        {"/?" + Q(), Host(), 200},
    };
    for (const auto& k : cases) {
        // A Host header given here takes the place of the one httplib would write from the address
        // it connects to.
        auto r = c.Get(k.path.c_str(), httplib::Headers{{"Host", k.host}});
        ASSERT_TRUE(r) << k.path;
        EXPECT_EQ(r->status, k.status) << k.path << " host " << k.host;
    }
    // Here httplib writes the Host itself, so what is lacking is the token. The queue is looked at
    // too, since a 403 alone would not show that the input was dropped.
    auto post = c.Post("/input", R"({"kind":"back"})", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 403);
    EXPECT_TRUE(server_->TakeInputs().empty());
}

TEST_F(FrontendServerTest, ServesThePageWithTheTokenAndNothingOutsideTheFolder) {
    auto c = Client();
    auto page = c.Get(("/?" + Q()).c_str());
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find(".js?token=" + server_->Token()), std::string::npos);
    EXPECT_EQ(page->body.find("__TOKEN__"), std::string::npos);

    auto js = c.Get(("/app.js?" + Q()).c_str());
    ASSERT_TRUE(js);
    EXPECT_EQ(js->status, 200);
    // rfind with position 0 tests for a prefix, so a charset after the type does not matter.
    EXPECT_EQ(js->get_header_value("Content-Type").rfind("text/javascript", 0), 0u);

    // One byte range of a file, as the browser asks of a clip to find its length.
    struct Range {
        // The file is "// page", bytes 0 to 6. "-4" means the last four bytes, 3 to 6; "5-100" is
        // clipped to 5 to 6; "7-" starts past the end and gets 416 with the length alone. Several
        // ranges, or a unit other than bytes, are answered with the whole file, status 200 and no
        // Content-Range.
        const char* ask;
        int status;
        const char* body;
        const char* contentRange;
    } ranges[] = {{"bytes=0-3", 206, "// p", "bytes 0-3/7"},
                  {"bytes=-4", 206, "page", "bytes 3-6/7"},
                  {"bytes=3-", 206, "page", "bytes 3-6/7"},
                  {"bytes=5-100", 206, "ge", "bytes 5-6/7"},
                  {"bytes=7-", 416, "", "bytes */7"},
                  {"bytes=0-1,3-4", 200, "// page", ""},
                  {"lines=1-2", 200, "// page", ""}};
    for (const auto& k : ranges) {
        auto r = c.Get(("/app.js?" + Q()).c_str(), httplib::Headers{{"Range", k.ask}});
        ASSERT_TRUE(r) << k.ask;
        EXPECT_EQ(r->status, k.status) << k.ask;
        // The text sent along with a 416 is left open.
        if (k.status != 416) {
            EXPECT_EQ(r->body, k.body) << k.ask;
        }
        EXPECT_EQ(r->get_header_value("Content-Range"), k.contentRange) << k.ask;
    }

    for (const char* bad : {"/../th_secret.txt", "/%2e%2e/th_secret.txt", "/sprites/../../th_secret.txt",
                            "/.hidden", "/nothing.js"}) {
        auto r = c.Get((std::string(bad) + "?" + Q()).c_str());
        ASSERT_TRUE(r) << bad;
        // The exact refusal status is left open; what counts is that it is not 200 and that the
        // body does not hold the file's text.
        EXPECT_NE(r->status, 200) << bad;
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << bad;
    }

    auto media = c.Get(("/media?" + Q()).c_str());
    ASSERT_TRUE(media);
    // Sprite names are relative to the sprites folder and keep their extension.
    EXPECT_EQ(nlohmann::json::parse(media->body)["sprites"], nlohmann::json::array({"Sprites/Items/101.png"}));
}

TEST(FrontendStatic, HashedNamesPutTheHashBeforeTheExtension) {
    struct Case {
        const char *path, *name;
    } cases[] = {{"app.js", "app.H.js"},
                 {"fonts/game-text.woff2", "fonts/game-text.H.woff2"},
                 {"sprites/a.b/c.d.png", "sprites/a.b/c.d.H.png"},
                 {"sprites/a.b/c", "sprites/a.b/c.H"},
                 {"README", "README.H"}};
    // The hash goes before the last dot of the last path segment. In "sprites/a.b/c" the dot
    // belongs to a folder, so the name has no extension and the hash is put at the end.
    for (const auto& k : cases) EXPECT_EQ(eng::ContentHashedName(k.path, "H"), k.name) << k.path;
}

// Static files by their hashed names are kept by the browser for good; the page, the list of
// names and plain paths are fetched every time; the token is asked of every one of them.
TEST_F(FrontendServerTest, StaticFilesByHashedNameAreKeptForGood) {
    auto c = Client();
    // 31536000 seconds are 365 days.
    const std::string forGood = "public, max-age=31536000, immutable";
    auto media = c.Get(("/media?" + Q()).c_str());
    ASSERT_TRUE(media);
    EXPECT_EQ(media->get_header_value("Cache-Control"), "no-store");
    const auto hashes = nlohmann::json::parse(media->body)["hashes"];
    ASSERT_TRUE(hashes.contains("app.js") && hashes.contains("sprites/Sprites/Items/101.png")) << hashes.dump();
    // The page is sent with no-store, so it must not be offered under a name that is kept for
    // good.
    EXPECT_FALSE(hashes.contains("index.html"));
    const std::string js = "/" + eng::ContentHashedName("app.js", hashes["app.js"]);

    auto page = c.Get(("/?" + Q()).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    // substr(1) drops the leading slash, because the page uses relative addresses. The quotes on
    // both sides make the match cover the whole attribute, token included.
    EXPECT_NE(page->body.find("\"" + js.substr(1) + "?" + Q() + "\""), std::string::npos) << page->body;

    // The list of names too, by the name the page gives it.
    const std::size_t named = page->body.find("data-media=\"media.");
    ASSERT_NE(named, std::string::npos) << page->body;
    // 12 is the length of data-media=" so the name starts right after the opening quote and ends
    // before the question mark that leads in the token.
    const std::string listName = page->body.substr(named + 12, page->body.find('?', named) - named - 12);
    auto listed = c.Get(("/" + listName + "?" + Q()).c_str());
    ASSERT_TRUE(listed);
    // The same list under two names: the plain /media is fetched anew each time, the hashed one
    // may be kept.
    EXPECT_EQ(listed->body, media->body);
    EXPECT_EQ(listed->get_header_value("Cache-Control"), forGood);

    auto kept = c.Get((js + "?" + Q()).c_str());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 200);
    EXPECT_EQ(kept->body, "// page");
    EXPECT_EQ(kept->get_header_value("Cache-Control"), forGood);
    EXPECT_EQ(kept->get_header_value("Content-Type").rfind("text/javascript", 0), 0u);
    EXPECT_EQ(c.Get(("/app.js?" + Q()).c_str())->get_header_value("Cache-Control"), "no-store");
    // Knowing the hashed name does not open the file: no token, a wrong token and the file's own
    // hash used as token are all refused.
    for (const std::string& target : {js, js + "?token=wrong", js + "?token=" + hashes["app.js"].get<std::string>()}) {
        auto r = c.Get(target.c_str());
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 403) << target;
        EXPECT_EQ(r->body.find("page"), std::string::npos) << target;
    }

    // A file added after start has no hashed name but is served by its path; a file changed
    // since start is sent as it is now under its old name, never to be kept.
    std::ofstream(web_ / "late.js") << "// late";
    auto late = c.Get(("/late.js?" + Q()).c_str());
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body, "// late");
    EXPECT_EQ(late->get_header_value("Cache-Control"), "no-store");
    std::ofstream(web_ / "app.js") << "// page, changed";
    // Asks under the name made from the old content. The new content must come back, and with
    // no-store, or a browser would keep it for good under a hash that does not fit it.
    auto stale = c.Get((js + "?" + Q()).c_str());
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->body, "// page, changed");
    EXPECT_EQ(stale->get_header_value("Cache-Control"), "no-store");

    // The next start names the changed file anew and leaves the unchanged ones as they were.
    server_.reset();
    eng::FrontendServerOptions o;
    o.port = 0;
    o.webRoot = web_;
    server_ = std::make_unique<eng::FrontendServer>(o);
    ASSERT_TRUE(server_->Start(nullptr));
    // The new server has its own port and token, so both the client and the query are made again
    // here instead of reusing c.
    auto again = Client().Get(("/media?" + Q()).c_str());
    ASSERT_TRUE(again);
    const auto next = nlohmann::json::parse(again->body)["hashes"];
    EXPECT_NE(next["app.js"], hashes["app.js"]);
    EXPECT_EQ(next["sprites/Sprites/Items/101.png"], hashes["sprites/Sprites/Items/101.png"]);
    // late.js was there before this start, so it now has a hash, 12 characters long.
    EXPECT_EQ(next["late.js"].get<std::string>().size(), 12u);
}

TEST_F(FrontendServerTest, QueuesInputsInOrderAndRefusesMalformedOnes) {
    auto c = Client();
    const std::string path = "/input?" + Q();
    // Each post waits for its answer before the next one goes out, which fixes the order that the
    // queue is checked against.
    for (int i = 1; i <= 20; ++i) {
        auto r = c.Post(path.c_str(), R"({"kind":"press","id":)" + std::to_string(i) + "}", "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 204);
    }
    // The first body fails as JSON, the second parses but lacks its id; both get 400.
    for (const char* bad : {"not json", R"({"kind":"press"})"}) {
        auto r = c.Post(path.c_str(), bad, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
    }
    // Exactly 20 entries show that the two refused bodies left nothing behind, and the second
    // TakeInputs below shows that taking empties the queue.
    auto inputs = server_->TakeInputs();
    ASSERT_EQ(inputs.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(inputs[i]["id"], i + 1);
    EXPECT_TRUE(server_->TakeInputs().empty());
}

// A page gets the snapshot first, then the changes in order, then the final message, and the
// stream ends.
TEST_F(FrontendServerTest, StreamsSnapshotThenChangesThenFinal) {
    // Written by the page thread and read here only after join, so it needs no lock.
    std::string received;
    std::atomic<bool> done{false};
    std::thread page([&] {
        auto c = Client();
        // The receiver is handed the stream piece by piece and returns true to go on; Get itself
        // returns only when the stream is over.
        c.Get(("/events?" + Q()).c_str(), [&](const char* data, size_t len) {
            received.append(data, len);
            return true;
        });
        done = true;
    });
    // Waits up to 500 times 10 ms, five seconds, for the page's connection to ask for a snapshot.
    for (int i = 0; i < 500 && !server_->WantsSnapshot(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server_->WantsSnapshot());
    server_->SendChanges(R"({"type":"changes","seq":0})");  // not live yet: not sent
    server_->SendSnapshot(R"({"type":"scene","seq":1})");
    // One snapshot settles the request; from here on changes reach the page.
    EXPECT_FALSE(server_->WantsSnapshot());
    server_->SendChanges(R"({"type":"changes","seq":2})");
    server_->SendFinalAndStop(R"({"type":"changes","seq":3,"ops":[{"op":"stopped"}]})");
    // Returns only if the final message also ended the stream, since the page thread is inside Get
    // until then.
    page.join();
    ASSERT_TRUE(done);
    // Each message is one server-sent event: "data: ", the JSON as given, and an empty line. The
    // message with seq 0 must not appear.
    EXPECT_EQ(received,
              "data: {\"type\":\"scene\",\"seq\":1}\n\n"
              "data: {\"type\":\"changes\",\"seq\":2}\n\n"
              "data: {\"type\":\"changes\",\"seq\":3,\"ops\":[{\"op\":\"stopped\"}]}\n\n");
}

// A page that connects after the music started still hears it; effects are not replayed.
TEST(FrontendAudioMemory, ReplaysPlayingMusicAndMutes) {
    auto audio = [](const char* player, const char* action, const char* clip, bool muted) {
        return nlohmann::json{{"op", "audio"}, {"player", player}, {"action", action}, {"clip", clip}, {"muted", muted}};
    };
    eng::AudioMemory m;
    EXPECT_TRUE(m.Ops().empty());
    m.Observe({{"type", "changes"}, {"ops", {audio("music", "play", "Musics/bg", false),
                                             audio("effect", "playOnce", "Effects/Button", false)}}});
    // The effect was played once and its player is not muted, so nothing of it is kept.
    EXPECT_EQ(m.Ops(), nlohmann::json::array({audio("music", "play", "Musics/bg", false)}));
    // Muting does not stop the music: it stays a single play op, now with muted set. The effect
    // player has nothing playing, so its mute is kept as an op of its own.
    m.Observe({{"type", "changes"}, {"ops", {audio("music", "mute", "Musics/bg", true),
                                             audio("effect", "mute", "", true)}}});
    EXPECT_EQ(m.Ops(), nlohmann::json::array({audio("effect", "mute", "", true), audio("music", "play", "Musics/bg", true)}));
    m.Observe({{"type", "changes"}, {"ops", {audio("music", "stop", "Musics/bg", true)}}});
    // After the stop the clip is forgotten but the mute is not, so the music player changes from a
    // play op to a mute op with an empty clip.
    EXPECT_EQ(m.Ops(), nlohmann::json::array({audio("effect", "mute", "", true), audio("music", "mute", "", true)}));
}

TEST(FrontendServerPort, ReportsAPortInUse) {
    eng::FrontendServerOptions o;
    o.port = 0;
    eng::FrontendServer first(o);
    ASSERT_TRUE(first.Start());
    // The first server still holds this port while the second one asks for it by number.
    o.port = first.Port();
    eng::FrontendServer second(o);
    std::string err;
    EXPECT_FALSE(second.Start(&err));
    // The message has to name the port, so that the user can tell which one is taken.
    EXPECT_NE(err.find(std::to_string(first.Port())), std::string::npos);
}

}  // namespace

namespace {

// Gives a connected blocking socket that the caller must close, or -1 with the socket already
// closed.
int ConnectLoopback(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// The status line the server answers a raw request with ("" when it closes without one).
std::string RawStatus(int port, const std::string& request) {
    int s = ConnectLoopback(port);
    if (s < 0) return "";
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[512];
    pollfd p{s, POLLIN, 0};
    // poll comes before each recv, so a silent server ends the loop after three seconds instead of
    // blocking it. The loop also ends once a full first line is in.
    while (got.find("\r\n") == std::string::npos && ::poll(&p, 1, 3000) > 0) {
        ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(s);
    return got.substr(0, got.find("\r\n"));
}

}  // namespace

// The Host check reads the header's own bytes: a NUL inside does not cut it short, and a
// request may not carry two.
TEST_F(FrontendServerTest, ChecksTheWholeHostHeader) {
    const std::string get = "GET /?" + Q() + " HTTP/1.1\r\n";
    EXPECT_EQ(RawStatus(server_->Port(), get + "Host: " + Host() + "\r\n\r\n"), "HTTP/1.1 200 OK");
    // A NUL is no part of a field value: the parser refuses the request as malformed.
    EXPECT_EQ(RawStatus(server_->Port(), get + "Host: " + Host() + std::string(1, '\0') + "evil\r\n\r\n"),
              "HTTP/1.1 400 Bad Request");
    // The first Host is right, yet a second one is enough for the refusal.
    EXPECT_EQ(RawStatus(server_->Port(), get + "Host: " + Host() + "\r\nHost: evil\r\n\r\n"),
              "HTTP/1.1 403 Forbidden");
}

// 200 local clients that drip a request byte by byte cost no thread: a normal request is still
// answered at once, and each slow one is cut by its deadline.
TEST(FrontendSlowClients, CannotStarveTheServer) {
    const auto web = fs::temp_directory_path() / ("th_web_slow_" + std::to_string(::getpid()));
    fs::create_directories(web);
    std::ofstream(web / "index.html") << "page";
    eng::FrontendServerOptions o;
    o.port = 0;
    o.webRoot = web;
    // Far shorter than the drip below, which needs over 12 seconds to send its bytes at ten a
    // second, so the deadline is what ends these connections.
    o.requestDeadline = std::chrono::milliseconds(1500);
    eng::FrontendServer server(o);
    ASSERT_TRUE(server.Start());

    const std::string request = "GET /?token=" + server.Token() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(server.Port()) + "\r\nX-Slow: " + std::string(40, 'x') + "\r\n\r\n";
    std::vector<int> slow;
    for (int i = 0; i < 200; ++i) slow.push_back(ConnectLoopback(server.Port()));
    for (int s : slow) ASSERT_GE(s, 0);
    std::atomic<bool> stop{false};
    std::thread drip([&] {
        // One byte per client every 100 ms: each read is quick, the request never completes.
        for (std::size_t at = 0; at < request.size() - 4 && !stop; ++at) {
            // The loop stops four bytes short of the end, leaving out the blank line that would
            // complete the headers. MSG_NOSIGNAL makes a send to a connection already cut fail
            // quietly instead of raising SIGPIPE.
            for (int s : slow) ::send(s, &request[at], 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Gives the slow clients a few bytes' lead, so that they are in the middle of a request, and
    // still within their deadline, when the normal requests begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    for (int i = 0; i < 3; ++i) {
        httplib::Client c("127.0.0.1", server.Port());
        c.set_connection_timeout(1, 0);
        c.set_read_timeout(1, 0);
        auto r = c.Get(("/?token=" + server.Token()).c_str());
        ASSERT_TRUE(r) << "a normal request was not answered within a second";
        EXPECT_EQ(r->status, 200);
    }

    // Every slow client is cut by its deadline.
    int cut = 0;
    for (int s : slow) {
        pollfd p{s, POLLIN, 0};
        char b;
        // The wait of 2500 ms is longer than the deadline. A recv of 0 or less means closed or
        // reset; a client that is sent a byte of an answer is not counted as cut.
        if (::poll(&p, 1, 2500) > 0 && ::recv(s, &b, 1, 0) <= 0) ++cut;
        ::close(s);
    }
    stop = true;
    drip.join();
    EXPECT_EQ(cut, 200);
    server.Stop();
    fs::remove_all(web);
}

// A million header fields are refused with 431 once the first 64 are in (the token and Host
// were good), the connection closed and the memory given back; four such requests at once too.
TEST_F(FrontendServerTest, AMillionHeadersAreRefusedAndTheMemoryGivenBack) {
    // The server runs inside this test process, so its memory shows in the process's own resident
    // size.
    const long before = gametest::ProcessStatusKiB(0, "VmRSS");
    // One slot per thread, sized beforehand, so the threads never touch the same string. A failed
    // connect leaves its slot empty, which then fails the comparison.
    std::vector<std::string> statuses(4);
    std::vector<std::thread> attackers;
    for (int a = 0; a < 4; ++a)
        attackers.emplace_back([&, a] {
            int s = ConnectLoopback(server_->Port());
            if (s < 0) return;
            std::string chunk;
            // 1024 fields of 8 bytes make a chunk of 8 KiB; up to 1024 chunks make 1048576 fields,
            // 8 MiB for each client.
            for (int i = 0; i < 1024; ++i) chunk += "X-A: b\r\n";
            const std::string head = "GET /?" + Q() + " HTTP/1.1\r\nHost: " + Host() + "\r\n";
            bool sent = ::send(s, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            pollfd p{s, POLLIN, 0};
            // poll with no wait asks whether the server has answered or closed; sending stops as
            // soon as it has.
            for (int c = 0; c < 1024 && sent && ::poll(&p, 1, 0) == 0; ++c)
                sent = ::send(s, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0;
            std::string got;
            char buf[512];
            while (got.find("\r\n") == std::string::npos && ::poll(&p, 1, 3000) > 0) {
                const ssize_t n = ::recv(s, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
            }
            statuses[a] = got.substr(0, got.find("\r\n"));
            ::close(s);
        });
    for (auto& t : attackers) t.join();
    for (const auto& s : statuses) EXPECT_EQ(s, "HTTP/1.1 431 Request Header Fields Too Large");
    // The limit is 16 MiB, half of the 32 MiB that the four requests would come to if sent in
    // full.
    EXPECT_LT(gametest::ProcessStatusKiB(0, "VmRSS") - before, 16 * 1024);
    auto r = Client().Get(("/?" + Q()).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

// Where the machine has ::1 the page is served there too, with the token only.
TEST_F(FrontendServerTest, ServesOnIpv6LoopbackWhereTheMachineHasIt) {
    // Whether ::1 exists depends on the machine, so the list of addresses really bound decides
    // between testing and skipping.
    const auto bound = server_->Listening();
    if (std::find(bound.begin(), bound.end(), "::1") == bound.end()) GTEST_SKIP() << "no ::1 here";
    httplib::Client c("::1", server_->Port());
    c.set_read_timeout(5, 0);
    const httplib::Headers host{{"Host", "[::1]:" + std::to_string(server_->Port())}};
    auto ok = c.Get(("/?" + Q()).c_str(), host);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // Same address and Host as the request that got 200, so the missing token alone explains the
    // 403.
    auto refused = c.Get("/", host);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
}
