// Experience and levels: the requirement curve, the held bar and the level-up.
#include "game/shell/game_controller.h"

void GameControllerCore::GainExp(int exp) { (void)exp; }
int GameControllerCore::GetMissionExp(int type) {
    (void)type;
    return 0;
}
