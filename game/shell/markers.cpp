// Red-dot markers and unlock levels.
#include "game/shell/game_controller.h"

void GameControllerCore::ShowNew(int, bool) {}
void GameControllerCore::CheckNew(int) {}
void GameControllerCore::CheckLimit() {}
bool GameControllerCore::CheckLimitOpen(int) { return true; }
