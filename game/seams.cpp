// Stand-ins for routines of features that are not built yet. Each gives the refused result,
// never saves and never grants; the change that builds the real routine deletes its seam.
#include "game/shell/game_controller.h"

// ---- rewards ----
// Adverts.
void GameControllerCore::ADShowRewardVideo() {}
void GameControllerCore::ADShowInterstitial() {}
// The rating prompt.
void GameControllerCore::ShowRating() {}
