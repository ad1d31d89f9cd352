// A fighter's totals, rebuilt from scratch from everything that feeds them.
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"

std::shared_ptr<Item> GameControllerCore::GetEquipItem(const std::string& equipType) {
    (void)equipType;
    return nullptr;
}

void GameControllerCore::UpdateProperty(const std::string& targetName) { (void)targetName; }
