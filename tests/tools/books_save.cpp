// Prepares a data folder for the books browser test: a loaded first game at level 70 wearing the
// training treasure and the reborn set, with ten of every training material, the materials of a
// book's first enhance and the coins for both.
//
//   th_books_save DATA_DIR LANGUAGE
//
// It plays no rule of its own: items come through CreateItem and PacketAddItem, the save
// through SaveTables.
#include <iostream>
#include <string>

#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: th_books_save DATA_DIR LANGUAGE\n";
        return 2;
    }
    gametest::Game game({.deviceLanguage = argv[2], .keysAsTexts = false, .seed = 5, .strict = false,
                         .dataDir = argv[1]});
    game.Start();
    if (!game.Load()) {
        std::cerr << "th_books_save: loading did not end\n";
        return 1;
    }
    GameController& c = game.Controller();
    auto treasure = c.CreateItem(ITEMID::ShenSouMiJi, 1, 0, "n");
    c.PacketAddItem(treasure);
    G::P->S.mTreasure = treasure->mId;
    // The reborn set: mount, seal, helmet, armour and weapon.
    for (int id : {ITEMID::MountZhuQue, 407, 408, 409, 448}) {
        auto item = c.CreateItem(id, 1, 0, "n");
        c.PacketAddItem(item);
        const std::string& slot = G::ItemInfos.at(id).type;
        G::P->S.SetInt(G::T->mainPInfos.at(slot).equipField, item->mId);
    }
    for (int id : c.roleStuffItemIds) c.PacketAddItem(c.CreateItem(id, 10, 0, "n"));
    for (int id : c.bookStuffItemIds) {
        const int price = GameControllerCore::GetBookEnhanceStuff(id, 1);
        if (price > 0) c.PacketAddItem(c.CreateItem(id, price, 0, "n"));
    }
    G::P->S.mLevel = 70;
    G::P->S.mMoney = 100000 + 90000;
    G::D->SaveTables();
    game.Frame();
    game.App().Shutdown();
    std::cout << "books save ready\n";
    return 0;
}
