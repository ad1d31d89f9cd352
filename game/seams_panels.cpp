// Stand-ins for routines of panels the main panel opens that are not built yet. Each does
// nothing (never saves, never grants); the change that builds the real routine deletes it.
#include "game/shell/game_controller.h"

// ---- panels ----
// Filled in by the expeditions: the entry tickets shown on the expedition panel.
void GameControllerCore::UpdateExpeditionPanelTickCount() {}
// Filled in by the mounts: the mount panel's offers.
void GameControllerCore::UpdateMountPanel() {}
