// LoadJsons over the shipped tables against a bare parse of the same bytes by the same JSON
// library (its event parser with a handler that keeps nothing): a printed figure, no goal (it
// runs once per start, a millisecond or so).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/localizer.h"
#include "game/data/data_tables.h"
#include "game/data/g.h"
#include "goals.h"

namespace {

using Json = nlohmann::json;

// Every event accepted, nothing kept.
struct NullHandler {
    // The parser goes on only while its handler returns true, so these make it walk the whole
    // text. Strings and numbers are still decoded before each call, which keeps the floor a real
    // parse.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// The tables' bytes and the English texts, read once per benchmark; LoadJsons reads from them.
struct Tables {
    std::map<std::string, std::string> bodies;
    Tables() {
        DataSource files = FolderDataSource(TH_SOURCE_DIR "/assets/data");
        for (const auto& name : DataTableNames()) bodies[name] = files(name);
        auto texts = std::make_shared<eng::Localizer>();
        texts->Load(TH_SOURCE_DIR "/assets/lang");
        texts->SwitchTo("en");
        G::L = texts;
        // The lambda returns a copy of the stored text, so that copy counts in the time Load
        // takes, while the file reads do not. A name that bodies lacks throws std::out_of_range.
        SetDataSource([this](const std::string& name) { return bodies.at(name); });
    }
    // Runs before bodies is destroyed, so the global source is not left pointing at a dead object.
    // Both the source and G::L are global: with two Tables alive, the first one destroyed would
    // clear them for the other.
    ~Tables() {
        SetDataSource(nullptr);
        G::L.reset();
    }
    // A copy's destructor would clear the source that the original still serves.
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    void Load() const {
        LoadJsons();
        benchmark::DoNotOptimize(G::ItemInfos.size());
    }
    // Goes straight over bodies, past the data source, with a new handler for each table.
    void BareParse() const {
        for (const auto& [name, body] : bodies) {
            NullHandler h;
            benchmark::DoNotOptimize(Json::sax_parse(body, &h));
        }
    }
};

void BM_LoadJsons(benchmark::State& state) {
    Tables t;
    for (auto _ : state) t.Load();
}
BENCHMARK(BM_LoadJsons)->Unit(benchmark::kMicrosecond);

void BM_BareSaxParse(benchmark::State& state) {
    Tables t;
    for (auto _ : state) t.BareParse();
}
BENCHMARK(BM_BareSaxParse)->Unit(benchmark::kMicrosecond);

bench::FigureRegistration loadJsonsFigure{"LoadJsons / bare SAX parse", "x (median of paired rounds)", [](int rounds) {
                                              Tables t;
                                              return bench::PairedRatio(
                                                  rounds * 5, [&] { t.Load(); }, [&] { t.BareParse(); });
                                          }};

}  // namespace
