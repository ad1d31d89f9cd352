// The automatic fight: one series of duels over the enemy queue.
#include "game/shell/game_controller.h"

GameControllerCore::FightRoutine GameControllerCore::StartFight(int fightType) {
    (void)fightType;
    co_return;
}
