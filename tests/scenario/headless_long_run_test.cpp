// A long unattended run as the headless driver plays it: nothing piles up for a page that is
// not there.
#include <gtest/gtest.h>

#include <string>

#include "game/data/g.h"
#include "game/model/character.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

TEST(HeadlessLongRun, AnHourOfFightingLeavesNoChangesQueued) {
    Game game({.drainChanges = true});
    game.StartAndLoad();
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Press("MainPanel/AdventureButton"), "");
    const std::string enemy = "AdventurePanel/AdventureScrollView/Viewport/Content/1/0";
    const eng::Scene& scene = game.App().GetScene();
    size_t most = 0;
    for (int minute = 0; minute < 60; ++minute) {
        // A series that ended is started again, as a player who keeps fighting does.
        if (!game.Active("FightPanel") || game.Shown("FightPanel/ExitButton")) {
            if (game.Active("FightPanel")) {
                ASSERT_EQ(game.Press("FightPanel/ExitButton"), "");
            }
            ASSERT_EQ(game.Press(enemy), "");
        }
        game.Advance(60);
        most = std::max(most, scene.PendingChanges());
    }
    EXPECT_GT(G::P->S.mKillEnemy, 60);  // the hour was spent fighting
    EXPECT_EQ(most, 0u);
}
