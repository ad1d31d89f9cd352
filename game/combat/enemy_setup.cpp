// Enemy set-up, the fight panel and the fight log.
#include "game/shell/game_controller.h"

void GameControllerCore::UpdateEnemy(const Enemy& enemy) { (void)enemy; }
void GameControllerCore::UpdateFightPanel(int currentFightCount) { (void)currentFightCount; }
void GameControllerCore::FightLog(const std::string& log) { (void)log; }
void GameControllerCore::FightLogClear() {}
const eng::Node* GameControllerCore::GetSkillTemplate(int pIndex) {
    (void)pIndex;
    return nullptr;
}
eng::Sprite GameControllerCore::loadItemImage(const std::string& image) {
    return app.GetResources().LoadSprite("Sprites/Items/" + image);
}
eng::Sprite GameControllerCore::loadHeroImage(const std::string& image) {
    return app.GetResources().LoadSprite("Sprites/Heros/" + image);
}
