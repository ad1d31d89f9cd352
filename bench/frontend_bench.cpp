// What the page costs per frame in a scene of 2,000 objects: the frame itself (inputs, starts,
// routines, destroys, change tracking) and the bytes of the message the page is sent.
//
// Counters: budget_pct = share of the 33.3 ms frame at 30 fps; bytes = what one frame sends to
// one page, SSE framing ("data: " ... "\n\n") included; 0 when nothing is sent.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/app.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kObjects = 2000;
constexpr double kFrameBudgetSeconds = 1.0 / 30.0;

// Panels of rows like the game's lists: a row is a button with a picture and two labels.
json BenchScene() {
    int made = 1;  // the root
    json panels = json::array();
    while (made < kObjects) {
        json panel = {{"name", "Panel" + std::to_string(panels.size())},
                      {"c", {{"layout", {{"pos", "fill"}}}, {"image", {{"color", {0.9, 0.9, 0.8, 1}}}}}},
                      {"children", json::array()}};
        ++made;
        for (int r = 0; r < 30 && made < kObjects; ++r) {
            json row = {{"name", std::to_string(r)},
                        {"c", {{"button", json::object()}, {"image", {{"sprite", "Sprites/Items/101"}}}}},
                        {"children", json::array()}};
            ++made;
            for (const char* label : {"NameText", "CountText", "Icon"}) {
                if (made >= kObjects) break;
                json child = {{"name", label}};
                if (std::string(label) == "Icon") child["c"] = {{"image", {{"sprite", "Sprites/Heros/7"}}}};
                else child["c"] = {{"text", {{"text", "<color=#ffa500ff>Row</color> " + std::to_string(r)}}}};
                row["children"].push_back(child);
                ++made;
            }
            panel["children"].push_back(row);
        }
        panels.push_back(panel);
    }
    return {{"root", {{"name", "mainCanvas"}, {"c", {{"layout", {{"pos", "fill"}}}}}, {"children", panels}}}};
}

struct BenchApp {
    fs::path dir;
    std::unique_ptr<eng::App> app;

    BenchApp() {
        dir = fs::temp_directory_path() / ("th_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir / "assets" / "scene");
        std::ofstream(dir / "assets" / "scene" / "Bench.json") << BenchScene().dump();
        eng::SetLogQuiet(true);
        eng::AppOptions o;
        o.folders = eng::Folders::Under(dir / "data");
        o.folders.assets = dir / "assets";
        o.sceneName = "Bench";
        o.logToFile = false;
        app = std::make_unique<eng::App>(o, nullptr);
        app->Start();
        app->Frame();
        (void)app->TakeMessage();  // the start-up snapshot
        (void)app->SnapshotMessage();
    }
    ~BenchApp() {
        app.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // One frame and what it sends to a page.
    std::size_t FrameBytes() {
        app->Frame();
        auto msg = app->TakeMessage();
        return msg ? msg->text.size() + 8 : 0;
    }
};

void Report(benchmark::State& state, double seconds, std::size_t bytes, int nodes) {
    const double n = static_cast<double>(state.iterations());
    state.counters["budget_pct"] = seconds / n / kFrameBudgetSeconds * 100.0;
    state.counters["bytes"] = static_cast<double>(bytes) / n;
    state.counters["objects"] = nodes;
}

void BM_IdleFrame2000(benchmark::State& state) {
    BenchApp b;
    std::size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bytes += b.FrameBytes();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Report(state, seconds, bytes, b.app->GetScene().NodeCount());
}
BENCHMARK(BM_IdleFrame2000);

void BM_OneChangedText2000(benchmark::State& state) {
    BenchApp b;
    eng::Text* text = b.app->GetScene().Find("Panel10/17/CountText")->Get<eng::Text>();
    std::size_t bytes = 0;
    double seconds = 0;
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        text->SetText("<color=#ffa500ff>Row</color> " + std::to_string(++i));
        bytes += b.FrameBytes();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Report(state, seconds, bytes, b.app->GetScene().NodeCount());
}
BENCHMARK(BM_OneChangedText2000);

}  // namespace
