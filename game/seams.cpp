// Stand-ins for routines of features that are not built yet. Each gives the refused result,
// never saves and never grants; the change that builds the real routine deletes its seam.
#include "game/shell/game_controller.h"

// ---- rewards ----
// The collection's first-owned marks.
void GameControllerCore::CheckIsNewManualItem(int) {}
// The hidden merchant's stock.
bool GameControllerCore::UpdateHideShopPanel() { return false; }
<<<<<<< HEAD
// The unattended-play question.
void GameControllerCore::ShowAntiRobotPanel() {}
// Tower, dungeon and expedition stages: panels and stage entries (refused).
bool GameControllerCore::OnClickEnterExpeditionButton(int) { return false; }
bool GameControllerCore::OnClickEnterExpeditionBossButton(int) { return false; }
void GameControllerCore::UpdateExpeditionPanel() {}
=======
// Adverts.
void GameControllerCore::ADShowInterstitial() {}
<<<<<<< HEAD
>>>>>>> main
// Server requests.
void GameControllerCore::HttpPost(int, const nlohmann::json&) {}
=======
>>>>>>> main
// Refreshes of panels not built yet.
void GameControllerCore::UpdateRechargeGiftPanel() {}
void GameControllerCore::UpdateSmithyPanel(bool) {}
void GameControllerCore::UpdateLevelGiftPanel() {}
