// The settings area and the reward video as a player meets them: switches that are saved at
// once, a language change that reloads the game in the other language, the one-time nickname
// and rating reward, and the video's cap and cool-down.
#include <gtest/gtest.h>

#include <memory>

#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/custom_audio.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

namespace {

// Where the message panel keeps its text. The tests read it after a press to see which message
// that press brought up.
constexpr const char* kMessage = "MessagePanel/ScrollView/Viewport/Text";

// An advertising service that always has a video and pays at once.
class ReadyVideos : public AdManager::Service {
public:
    void Fetch() override { ++fetches; }
    bool Ready() override { return true; }
    // The reward callback runs inside Show, so a press that starts a video has already paid when
    // the press returns, and the tests can check the gold on the next line.
    void Show(std::function<void()> rewarded) override {
        ++shown;
        rewarded();
    }
    void Dispose() override {}
    // The two counters let a test tell a video that was played from a press that only showed a
    // message, and see whether another video was asked for afterwards.
    int fetches = 0, shown = 0;
};

// A first game ends on the language panel; the town tab leads back to the main panel.
void OpenSettings(gametest::Game& game) {
    // Press returns an empty string when the press went through. A failed ASSERT here leaves only
    // this helper, not the test that called it, so the calling test would carry on with the wrong
    // panel open.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Press("MainPanel/MoreButton"), "");
    ASSERT_TRUE(game.Active("SettingPanel"));
}

}  // namespace

TEST(Settings, SwitchesAreSavedAtOnceAndComeBackOnTheNextStart) {
    gametest::Game game;
    game.StartAndLoad();
    OpenSettings(game);
    for (const char* t : {"MusicToggle", "EffectToggle", "BattleEffectToggle"})
        EXPECT_TRUE(game.App().GetScene().Root()->Get<eng::Toggle>(std::string("SettingPanel/") + t)->IsOn()) << t;
    EXPECT_EQ(game.Text("SettingPanel/EmailText"), "Email: " + G::email);

    ASSERT_EQ(game.Toggle("SettingPanel/MusicToggle", false), "");
    EXPECT_EQ(G::music, 0);
    EXPECT_FALSE(G::A->mMusic()->IsPlaying());
    EXPECT_EQ(G::D->LoadInt("music"), 0);
    ASSERT_EQ(game.Toggle("SettingPanel/MusicToggle", true), "");
    EXPECT_TRUE(G::A->mMusic()->IsPlaying());
    EXPECT_EQ(G::A->mMusic()->Clip(), "Musics/bg");

    // Effects off: an effect that plays goes on, later ones are silent.
    G::A->PlayEffect("click", true);
    ASSERT_EQ(game.Toggle("SettingPanel/EffectToggle", false), "");
    EXPECT_TRUE(G::A->mEffect()->IsPlaying());
    G::A->StopEffect();
    G::A->PlayEffect("click", true);
    EXPECT_FALSE(G::A->mEffect()->IsPlaying());

    // Battle animations off: both fighters shown, their animators still.
    game.Find("FightPanel/Enemy")->SetActive(false);
    ASSERT_EQ(game.Toggle("SettingPanel/BattleEffectToggle", false), "");
    EXPECT_TRUE(game.Active("FightPanel/Enemy"));
    for (const char* path : {"FightPanel/Player/HeroImage", "FightPanel/Enemy/ColorImage"})
        EXPECT_FALSE(game.Find(path)->Get<eng::Image>()->AnimatorEnabled()) << path;
    ASSERT_EQ(game.Toggle("SettingPanel/InterstitialToggle", true), "");
    ASSERT_EQ(game.Toggle("SettingPanel/MusicToggle", false), "");

    game.Restart();
    EXPECT_EQ(G::music, 0);
    EXPECT_EQ(G::effect, 0);
    EXPECT_EQ(G::battleEffect, 0);
    EXPECT_EQ(G::interstitial, 1);
    auto* root = game.App().GetScene().Root();
    EXPECT_FALSE(root->Get<eng::Toggle>("SettingPanel/MusicToggle")->IsOn());
    EXPECT_TRUE(root->Get<eng::Toggle>("SettingPanel/InterstitialToggle")->IsOn());
    // Battle animations stay off: the fighters are shown from the start, their animators still.
    for (const char* path : {"FightPanel/Player", "FightPanel/Enemy"}) EXPECT_TRUE(game.Active(path)) << path;
    EXPECT_FALSE(game.Find("FightPanel/Player/HeroImage")->Get<eng::Image>()->AnimatorEnabled());
}

