// The two backdrops close their groups of pop panels; the scene data binds them by name.
#include <gtest/gtest.h>

#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

TEST(PanelsBackdrops, HelpShowsOverTheBackdropThatClosesIt) {
    Game game;
    game.StartAndLoad();
    GameController& c = game.Controller();
    // The help button shows the help text of the current panel behind the backdrop, which
    // closes it again.
    c.OpenOnePanel(c.adventurePanel);
    ASSERT_EQ(game.Press("MenuPanel/HelpButton"), "");
    EXPECT_TRUE(game.Shown("MessagePanel"));
    EXPECT_TRUE(game.Shown("BgButton"));
    ASSERT_EQ(game.Press("BgButton"), "");
    EXPECT_FALSE(game.Active("MessagePanel"));
    EXPECT_FALSE(game.Active("BgButton"));
    c.popHideButton->SetActive(true);
    c.tDetailPanel->SetActive(true);
    ASSERT_EQ(game.Press("PopHideButton"), "");
    EXPECT_FALSE(game.Active("TDetailPanel"));
    EXPECT_FALSE(game.Active("PopHideButton"));
}
