// The loading routine: one step per resumption, from the panel lookups to the main panel.
#include "game/shell/game_controller.h"

eng::Routine GameController::loading() { co_return; }

void GameController::AfterLoading() { G::ifAfterLoading = true; }