TEST(Settings, ChoosingAnotherLanguageReloadsTheGameInIt) {
    // The other tests compare against text keys such as "bunengweikong". This one needs the real
    // translations, since a key would read the same in both languages.
    gametest::Game game({.keysAsTexts = false});
    game.StartAndLoad();
    OpenSettings(game);
    const std::string englishTitle = game.Text("SettingPanel/LanguageButton/Text");
    ASSERT_EQ(game.Press("SettingPanel/LanguageButton"), "");
    EXPECT_EQ(game.Text("LanguagePanel/ScrollView/Viewport/Content/en/Label"), "English");
    EXPECT_EQ(game.Text("LanguagePanel/ScrollView/Viewport/Content/zh/Label"), "简体中文");

    // The language in use is already on: pressing it changes nothing.
    ASSERT_EQ(game.Toggle("LanguagePanel/ScrollView/Viewport/Content/en", true), "");
    EXPECT_FALSE(game.Active("MessagePanel"));

    ASSERT_EQ(game.Toggle("LanguagePanel/ScrollView/Viewport/Content/zh", true), "");
    EXPECT_EQ(G::language, "zh");
    // The toggle changes G::language at once, but the texts on screen follow only when the reload
    // has run to its end, so Load comes before they are read.
    ASSERT_TRUE(game.Load());
    EXPECT_EQ(G::D->LoadString("language"), "zh");
    EXPECT_EQ(G::L->Current().code, "zh");
    EXPECT_EQ(game.Text("MenuPanel/Buttons/MainButton/Text"), "主城");
    ASSERT_EQ(game.Press("MainPanel/MoreButton"), "");
    EXPECT_NE(game.Text("SettingPanel/LanguageButton/Text"), englishTitle);
    EXPECT_EQ(game.Text("SettingPanel/LanguageButton/Text"), "语言");
}

TEST(Settings, TheNicknameIsSetOnce) {
    gametest::Game game;
    game.StartAndLoad();
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Press("MenuPanel/Property/NameButton"), "");
    ASSERT_EQ(game.Press("NicknamePanel/Button"), "");
    // An empty field is refused with a message, and the done flag stays 0, so the player can still
    // choose a name.
    EXPECT_EQ(game.Text(kMessage), "bunengweikong");
    EXPECT_EQ(G::P->S.mIsNicknameDone, 0);

    // A single space is enough: only the empty name is refused, and the name is stored as typed,
    // without trimming.
    ASSERT_EQ(game.Type("NicknamePanel/InputField", " "), "");
    ASSERT_EQ(game.Press("NicknamePanel/Button"), "");
    EXPECT_EQ(G::P->S.mName, " ");
    EXPECT_EQ(G::P->S.mIsNicknameDone, 1);
    EXPECT_TRUE(game.Active("MainPanel"));
    EXPECT_FALSE(game.Active("MenuPanel/Property/NameButton"));

    // The button that leads to this panel is gone by now, so the panel is opened by hand. This
    // shows that confirming keeps the first name even when the panel can be reached.
    game.Find("NicknamePanel")->SetActive(true);
    ASSERT_EQ(game.Type("NicknamePanel/InputField", "Second"), "");
    ASSERT_EQ(game.Press("NicknamePanel/Button"), "");
    EXPECT_EQ(G::P->S.mName, " ");
}

TEST(Settings, TheRatingRewardIsPaidOnceAndKeptAtOnce) {
    gametest::Game game;
    game.StartAndLoad();
    auto& c = game.Controller();
    c.ShowRating();
    ASSERT_TRUE(game.Active("RatingPanel"));
    ASSERT_EQ(game.Press("RatingPanel/CancelButton"), "");
    EXPECT_FALSE(game.Active("RatingPanel"));
    c.ShowRating();  // the next level-up asks again
    ASSERT_TRUE(game.Active("RatingPanel"));

    // The gold is read after the cancelled round, so the 100 counted below can only come from
    // confirming.
    const int gold = G::P->S.mGold;
    ASSERT_EQ(game.Press("RatingPanel/ConfirmButton"), "");
    EXPECT_EQ(G::P->S.mGold, gold + 100);
    EXPECT_EQ(game.Text(kMessage), GameControllerCore::Green("zhuanshix100"));
    c.ShowRating();
    EXPECT_FALSE(game.Active("RatingPanel"));

    // Kept without a visit to the town.
    game.Restart();
    EXPECT_EQ(G::P->S.mGold, gold + 100);
    EXPECT_EQ(G::rating, 1);
}

