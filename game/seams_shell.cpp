// Stand-ins, for the loading sequence, for wiring routines and checks of panels and services
// that are not built yet. Each does nothing (never saves, never grants); the change that builds
// the real routine deletes its seam here.
#include "game/shell/game_controller.h"

// ---- shell ----
// Filled in by the shop.
void GameControllerCore::OnStartShopPanel() {}
// Filled in by the collection and level gifts.
void GameControllerCore::OnStartManualPanel() {}
void GameControllerCore::OnStartLevelGiftPanel() {}
