// Stand-ins for the later panels and actions that the item popups and the role panel open.
// Each does nothing (never saves, never grants); the change that builds the real one deletes it.
#include "game/shell/game_controller.h"

// ---- items ----
// Filled in by quality re-roll, enchant, stars and treasure enhance: their panels' refreshes
// (the popups have already opened the panel) and the star panel's button.
void GameControllerCore::UpdateQualityPanel() {}
void GameControllerCore::UpdateEnchantPanel() {}
void GameControllerCore::UpdateStarPanel() {}
void GameControllerCore::OnClickStarButton() {}
void GameControllerCore::UpdateTreasureEnhancePanel() {}
// Filled in by using items: chests, gold bags and the VIP potion.
void GameControllerCore::OpenChest(int) {}
void GameControllerCore::OpenGoldBag(int) {}
void GameControllerCore::UseVipExpPotion() {}