TEST(Adverts, WithoutAServiceTheVideoIsNeverReady) {
    gametest::Game game;
    game.StartAndLoad();
    OpenSettings(game);
    const int gold = G::P->S.mGold;
    ASSERT_EQ(game.Press("SettingPanel/VideoButton"), "");
    EXPECT_EQ(game.Text(kMessage), "zanshimeiyoushipin");
    EXPECT_EQ(G::P->S.mGold, gold);
}

TEST(Adverts, AReadyVideoPaysOneDiamondThenWaitsOutItsCooldown) {
    gametest::Game game;
    game.StartAndLoad();
    auto videos = std::make_shared<ReadyVideos>();
    game.Controller().am.SetService(videos);
    game.Controller().ADStart();
    // Two below the cap of 5000: the first video brings the count to 4999, the second to 5000, and
    // a third must be refused.
    G::P->S.mGoldAd = 4998;
    OpenSettings(game);
    const int gold = G::P->S.mGold;
    // The cooldown counts whole seconds of the rounded clock: start just after a whole second, so
    // the presses below, a frame apart, never straddle a rounding boundary.
    while (game.App().NowMicros() % 1000000 >= 100000) game.Frame();

    ASSERT_EQ(game.Press("SettingPanel/VideoButton"), "");
    EXPECT_EQ(videos->shown, 1);
    EXPECT_EQ(G::P->S.mGold, gold + 1);
    EXPECT_EQ(G::P->S.mGoldAd, 4999);
    EXPECT_EQ(game.Text(kMessage),
              "shipin zhuanshix1\njidequzhuyebaocun\n(点击一下主城按钮就会保存)");
    // The preference holds a float, so the value in memory goes through the same cast before the
    // comparison; without it the two could differ by rounding alone.
    EXPECT_EQ(game.App().GetPrefs().GetFloat("lastShowVideoTimestamp"),
              static_cast<float>(G::lastShowVideoTimestamp));

    ASSERT_EQ(game.Press("SettingPanel/VideoButton"), "");
    EXPECT_EQ(game.Text(kMessage), "300 秒后才能观看下一个视频");
    game.Advance(300);
    ASSERT_EQ(game.Press("SettingPanel/VideoButton"), "");
    // The wait is over only once more than 300 seconds have passed. At 300 the message still
    // counts down, now from 0, and no second video starts; one more second lets it through.
    // Searching with rfind from position 0 tests the start of the text.
    EXPECT_EQ(game.Text(kMessage).rfind("0 秒后", 0), 0u) << game.Text(kMessage);
    EXPECT_EQ(videos->shown, 1);
    game.Advance(1);
    const int fetches = videos->fetches;
    ASSERT_EQ(game.Press("SettingPanel/VideoButton"), "");
    EXPECT_EQ(videos->shown, 2);
    EXPECT_EQ(G::P->S.mGoldAd, 5000);
    EXPECT_EQ(videos->fetches, fetches);  // at the cap nothing more is fetched

    // With 302 seconds gone the cooldown can't be what stops this press, so the unchanged count of
    // shown videos is due to the cap.
    game.Advance(302);
    ASSERT_EQ(game.Press("SettingPanel/VideoButton"), "");
    EXPECT_EQ(videos->shown, 2);

    // A finished video of another type pays nothing.
    game.Controller().am.ShowRewardAd("other");
    EXPECT_EQ(G::P->S.mGoldAd, 5000);
}

TEST(Adverts, TheVideoMarkersFollowReadinessUpToVip14) {
    gametest::Game game;
    game.StartAndLoad();
    auto& c = game.Controller();
    c.am.SetService(std::make_shared<ReadyVideos>());
    G::ifCanShowVideoStatus = true;
    G::P->S.mVipLevel = 14;
    c.ADCheckIsRewardVideoReady();
    EXPECT_TRUE(game.Active("SettingPanel/VideoButton/MarkRed"));
    // With no service nothing is ready, yet at VIP 15 the marker stays lit, because the check
    // leaves it alone above level 14. Back at 14 the same check runs in full and puts it out.
    c.am.SetService(nullptr);
    G::P->S.mVipLevel = 15;
    c.ADCheckIsRewardVideoReady();
    EXPECT_TRUE(game.Active("SettingPanel/VideoButton/MarkRed"));
    G::P->S.mVipLevel = 14;
    c.ADCheckIsRewardVideoReady();
    EXPECT_FALSE(game.Active("SettingPanel/VideoButton/MarkRed"));
}
