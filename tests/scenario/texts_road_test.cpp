// Every text the game asks for on the main road exists in each shipped language: start, load,
// the town, the adventure and a few fights, then a restart.
#include <gtest/gtest.h>

#include <string>

#include "engine/localizer.h"
#include "tests/support/game_fixture.h"

namespace {

class TextsRoad : public ::testing::TestWithParam<const char*> {};

TEST_P(TextsRoad, NoTextIsMissingOnTheMainRoad) {
    gametest::Game game({.deviceLanguage = GetParam(), .keysAsTexts = false});
    game.StartAndLoad();
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Press("MainPanel/AdventureButton"), "");
    ASSERT_EQ(game.Press("AdventurePanel/AdventureScrollView/Viewport/Content/1/1"), "");
    game.Advance(60);
    ASSERT_NE(game.Field("mMoney"), "0");  // the fights ran and paid
    game.Press("FightPanel/ExitButton");
    game.Press("MainPanel/DungeonButton");  // locked: its toast
    game.Restart(/*load=*/true);

    const auto& missing = game.App().GetLocalizer().AskedWithoutText();
    std::string list;
    for (const auto& k : missing) list += " " + k;
    EXPECT_TRUE(missing.empty()) << "keys without a text in " << GetParam() << ":" << list;
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsRoad, ::testing::Values("en", "zh"));

TEST(Texts, ShippedLanguagesCarryTheSameKeys) {
    eng::Localizer l;
    l.Load(TH_SOURCE_DIR "/assets/lang");
    std::string list;
    for (const auto& m : l.MissingKeys()) list += "\n" + m;
    EXPECT_TRUE(l.MissingKeys().empty()) << list;
}

}  // namespace
