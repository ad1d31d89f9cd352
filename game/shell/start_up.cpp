// Start-up: the controller's fixed values, the global state, the save store, the language and
// the sound settings, the loading panel, the built-in tables and the loading routine.
#include "game/shell/game_controller.h"

GameControllerCore::GameControllerCore(eng::App& app) : app(app) {}

GameController::GameController(eng::App& app) : GameControllerCore(app) {}

void GameController::OnStart() {}
