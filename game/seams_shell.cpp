// Stand-ins, for the loading sequence, for wiring routines and checks of panels and services
// that are not built yet. Each does nothing (never saves, never grants); the change that builds
// the real routine deletes its seam here.
#include "game/shell/game_controller.h"

// Filled in by the forge panels (quality re-roll, enchant, stars).
void GameControllerCore::OnStartQualityPanel() {}
void GameControllerCore::OnStartEnchantPanel() {}
void GameControllerCore::OnStartStarPanel() {}
// Filled in by the smithy and the shop.
void GameControllerCore::OnStartSmithyPanel() {}
void GameControllerCore::OnStartShopPanel() {}
// Filled in by treasure enhance.
void GameControllerCore::OnStartTreasureEnhancePanel() {}
// Filled in by the collection and level gifts.
void GameControllerCore::OnStartManualPanel() {}
void GameControllerCore::OnStartLevelGiftPanel() {}
