// The end of a series: stage rewards, repeats, the victory line, defeat, the panel's buttons.
#include "game/shell/game_controller.h"

void GameControllerCore::FightWinAll() {}
void GameControllerCore::FightLost() {}
void GameControllerCore::OnStartFightPanel() {}
void GameControllerCore::OnClickFightExitButton() {}
void GameControllerCore::OnClickFightCancelButton() {}
