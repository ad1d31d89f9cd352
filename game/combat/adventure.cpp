// The adventure panel: stages, enemies, fight count, speed and difficulty.
#include "game/shell/game_controller.h"

void GameControllerCore::OnStartAdventurePanel() {}
void GameControllerCore::OnClickEnemyButton(int, const std::string&) {}
void GameControllerCore::UpdateAdventurePanel() {}
void GameControllerCore::OnClickCoverButton(const std::string&) {}
