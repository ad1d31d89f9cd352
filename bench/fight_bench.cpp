// Adventure fighting as a new player plays it, on the virtual clock at 30 frames per second: the
// default player's totals against stage 1's enemies, the next series started at once, the page
// message built every frame, saves made as the game makes them. Goals: at least 5,000 game
// seconds per CPU second of the process, and per wall second (the saves' disk flushes count).
// And one rebuild of the player's totals with every slot worn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/atomic_file.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "game_start.h"
#include "goals.h"

namespace {

namespace fs = std::filesystem;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A first game loaded to the town, then the adventure's first enemy pressed, as the page does.
class Player {
public:
    Player() : dir_(bench::FreshFolder("fight")) {
        app_ = bench::StartGame(dir_, {.seed = 1, .drainChanges = true});
        bench::RunLoading(*app_);
        app_->Frame();
        Press("MenuPanel/Buttons/MainButton");
        Press("MainPanel/AdventureButton");
        exit_ = app_->GetScene().Root()->TryFind("FightPanel/ExitButton");
        eng::WatchFileSteps([this](std::string_view step, const fs::path& p) {
            if (step == "rename" && p.filename() == "Shop.db") ++saves_;
        });
        Fight();
    }
    ~Player() {
        eng::WatchFileSteps({});
        app_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Plays `seconds` of game time; a series that ends is left and the next one started at once.
    void Play(double seconds) {
        const double end = app_->Time() + seconds;
        while (app_->Running() && app_->Time() < end) {
            if (exit_ && exit_->ActiveInHierarchy()) {
                ++series_;
                Press("FightPanel/ExitButton");
                Fight();
            } else {
                app_->Frame();
            }
        }
    }
    int64_t Saves() const { return saves_; }
    int64_t Series() const { return series_; }
    int Kills() const { return G::P->S.mKillEnemy; }

private:
    void Fight() { Press("AdventurePanel/AdventureScrollView/Viewport/Content/1/0"); }
    void Press(const std::string& path) {
        eng::Node* n = app_->GetScene().Root()->TryFind(path);
        if (n) app_->FrameWithInput({{"kind", "press"}, {"id", n->Id()}});
    }

    fs::path dir_;
    std::unique_ptr<eng::App> app_;
    eng::Node* exit_ = nullptr;
    int64_t saves_ = 0;
    int64_t series_ = 0;
};

constexpr double kRoundSeconds = 300;  // game seconds per measured round

// Median over rounds of game seconds per second of the chosen clock.
double GameSecondsPer(int rounds, double (*clock)()) {
    Player p;
    p.Play(60);  // past the first series' start
    std::vector<double> rates;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = clock();
        p.Play(kRoundSeconds);
        const double used = clock() - t0;
        if (used > 0) rates.push_back(kRoundSeconds / used);
    }
    return bench::Median(rates);
}

void BM_AdventureFighting(benchmark::State& state) {
    Player p;
    double game = 0, cpu = 0, wall = 0;
    const int64_t saves0 = p.Saves();
    const int kills0 = p.Kills();
    const int64_t series0 = p.Series();
    for (auto _ : state) {
        const double c0 = bench::ProcessCpuSeconds(), w0 = WallSeconds();
        p.Play(kRoundSeconds);
        cpu += bench::ProcessCpuSeconds() - c0;
        wall += WallSeconds() - w0;
        game += kRoundSeconds;
    }
    state.counters["game_s_per_cpu_s"] = game / cpu;
    state.counters["game_s_per_wall_s"] = game / wall;
    state.counters["kills_per_game_h"] = (p.Kills() - kills0) * 3600.0 / game;
    state.counters["saves_per_game_h"] = static_cast<double>(p.Saves() - saves0) * 3600.0 / game;
    state.counters["series_per_game_h"] = static_cast<double>(p.Series() - series0) * 3600.0 / game;
}
BENCHMARK(BM_AdventureFighting)->Unit(benchmark::kMillisecond)->MinTime(2.0);

bench::GoalRegistration fightCpuGoal{{"fighting, game s per CPU s", "game s / process CPU s (median of rounds)", 5000,
                                      true, [](int rounds) { return GameSecondsPer(rounds, bench::ProcessCpuSeconds); }}};
bench::GoalRegistration fightWallGoal{{"fighting, game s per wall s", "game s / wall s, saves counted", 5000, true,
                                       [](int rounds) { return GameSecondsPer(rounds, WallSeconds); }}};

void BM_UpdatePropertyEverySlotWorn(benchmark::State& state) {
    const auto dir = bench::FreshFolder("fight");
    {
        auto app = bench::StartGame(dir);
        bench::RunLoading(*app);
        GameController& c = *static_cast<GameController*>(app->GetController());
        // One red item of each slot, enhanced, starred and enchanted; the top book; a title.
        int nextId = 900000;
        for (const auto& [slot, mainP] : G::T->mainPInfos) {
            int itemId = 0;
            for (const auto& [id, info] : G::ItemInfos)
                if (info.type == slot && (itemId == 0 || info.color == "r")) itemId = id;
            if (itemId == 0) continue;
            auto it = std::make_shared<Item>();
            it->mId = ++nextId;
            it->mItemId = itemId;
            it->mEnhance = 12;
            it->mQuality = "b";
            if (slot != "t") {
                it->mStar1 = it->mStar2 = it->mStar3 = G::T->starPInfos.begin()->first;
                it->mEnchantType = slot;
                it->mEnchantLevel = 5;
            }
            G::Items[it->mId] = it;
            G::P->S.SetInt(mainP.equipField, it->mId);
        }
        G::P->S.mTitle = G::T->titleInfos.begin()->first;
        G::P->S.mVipLevel = 5;
        for (auto _ : state) {
            c.UpdateProperty(TARGET::Player);
            benchmark::DoNotOptimize(G::P->mLife);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_UpdatePropertyEverySlotWorn)->Unit(benchmark::kMicrosecond);

}  // namespace
