// Prepares a data folder for the browser's look test: a loaded first game in the given language
// whose bag holds equipment of every colour and a few props, and five-digit coins. With ROWS, more
// equipment follows until the bag holds that many records (the page benchmark's full bag).
//
//   th_look_save DATA_DIR LANGUAGE [ROWS]
//
// It plays no rule of its own: items come through the bag's own CreateItem and PacketAddItem, and
// the save through the store's SaveTables, as a won fight would leave them.
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

int main(int argc, char** argv) {
    const std::size_t rows = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
    if (argc != 3 && !(argc == 4 && rows > 0)) {
        std::cerr << "usage: th_look_save DATA_DIR LANGUAGE [ROWS]\n";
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
    auto next = G::ItemInfos.begin();
    for (std::size_t tries = 0; G::Items.size() < rows && tries < 4 * rows; ++tries, ++next) {
        if (next == G::ItemInfos.end()) next = G::ItemInfos.begin();
        if (next->second.type != "p") game.Controller().PacketAddItem(game.Controller().CreateItem(next->first, 1, 0, "n"));
    }
    for (int prop : {22, 29, 40, 36, 45}) game.Controller().PacketAddItem(game.Controller().CreateItem(prop, 3, 0, "n"));
    G::P->S.mMoney = 98765;
    G::D->SaveTables();
    game.Frame();
    game.App().Shutdown();
    std::cout << "bag ready: " << G::Items.size() << " rows\n";
    return 0;
}
