// Stand-ins for the later panels and actions that the item popups and the role panel open.
// Each does nothing (never saves, never grants); the change that builds the real one deletes it.
#include "game/shell/game_controller.h"

// ---- items ----
// Filled in by the books: the worn book's detail popup.
void GameControllerCore::OnClickBookItemButton(int, bool) {}
// Filled in by reborn.
void GameControllerCore::OnClickRebornButton() {}
