// The panel switcher and the two backdrops.
#include "game/shell/game_controller.h"

void GameControllerCore::OpenOnePanel(eng::Node*) {}
void GameControllerCore::OnClickBgButton() {}
void GameControllerCore::OnClickPopHideButton() {}
void GameControllerCore::RegisterPanelMethods() {}
