// Prepares a data folder for the browser's forge test: a loaded first game at level 40 with a
// worn blue sword, a worn red helmet of star level 1 and a worn red treasure, chests, and coins,
// diamonds and materials enough for one round of every forge.
//
//   th_forges_save DATA_DIR LANGUAGE
//
// It plays no rule of its own: items come through CreateItem and PacketAddItem and the save
// through SaveTables, as won fights and purchases would leave them.
#include <iostream>
#include <map>
#include <string>

#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: th_forges_save DATA_DIR LANGUAGE\n";
        return 2;
    }
    gametest::Game game({.deviceLanguage = argv[2], .keysAsTexts = false, .seed = 11, .strict = false,
                         .dataDir = argv[1]});
    game.Start();
    if (!game.Load()) {
        std::cerr << "th_forges_save: loading did not end\n";
        return 1;
    }
    GameController& c = game.Controller();
    CharacterSave& s = G::P->S;
    s.mLevel = 40;
    auto give = [&c](int itemId, int count, int star, const char* quality) {
        auto item = c.CreateItem(itemId, count, star, quality);
        c.PacketAddItem(item);
        return item;
    };
    s.mWeapon = give(279, 1, 0, "g")->mId;
    s.mHelmet = give(400, 1, 1, "b")->mId;
    s.mTreasure = give(151, 1, 0, "n")->mId;
    // Chests; the smithy's blue sword; one quality re-roll; one star; five treasure steps.
    std::map<int, int> stuff{{22, 11}, {29, 40}, {46, 5}, {31, 24}};
    for (int id : c.starStuffItemIds) stuff[id] += c.GetStarStuff(G::ItemInfos.at(400), id);
    for (int t = 1; t <= 5; ++t)
        for (int id : c.treasureStuffItemIds) stuff[id] += c.GetTreasureEnhanceStuff(G::ItemInfos.at(151), id, t);
    for (auto [id, count] : stuff) give(id, count, 0, "n");
    s.mMoney = 48000 + 6000 + 48000 + 3720000;
    s.mGold = 100 + 48;
    G::D->SaveTables();
    game.Frame();
    game.App().Shutdown();
    std::cout << "forges ready: " << G::Items.size() << " rows\n";
    return 0;
}
