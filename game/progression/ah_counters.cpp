// The counter half of the achievements: one more event of a kind.
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"

void GameControllerCore::AddOneAndCheckAh(int type) {
    const std::string& field = G::T->ahTypeInfos.at(type).field;
    const int counter = G::P->S.GetInt(field);
    // Counters stop at two thousand million.
    const int next = counter >= 1999999999 ? 2000000000 : counter + 1;
    G::P->S.SetInt(field, next);
    CheckAh(type);
}
