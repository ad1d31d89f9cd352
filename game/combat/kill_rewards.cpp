// One kill's rewards: experience, coins, drops and map progress.
#include "game/shell/game_controller.h"

int GameControllerCore::GetFightExp(int level) { return level < 1 ? 1 : level; }
int GameControllerCore::GetFightMoney(int level) { return level < 1 ? 1 : level; }
void GameControllerCore::FightWinOne(const Enemy& enemy, bool isHideHero) {
    (void)enemy;
    (void)isHideHero;
}
