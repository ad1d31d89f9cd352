#include "engine/frontend_server.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

namespace fs = std::filesystem;

class FrontendServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        web_ = fs::temp_directory_path() / ("th_web_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(web_ / "sprites" / "Sprites" / "Items");
        std::ofstream(web_ / "index.html") << "<script src=\"app.js?token=__TOKEN__\"></script>";
        std::ofstream(web_ / "app.js") << "// page";
        std::ofstream(web_ / "sprites" / "Sprites" / "Items" / "101.png") << "png";
        std::ofstream(web_.parent_path() / "th_secret.txt") << "secret";
        eng::FrontendServerOptions o;
        o.port = 0;
        o.webRoot = web_;
        o.keepAlive = std::chrono::seconds(1);
        server_ = std::make_unique<eng::FrontendServer>(o);
        std::string err;
        ASSERT_TRUE(server_->Start(&err)) << err;
    }
    void TearDown() override {
        server_.reset();
        fs::remove_all(web_);
    }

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
        EXPECT_EQ(eng::CheckInputMessage(nlohmann::json::parse(c.json)).empty(), c.ok) << c.json;
    }
}

TEST_F(FrontendServerTest, RefusesWithoutTokenOrWithForeignHost) {
    auto c = Client();
    struct Case {
        std::string path, host;
        int status;
    } cases[] = {
        {"/", Host(), 403},
        {"/?token=wrong", Host(), 403},
        {"/?token=" + server_->Token().substr(0, 31), Host(), 403},
        {"/?" + Q(), "evil.example:" + std::to_string(server_->Port()), 403},
        {"/?" + Q(), "localhost:" + std::to_string(server_->Port()), 403},
        {"/?" + Q(), "127.0.0.1", 403},
        {"/events", Host(), 403},
        {"/app.js", Host(), 403},
        {"/?" + Q(), Host(), 200},
    };
    for (const auto& k : cases) {
        auto r = c.Get(k.path.c_str(), httplib::Headers{{"Host", k.host}});
        ASSERT_TRUE(r) << k.path;
        EXPECT_EQ(r->status, k.status) << k.path << " host " << k.host;
    }
    auto post = c.Post("/input", R"({"kind":"back"})", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 403);
    EXPECT_TRUE(server_->TakeInputs().empty());
}

TEST_F(FrontendServerTest, ServesThePageWithTheTokenAndNothingOutsideTheFolder) {
    auto c = Client();
    auto page = c.Get(("/?" + Q()).c_str());
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("app.js?token=" + server_->Token()), std::string::npos);
    EXPECT_EQ(page->body.find("__TOKEN__"), std::string::npos);

    auto js = c.Get(("/app.js?" + Q()).c_str());
    ASSERT_TRUE(js);
    EXPECT_EQ(js->status, 200);
    EXPECT_EQ(js->get_header_value("Content-Type").rfind("text/javascript", 0), 0u);

    for (const char* bad : {"/../th_secret.txt", "/%2e%2e/th_secret.txt", "/sprites/../../th_secret.txt",
                            "/.hidden", "/nothing.js"}) {
        auto r = c.Get((std::string(bad) + "?" + Q()).c_str());
        ASSERT_TRUE(r) << bad;
        EXPECT_NE(r->status, 200) << bad;
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << bad;
    }

    auto media = c.Get(("/media?" + Q()).c_str());
    ASSERT_TRUE(media);
    EXPECT_EQ(nlohmann::json::parse(media->body)["sprites"], nlohmann::json::array({"Sprites/Items/101.png"}));
}

TEST_F(FrontendServerTest, QueuesInputsInOrderAndRefusesMalformedOnes) {
    auto c = Client();
    const std::string path = "/input?" + Q();
    for (int i = 1; i <= 20; ++i) {
        auto r = c.Post(path.c_str(), R"({"kind":"press","id":)" + std::to_string(i) + "}", "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 204);
    }
    for (const char* bad : {"not json", R"({"kind":"press"})"}) {
        auto r = c.Post(path.c_str(), bad, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
    }
    auto inputs = server_->TakeInputs();
    ASSERT_EQ(inputs.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(inputs[i]["id"], i + 1);
    EXPECT_TRUE(server_->TakeInputs().empty());
}

// A page gets the snapshot first, then the changes in order, then the final message, and the
// stream ends.
TEST_F(FrontendServerTest, StreamsSnapshotThenChangesThenFinal) {
    std::string received;
    std::atomic<bool> done{false};
    std::thread page([&] {
        auto c = Client();
        c.Get(("/events?" + Q()).c_str(), [&](const char* data, size_t len) {
            received.append(data, len);
            return true;
        });
        done = true;
    });
    for (int i = 0; i < 500 && !server_->WantsSnapshot(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server_->WantsSnapshot());
    server_->SendChanges(R"({"type":"changes","seq":0})");  // not live yet: not sent
    server_->SendSnapshot(R"({"type":"scene","seq":1})");
    EXPECT_FALSE(server_->WantsSnapshot());
    server_->SendChanges(R"({"type":"changes","seq":2})");
    server_->SendFinalAndStop(R"({"type":"changes","seq":3,"ops":[{"op":"stopped"}]})");
    page.join();
    ASSERT_TRUE(done);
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
    EXPECT_EQ(m.Ops(), nlohmann::json::array({audio("music", "play", "Musics/bg", false)}));
    m.Observe({{"type", "changes"}, {"ops", {audio("music", "mute", "Musics/bg", true),
                                             audio("effect", "mute", "", true)}}});
    EXPECT_EQ(m.Ops(), nlohmann::json::array({audio("effect", "mute", "", true), audio("music", "play", "Musics/bg", true)}));
    m.Observe({{"type", "changes"}, {"ops", {audio("music", "stop", "Musics/bg", true)}}});
    EXPECT_EQ(m.Ops(), nlohmann::json::array({audio("effect", "mute", "", true), audio("music", "mute", "", true)}));
}

TEST(FrontendServerPort, ReportsAPortInUse) {
    eng::FrontendServerOptions o;
    o.port = 0;
    eng::FrontendServer first(o);
    ASSERT_TRUE(first.Start());
    o.port = first.Port();
    eng::FrontendServer second(o);
    std::string err;
    EXPECT_FALSE(second.Start(&err));
    EXPECT_NE(err.find(std::to_string(first.Port())), std::string::npos);
}

}  // namespace
