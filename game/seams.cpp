// Stand-ins for routines of features that are not built yet. Each gives the refused result,
// never saves and never grants; the change that builds the real routine deletes its seam.
#include "game/shell/game_controller.h"

// ---- rewards ----
// The collection's first-owned marks.
void GameControllerCore::CheckIsNewManualItem(int) {}
// Missions: progress hooks and handing out new ones.
void GameControllerCore::MissionCheckProp(int, int) {}
void GameControllerCore::MissionCheckMount(int) {}
void GameControllerCore::MissionCheck(int, int, int, const std::string&, int) {}
void GameControllerCore::MissionCheckDungeon(int) {}
bool GameControllerCore::CreateMission(int, int, int, const std::string&, int) { return false; }
// Hero loyalty.
void GameControllerCore::GainHeroPoint(const std::string&) {}
// The hidden merchant's stock.
bool GameControllerCore::UpdateHideShopPanel() { return false; }
// Batch decompose.
void GameControllerCore::OnClickBatchDecomposeButton() {}
// Adverts.
void GameControllerCore::ADShowInterstitial() {}
// The unattended-play question.
void GameControllerCore::ShowAntiRobotPanel() {}
// Tower, dungeon and expedition stages: panels and stage entries (refused).
bool GameControllerCore::OnClickEnterExpeditionButton(int) { return false; }
bool GameControllerCore::OnClickEnterExpeditionBossButton(int) { return false; }
void GameControllerCore::UpdateExpeditionPanel() {}
// Server requests.
void GameControllerCore::HttpPost(int, const nlohmann::json&) {}
// Refreshes of panels not built yet.
void GameControllerCore::UpdateRolePanel() {}
void GameControllerCore::UpdateRechargeGiftPanel() {}
void GameControllerCore::UpdateChestPanel() {}
void GameControllerCore::UpdateLevelGiftPanel() {}
// The rating prompt.
void GameControllerCore::ShowRating() {}
// Item details: the popups of a clicked item widget, and their buttons.
void GameControllerCore::OnClickItemToggle(int) {}
void GameControllerCore::OnStartPopPanels() {}
// Rich texts of the selected item.
std::string GameControllerCore::GetNamStr() { return ""; }
std::string GameControllerCore::GetQualityStr() { return ""; }
std::string GameControllerCore::GetBasePropertyStr() { return ""; }
std::string GameControllerCore::GetDetailStr() { return ""; }
