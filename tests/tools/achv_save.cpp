// Prepares a data folder for the browser's achievement test: a loaded first game in the given
// language whose player is level 20 and one kill short of 500.
//
//   th_achv_save DATA_DIR LANGUAGE
//
// It plays no rule of its own: the counters are set on the player and written by the store's
// SaveTables, as a long game would leave them.
#include <iostream>

#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "tests/support/game_fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: th_achv_save DATA_DIR LANGUAGE\n";
        return 2;
    }
    gametest::Game game({.deviceLanguage = argv[2], .keysAsTexts = false, .seed = 7, .strict = false,
                         .dataDir = argv[1]});
    game.Start();
    if (!game.Load()) {
        std::cerr << "th_achv_save: loading did not end\n";
        return 1;
    }
    G::P->S.mLevel = 20;
    G::P->S.mExp = 0;
    G::P->S.mKillEnemy = 499;
    G::D->SaveTables();
    game.Frame();
    game.App().Shutdown();
    std::cout << "veteran ready\n";
    return 0;
}
