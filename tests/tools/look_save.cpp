// Prepares a data folder for the browser's look test: a loaded first game in the given language
// whose bag holds equipment of every colour and a few props, and five-digit coins.
//
//   th_look_save DATA_DIR LANGUAGE
//
// It plays no rule of its own: items come through the bag's own CreateItem and PacketAddItem, and
// the save through the store's SaveTables, as a won fight would leave them.
#include <iostream>
#include <set>
#include <string>

#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: th_look_save DATA_DIR LANGUAGE\n";
        return 2;
    }
    gametest::Game game({.deviceLanguage = argv[2], .keysAsTexts = false, .seed = 7, .strict = false,
                         .dataDir = argv[1]});
    game.Start();
    if (!game.Load()) {
        std::cerr << "th_look_save: loading did not end\n";
        return 1;
    }
    // Per colour, the first two pieces of equipment of different kinds; then some props.
    std::set<std::string> taken;
    for (const auto& [id, info] : G::ItemInfos) {
        if (info.type == "p") continue;
        const std::string key = info.color + info.type;
        std::size_t ofColour = 0;
        for (const auto& t : taken) ofColour += t[0] == info.color[0];
        if (taken.count(key) || ofColour >= 2) continue;
        taken.insert(key);
        game.Controller().PacketAddItem(game.Controller().CreateItem(id, 1, 0, "n"));
    }
    for (int prop : {22, 29, 40, 36, 45}) game.Controller().PacketAddItem(game.Controller().CreateItem(prop, 3, 0, "n"));
    G::P->S.mMoney = 98765;
    G::D->SaveTables();
    game.Frame();
    game.App().Shutdown();
    std::cout << "bag ready: " << G::Items.size() << " rows\n";
    return 0;
}
