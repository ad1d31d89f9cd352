// Stand-ins, for the loading sequence, for wiring routines and checks of panels and services
// that are not built yet. Each does nothing (never saves, never grants); the change that builds
// the real routine deletes its seam here.
#include "game/shell/game_controller.h"

// ---- shell ----
// Filled in by the settings panels.
void GameControllerCore::OnStartSettingPanel() {}
void GameControllerCore::OnStartLanguagePanel() {}
void GameControllerCore::OnStartNicknamePanel() {}
void GameControllerCore::OnStartRatingPanel() {}
// Filled in by adverts.
void GameControllerCore::ADStart() {}
void GameControllerCore::ADCheckIsRewardVideoReady() {}
void GameControllerCore::AdManager::StopAd() {}
