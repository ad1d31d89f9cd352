// Start-up and loading as a player meets them: first install, later starts, the message of a
// fatal stop, the loading bar on the clock; then the frame timers, the back key and quitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "engine/atomic_file.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;
using gametest::GameOptions;

namespace {

eng::AudioPlayer* Music(Game& game) { return game.App().GetScene().Root()->Get<eng::AudioPlayer>("Music"); }

// Every value the bar takes, in order, with the game time at which it first shows.
struct BarTrace {
    std::vector<int> values;
    std::vector<double> times;
};
BarTrace TraceLoading(Game& game, float maxSeconds) {
    BarTrace t;
    t.values.push_back(G::loadProgress);
    t.times.push_back(game.App().Time());
    double end = game.App().Time() + maxSeconds;
    while (game.App().Running() && game.App().Time() < end && G::loadProgress < 100) {
        game.Frame();
        if (G::loadProgress != t.values.back()) {
            t.values.push_back(G::loadProgress);
            t.times.push_back(game.App().Time());
        }
    }
    game.Frame();
    return t;
}

}  // namespace

TEST(ShellLoading, FirstInstallInTheDeviceLanguageEndsOnTheLanguagePanel) {
    Game game({.deviceLanguage = "zh"});
    game.Start();
    ASSERT_TRUE(game.App().Running()) << game.App().StopMessage();

    // Start-up: logs, language, the fresh state, the loading panel and the music.
    EXPECT_TRUE(game.Log().Contains("Start"));
    EXPECT_TRUE(game.Log().Contains("systemLanguage="));
    EXPECT_EQ(G::language, "zh");
    EXPECT_EQ(G::D->LoadString("language"), "zh");
    EXPECT_EQ(game.App().GetLocalizer().Current().code, "zh");
    ASSERT_EQ(G::Heros.size(), 499u);
    EXPECT_EQ(G::Heros.at(1)->isDone, 1);
    EXPECT_EQ(G::Heros.at(1)->property, "cr");
    EXPECT_EQ(G::Heros.at(2)->isDone, 0);
    ASSERT_EQ(G::Books.size(), 100u);
    EXPECT_EQ(G::Books[0], 0);
    EXPECT_EQ(G::Books[1], 0);
    EXPECT_EQ(G::Books[2], -1);
    EXPECT_TRUE(game.Active("LoadingPanel"));
    EXPECT_EQ(game.Text("LoadingPanel/Image/EmailText"), "Email: " + G::email);
    ASSERT_NE(Music(game), nullptr);
    EXPECT_EQ(Music(game)->Clip(), "Musics/bg");
    EXPECT_TRUE(Music(game)->IsPlaying());
    EXPECT_EQ(G::loadProgress, 1);  // the first loading step ran inside start-up
    EXPECT_EQ(G::D->LoadInt("firstGame"), 1);

    // The bar on the virtual clock: every value in order, 33 waits of 0.1 s and one of 0.5 s.
    BarTrace bar = TraceLoading(game, 10);
    const std::vector<int> expected{1,  5,  10, 13, 15, 18, 20, 25, 30, 33, 36, 40, 43, 46, 50, 53, 56, 60,
                                    63, 66, 70, 73, 76, 80, 83, 86, 90, 93, 94, 95, 96, 97, 98, 99, 100};
    EXPECT_EQ(bar.values, expected);
    EXPECT_NEAR(bar.times.back(), 3.8, 0.15);

    // Every data table was read.
    EXPECT_FALSE(G::ItemInfos.empty());
    EXPECT_FALSE(G::SmithyInfos.empty());
    EXPECT_FALSE(G::ShopInfos.empty());
    EXPECT_FALSE(G::AdventureInfos.empty());
    EXPECT_FALSE(G::DungeonInfos.empty());
    EXPECT_FALSE(G::TowerInfos.empty());
    EXPECT_FALSE(G::ExpeditionInfos.empty());
    EXPECT_FALSE(G::HeroInfos.empty());
    EXPECT_FALSE(G::SkillInfos.empty());

    // The first game stored its identifier and saved; the next start is not a first game.
    EXPECT_TRUE(game.Log().Contains("Set uid sucess"));
    EXPECT_EQ(G::P->S.mUID.size(), 10u);
    EXPECT_EQ(G::D->LoadInt("firstGame"), 0);
    EXPECT_FALSE(game.Find("LoadingPanel"));
    EXPECT_TRUE(game.Active("MenuPanel"));
    EXPECT_TRUE(game.Active("LanguagePanel"));
    EXPECT_FALSE(game.Active("MainPanel"));
    EXPECT_TRUE(G::ifAfterLoading);

    // A second start keeps the stored language and its identifier, and ends on the main panel.
    std::string uid = G::P->S.mUID;
    game.Options().deviceLanguage = "en";
    game.Restart();
    EXPECT_EQ(G::language, "zh");
    EXPECT_EQ(G::P->S.mUID, uid);
    EXPECT_TRUE(game.Active("MainPanel"));
    EXPECT_FALSE(game.Active("LanguagePanel"));
}

TEST(ShellLoading, UnsupportedDeviceLanguageFallsBackToEnglish) {
    Game game({.deviceLanguage = "xx"});
    game.Start();
    EXPECT_TRUE(game.Log().Contains("The device language is not available in the current application. Loading default."));
    EXPECT_EQ(G::language, "en");
    EXPECT_EQ(G::D->LoadString("language"), "en");
}

