// The tower panel: the next floor's series, the reset with a tower ticket, and the redraw of
// floors, enemies and the next reward floor. The series end advances the floor and pays it.
#include <algorithm>
#include <string>

#include "engine/components.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/combat/stage_panels.h"
#include "game/shell/game_controller.h"

using stages::SetText;

// Wires the buttons and builds the ticket widget before the first redraw, because UpdateTowerPanel
// writes the ticket count into that widget.
void GameControllerCore::OnStartTowerPanel() {
    eng::Node* panel = towerPanel;
    stages::OnClick(panel, "ResetButton", [this] { OnClickResetTowerButton(); });
    stages::OnClick(panel, "NextButton", [this] { OnClickNextTowerButton(); });
    eng::Node* ticket = InitItemToggle(CreateItem(ITEMID::TowerTick, 1, 0, "n"), PANEL_TYPE::Other, panel);
    // The name given here is part of the path "TowerTick/CountText" that the redraw and the reset
    // use. Renaming the widget would cut both off from the count.
    stages::Place(ticket, "TowerTick", {{0.8f, 0.8f, 0.8f}, {-180, 335, 0}, true, {0.5f, 0}});
    stages::ShowCount(ticket);
    UpdateTowerPanel();
}

// True means that a fight was started. FightWinAll relies on this when it repeats the tower: on
// false it ends the run and shows the exit button.
bool GameControllerCore::OnClickNextTowerButton() {
    const CharacterSave& s = G::P->S;
    if (s.mCurrentTower == G::COMMON->TowerLimit) {
        DisplayToast(L("daodazuigao"));
        return false;
    }
    auto floor = G::TowerInfos.find(s.mCurrentTower + 1);
    if (floor == G::TowerInfos.end()) return false;
    // The old enemies are cleared only after both refusals, so a refused click leaves the list as
    // it was.
    G::Enemys.clear();
    for (int slot = 0; slot < 5; ++slot) {
        const std::string& key = floor->second.enemy[static_cast<size_t>(slot)];
        // Empty slots are skipped but the others keep their numbers: a floor with heroes in slots
        // 0 and 3 gives entries 0 and 3, not 0 and 1.
        if (key != "n") G::Enemys.emplace(slot, Enemy(floor->second.enemyLevel[static_cast<size_t>(slot)], key));
    }
    app.GetRoutines().Start(StartFight(FIGHT_TYPE::Tower));
    return true;
}

void GameControllerCore::OnClickResetTowerButton() {
    // The ticket is checked before anything changes, so a refusal leaves both the floor and the
    // failure flag alone.
    if (!PacketGetItem(ITEMID::TowerTick)) {
        DisplayToast(L("migonglingbuzu"));
        return;
    }
    PacketReduceItem(ITEMID::TowerTick, 1, 0);
    // Zero is written first because the lookup after it finds no stack once the last ticket is
    // spent.
    SetText(towerPanel, "TowerTick/CountText", "x0");
    if (auto left = PacketGetItem(ITEMID::TowerTick)) SetText(towerPanel, "TowerTick/CountText", stages::CountText(left));
    CharacterSave& s = G::P->S;
    // The record in mHighTower survives the reset. Both fields are cleared before the redraw,
    // which brings the next button back only when the failure flag is 0.
    s.mCurrentTower = 0;
    s.mIsFailTower = 0;
    UpdateTowerPanel();
    AddOneAndCheckAh(AH_TYPE::mTowerReset);
    G::D->SaveTables();
}

// Redraws everything from the save and the tower table and changes no game state, so it can be
// called after any change. It expects the panel with its button and its list to exist.
void GameControllerCore::UpdateTowerPanel() {
    eng::Node* panel = towerPanel;
    const CharacterSave& s = G::P->S;
    const int top = G::COMMON->TowerLimit;
    eng::Node* next = panel->Find("NextButton");
    next->SetActive(true);
    if (s.mIsFailTower > 0) next->SetActive(false);
    SetText(panel, "TowerTick/CountText", stages::CountText(PacketGetItem(ITEMID::TowerTick)));
    SetText(panel, "HighTowerText", L("zuigaojilu") + Mark(":") + IntToText(s.mHighTower));
    SetText(panel, "CurrentTowerText", L("danqiancengshu") + Mark(":") + IntToText(s.mCurrentTower));

    // The next even floor above the current one carries the shown rewards.
    const int rewardFloor = std::min(s.mCurrentTower + 2 - s.mCurrentTower % 2, top);
    // From floor 4 as well as from floor 5 the text shows 6; from 59 and 60 it shows 60, as the
    // limit caps the sum.
    SetText(panel, "RewardTowerText", IntToText(rewardFloor) + " " + L("cengjiangli"));

    // At the top there is no next floor, so the last floor's enemies stay on display.
    const int enemyFloor = s.mCurrentTower < top ? s.mCurrentTower + 1 : s.mCurrentTower;
    std::string enemies;
    if (auto floor = G::TowerInfos.find(enemyFloor); floor != G::TowerInfos.end()) {
        for (int slot = 0; slot < 5; ++slot) {
            const std::string& key = floor->second.enemy[static_cast<size_t>(slot)];
            if (key == "n") continue;
            auto hero = G::HeroInfos.find(key);
            if (hero == G::HeroInfos.end()) continue;
            auto color = G::T->colorInfos.find(hero->second.color);
            const std::string open = color == G::T->colorInfos.end() ? "" : color->second.colorStr;
            enemies += "Lv" + IntToText(floor->second.enemyLevel[static_cast<size_t>(slot)]) + " " + open +
                       hero->second.name + "</color>\n";
        }
    }
    SetText(panel, "EnemyText", enemies);

    eng::Node* list = panel->Find("ScrollView/Viewport/Content");
    // The old widgets go first, otherwise each redraw would add the rewards once more.
    for (const auto& child : list->Children()) child->Destroy();
    if (auto floor = G::TowerInfos.find(rewardFloor); floor != G::TowerInfos.end()) {
        for (int k = 0; k < 3; ++k) {
            const int id = floor->second.itemId[static_cast<size_t>(k)];
            if (id <= 0) continue;
            eng::Node* w = InitItemToggle(CreateItem(id, floor->second.itemCount[static_cast<size_t>(k)], 0, "n"),
                                          PANEL_TYPE::Tower, list);
            // The empty name leaves the widget's own name in place, while the default placement
            // sets scale 1 and position zero.
            stages::Place(w, "", {});
        }
    }
}
