// The wallet: coins and diamonds, their source counters and the VIP level.
#include "game/shell/game_controller.h"

void GameControllerCore::GainMoney(int money) { (void)money; }
void GameControllerCore::SpendMoney(int money) { (void)money; }
void GameControllerCore::GainGoldAh(int gold) { (void)gold; }
void GameControllerCore::GainGoldExchange(int gold) { (void)gold; }
void GameControllerCore::GainGoldAd(int gold) { (void)gold; }
void GameControllerCore::SpendGold(int gold) { (void)gold; }
void GameControllerCore::UpdateVipLevel() {}
int GameControllerCore::GetVipExp() { return 0; }
int GameControllerCore::GetRemainVipExp() { return 0; }
int GameControllerCore::GetVipMaxExp() { return 1; }
