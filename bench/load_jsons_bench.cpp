// LoadJsons over the shipped tables against a bare JSON parse of the same bytes.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/localizer.h"
#include "game/data/data_tables.h"
#include "game/data/g.h"

namespace {

const std::map<std::string, std::string>& Bodies() {
    static const std::map<std::string, std::string> bodies = [] {
        std::map<std::string, std::string> m;
        DataSource files = FolderDataSource(TH_SOURCE_DIR "/assets/data");
        for (const auto& name : DataTableNames()) m[name] = files(name);
        return m;
    }();
    return bodies;
}

void BM_LoadJsons(benchmark::State& state) {
    auto texts = std::make_shared<eng::Localizer>();
    texts->Load(TH_SOURCE_DIR "/assets/lang");
    texts->SwitchTo("en");
    G::L = texts;
    SetDataSource([](const std::string& name) { return Bodies().at(name); });
    for (auto _ : state) {
        LoadJsons();
        benchmark::DoNotOptimize(G::ItemInfos.size());
    }
    SetDataSource(nullptr);
    G::L.reset();
}
BENCHMARK(BM_LoadJsons)->Unit(benchmark::kMicrosecond);

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& name : DataTableNames()) {
            auto doc = nlohmann::json::parse(Bodies().at(name));
            benchmark::DoNotOptimize(doc.size());
        }
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
