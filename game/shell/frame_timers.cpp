// The hooks outside any panel: the loading bar and the reward-video timer every frame, the
// pause notice, the end of the scene, the back key and the quit panel it opens.
#include "game/shell/game_controller.h"

void GameController::OnFrame(float dt) { videoCount += dt; }
void GameController::OnPause(bool toBackground) { (void)toBackground; }
void GameController::OnDestroyed() {}
void GameController::onBackPressed() {}
void GameController::OnStartQuitPanel() {}
