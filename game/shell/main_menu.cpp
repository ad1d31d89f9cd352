// The main panel and the menu bar.
#include "game/shell/game_controller.h"

void GameControllerCore::OnStartMainPanel() {}
void GameControllerCore::OnStartMenuPanel() {}
void GameControllerCore::UpdateMenuPanel() {}
void GameControllerCore::CheckClickRecord(int) {}
