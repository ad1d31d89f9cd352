// How long a press takes to show on the page, over the real path: the page's POST of the input,
// the frame loop, the change message and the event stream. The presses come at random moments
// of the frame beat. Goal: the changed text reaches the page within one frame (33.3 ms) at the
// 90th percentile.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "apps/demo/demo_controller.h"
#include "engine/app.h"
#include "engine/frontend_server.h"
#include "engine/page_loop.h"
#include "goals.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The id of the first object of that name in a snapshot's tree, or -1.
int IdOf(const json& node, const std::string& name) {
    if (node.value("name", "") == name) return node.value("id", -1);
    for (const auto& c : node.value("children", json::array()))
        if (int id = IdOf(c, name); id >= 0) return id;
    return -1;
}

// The page's side: reads the event stream and keeps each message with the time it arrived.
class Page {
public:
    Page(int port, std::string token) : port_(port), token_(std::move(token)) {
        thread_ = std::thread([this] {
            httplib::Client c("127.0.0.1", port_);
            c.set_read_timeout(std::chrono::seconds(30));
            std::string buffer;
            c.Get(("/events?token=" + token_).c_str(), [&](const char* data, size_t len) {
                buffer.append(data, len);
                for (size_t end; (end = buffer.find("\n\n")) != std::string::npos;) {
                    std::string line = buffer.substr(0, end);
                    buffer.erase(0, end + 2);
                    if (line.rfind("data: ", 0) != 0) continue;
                    json msg = json::parse(line.substr(6), nullptr, false);
                    std::lock_guard<std::mutex> lock(m_);
                    got_.push_back({Clock::now(), std::move(msg)});
                    cv_.notify_all();
                }
                return !closing_.load();
            });
        });
    }
    ~Page() {
        closing_ = true;
        thread_.join();
    }
    // Waits (up to 5 s) for a message that pred accepts; returns when it arrived.
    template <class Pred>
    std::optional<Clock::time_point> WaitFor(Pred pred, json* out = nullptr) {
        std::unique_lock<std::mutex> lock(m_);
        auto deadline = Clock::now() + std::chrono::seconds(5);
        for (;;) {
            while (!got_.empty()) {
                auto [at, msg] = std::move(got_.front());
                got_.pop_front();
                if (pred(msg)) {
                    if (out) *out = std::move(msg);
                    return at;
                }
            }
            if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && got_.empty()) return std::nullopt;
        }
    }

private:
    int port_;
    std::string token_;
    std::thread thread_;
    std::atomic<bool> closing_{false};
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::pair<Clock::time_point, json>> got_;
};

// Milliseconds from posting each press to the page reading the new count, at the quantile q.
double PressLatencyMs(int presses, double q) {
    const fs::path dir = fs::temp_directory_path() / ("th-bench-press-" + std::to_string(std::random_device{}()));
    demo::Setup setup = demo::DemoSetup();
    eng::AppOptions options;
    options.folders = eng::Folders::Under(dir);
    options.folders.assets = TH_BIN_DIR "/assets";
    options.sceneName = setup.sceneName;
    options.logToFile = false;
    options.seed = 1;

    eng::FrontendServerOptions so;
    so.port = 0;
    so.webRoot = options.folders.assets / "web";
    eng::FrontendServer server(so);
    if (!server.Start()) return NAN;

    std::atomic<bool> stop{false}, started{false};
    std::thread game([&] {
        eng::App app(options, setup.factory);
        if (setup.prepare) setup.prepare(app);
        app.Start();
        started = true;
        eng::RunForPage(app, server, [&] { return !stop.load(); });
        app.Shutdown();
        auto last = app.TakeMessage();
        server.SendFinalAndStop(last ? last->text : R"({"type":"changes","ops":[]})");
    });
    std::vector<double> ms;
    {
        Page page(server.Port(), server.Token());
        json snapshot;
        if (page.WaitFor([](const json& m) { return m.value("type", "") == "scene"; }, &snapshot)) {
            const int button = IdOf(snapshot["root"], "AddButton");
            const int count = IdOf(snapshot["root"], "CountText");
            httplib::Client post("127.0.0.1", server.Port());
            const std::string path = "/input?token=" + server.Token();
            std::mt19937 draw(7);
            std::uniform_int_distribution<int> phase(0, 33000);
            for (int i = 1; i <= presses; ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(phase(draw)));
                const std::string want = std::to_string(i);
                auto sent = Clock::now();
                auto res = post.Post(path.c_str(), json{{"kind", "press"}, {"id", button}}.dump(), "application/json");
                if (!res || res->status != 204) break;
                auto shown = page.WaitFor([&](const json& m) {
                    for (const auto& op : m.value("ops", json::array()))
                        if (op.value("op", "") == "set" && op.value("id", -1) == count && op.contains("c") &&
                            op["c"]["text"].value("text", "") == want)
                            return true;
                    return false;
                });
                if (!shown) break;
                ms.push_back(std::chrono::duration<double, std::milli>(*shown - sent).count());
            }
        }
        stop = true;
    }
    game.join();
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (static_cast<int>(ms.size()) < presses) return NAN;
    return bench::Quantile(ms, q);
}

bench::GoalRegistration latencyGoal{{"press to page, 90th percentile", "ms over HTTP and the event stream", 33.3,
                                     false, [](int rounds) { return PressLatencyMs(rounds * 6, 0.9); }}};

}  // namespace
