// Stand-ins for routines of features that are not built yet. Each gives the refused result,
// never saves and never grants; the change that builds the real routine deletes its seam.
#include "game/shell/game_controller.h"

// The collection's first-owned marks.
void GameControllerCore::CheckIsNewManualItem(int) {}
// The hidden merchant's stock.
bool GameControllerCore::UpdateHideShopPanel() { return false; }
// Refreshes of panels not built yet.
void GameControllerCore::UpdateRechargeGiftPanel() {}
void GameControllerCore::UpdateLevelGiftPanel() {}