TEST(ShellLoading, StoredMusicOffStartsNoMusic) {
    Game game;
    game.StartAndLoad();
    G::D->Save("music", 0);
    game.Restart(false);
    EXPECT_EQ(G::music, 0);
    EXPECT_FALSE(Music(game)->IsPlaying());
}

TEST(ShellLoading, MessageOfTheLastFatalStopShowsOnceWhenTheBarIsFull) {
    Game game;
    game.StartAndLoad();
    // A fatal stop during play records its message and ends the run.
    game.App().Guard([] { G::Freeze("db have been change outside game!"); });
    ASSERT_TRUE(game.App().Stopped());
    game.Restart(false);
    // The notice's answer comes first (no server here): its message shows until the bar is full.
    game.Settle();
    const std::string message = "MessagePanel/ScrollView/Viewport/Text";
    ASSERT_EQ(game.Text(message), "Network Error");

    // The bar climbs one step every 0.1 s; the drawn bar stops at 99 %.
    game.Advance(5.0f);
    EXPECT_GT(G::loadProgress, 40);
    EXPECT_LT(G::loadProgress, 60);
    EXPECT_EQ(game.Text(message), "Network Error");
    game.Advance(5.2f);
    EXPECT_EQ(G::loadProgress, 100);
    EXPECT_EQ(game.Text("LoadingPanel/ProgressText"), "99%");
    ASSERT_TRUE(game.Active("MessagePanel"));
    EXPECT_EQ(game.Text(message),
              "ShangCiTuiChuCuoWu" + G::email + ")：\n\n" + GameControllerCore::Red("db have been change outside game!"));
    EXPECT_EQ(G::D->LoadString("error"), "");
    // Nothing else loaded: the loading panel stays and no table was read.
    EXPECT_TRUE(game.Active("LoadingPanel"));
    EXPECT_TRUE(G::ItemInfos.empty());

    // The next start loads normally.
    game.Restart();
    EXPECT_TRUE(game.Active("MainPanel"));
}

TEST(ShellLoading, VideoMarkersNeedALevelAboveTen) {
    for (auto [level, flag] : {std::pair{10, false}, std::pair{11, true}}) {
        SCOPED_TRACE(level);
        Game game;
        game.StartAndLoad();
        G::P->S.mLevel = level;
        G::D->SaveTables();
        G::ifCanShowVideoStatus = false;
        game.Restart();
        EXPECT_EQ(G::ifCanShowVideoStatus, flag);
    }
}

TEST(ShellLoading, UnreadableDataTablesStopLoadingWithAClearMessage) {
    // A copy of the staged assets with one damaged table.
    Game probe;
    auto assets = probe.DataDir() / "assets";
    std::filesystem::copy(TH_BIN_DIR "/assets", assets, std::filesystem::copy_options::recursive);
    std::ofstream(assets / "resources" / "item.bytes", std::ios::trunc) << "not a table";
    probe.Options().assetsDir = assets;
    probe.Start();
    probe.Advance(2.0f);
    EXPECT_TRUE(probe.App().Running());
    EXPECT_TRUE(probe.Log().Contains("Loading stopped, the data tables cannot be read"));
    EXPECT_EQ(G::loadProgress, 1);
    EXPECT_TRUE(probe.Active("LoadingPanel"));
    EXPECT_TRUE(probe.Active("MessagePanel"));
    EXPECT_EQ(probe.Text("MessagePanel/ScrollView/Viewport/Text"), "loading.dataError");
}

TEST(ShellFrame, RewardVideoCheckNeedsMoreThanSixtySeconds) {
    Game game;
    game.StartAndLoad();
    GameController& c = game.Controller();
    struct Case {
        float before, dt, after;
    };
    for (Case k : {Case{59.99f, 0.03f, 0.0f}, Case{60.0f, 0.0f, 60.0f}, Case{59.97f, 0.03f, 59.97f + 0.03f}}) {
        SCOPED_TRACE(k.before);
        c.videoCount = k.before;
        game.Frame(k.dt);
        EXPECT_EQ(c.videoCount, k.after);
    }
}

TEST(ShellFrame, BackKeyShowsTheQuitPanelWhoseButtonsCancelOrQuitWithoutSaving) {
    Game game;
    game.StartAndLoad();
    EXPECT_EQ(game.Back(), "");
    EXPECT_EQ(game.Back(), "");
    EXPECT_TRUE(game.Active("QuitPanel"));
    EXPECT_TRUE(game.Active("LanguagePanel"));  // what was open (a first game ends here) stays open
    EXPECT_TRUE(game.Log().Contains("Back key click"));
    EXPECT_EQ(game.Press("QuitPanel/CancelButton"), "");
    EXPECT_FALSE(game.Active("QuitPanel"));

    auto before = eng::ReadWholeFile(G::D->MainPath());
    G::P->S.mMoney += 1000;
    game.Back();
    EXPECT_EQ(game.Press("QuitPanel/ConfirmButton"), "");
    EXPECT_FALSE(game.App().Running());
    EXPECT_EQ(eng::ReadWholeFile(G::D->MainPath()), before);
}

TEST(ShellFrame, ReturningFromTheBackgroundIsLogged) {
    Game game;
    game.StartAndLoad();
    game.App().FrameWithInput({{"kind", "pause"}, {"paused", true}});
    EXPECT_FALSE(game.Log().Contains("从后台返回前台"));
    game.App().FrameWithInput({{"kind", "pause"}, {"paused", false}});
    EXPECT_TRUE(game.Log().Contains("从后台返回前台"));
}
