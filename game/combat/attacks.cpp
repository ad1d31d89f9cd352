// Half-turns of a duel: regeneration, ticks, attacks, skills and status effects.
#include "game/shell/game_controller.h"

void GameControllerCore::BeforeAttack(const std::string& defStr) { (void)defStr; }
void GameControllerCore::Attack(const std::string& defStr) { (void)defStr; }
void GameControllerCore::UpdateFightEffectText(const std::string& targetType) { (void)targetType; }
void GameControllerCore::DisplayFightText(const std::string& target, const std::string& message,
                                          eng::Rgba color) {
    (void)target, (void)message, (void)color;
}
void GameControllerCore::UpdateLifeBar(const std::string& target) { (void)target; }
