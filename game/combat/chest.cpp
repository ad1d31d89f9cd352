// The chest panel: a full experience bar turned into a chest (claims counted per level, better
// chests for VIP levels that each claim lowers), the level-up button and automatic level-up.
#include <algorithm>
#include <string>

#include "engine/components.h"
#include "engine/prefs.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/combat/stage_panels.h"
#include "game/shell/game_controller.h"

namespace {

// Trades a full experience bar for a chest or for a level-up, and keeps the panel's texts in step.
// OnStartChestPanel builds the rows, whose names are the chest keys that UpdateChestPanel looks up
// later. Claims and the level-up button share mChestMissionCount, which both limits the claims at
// a level and lowers the VIP level asked for, so the panel is redrawn after each change to it.
constexpr const char* kList = "AScrollView/Viewport/Content";

}  // namespace

void GameControllerCore::OnStartChestPanel() {
    eng::Node* panel = chestPanel;
    eng::Node* list = panel->Find(kList);
    const int chests = static_cast<int>(G::T->chestInfos.size());
    // The table's keys must run from 1 without gaps, since at(a) throws on a missing one. Without
    // the row template no rows are built, but the rest of the panel is still wired.
    for (int a = 1; a <= chests && chestImageP; ++a) {
        eng::Node* row = app.GetScene().Instantiate(*chestImageP, list);
        stages::Place(row, IntToText(a), {});
        eng::Node* w = InitItemToggle(CreateItem(G::T->chestInfos.at(a).itemId, 1, 0, "n"), PANEL_TYPE::Other, row);
        stages::Place(w, "", {{0.8f, 0.8f, 0.8f}, {-230, 0, 0}});
        const std::string one = "x1";
        stages::ShowCount(w, &one);
        stages::SetText(row, "Button/Text", L("LianJin"));
        stages::OnClick(row, "Button", [this, a] { OnClickChestButton(a); });
    }
    if (G::P->S.mLevel >= G::COMMON->LevelLimit) panel->Find("Button")->SetActive(false);
    stages::OnClick(panel, "Button", [this] { OnClickChestLevelUpButton(); });

    G::autoLevelUp = app.GetPrefs().GetInt("autoLevelUp", 0);
    if (auto* toggle = panel->Get<eng::Toggle>("AutoToggle")) {
        // Set before the handler is added, so restoring the saved choice does not save it again.
        if (G::autoLevelUp == 1) toggle->SetIsOn(true);
        toggle->AddOnValueChanged([this](bool on) {
            G::autoLevelUp = on ? 1 : 0;
            app.GetPrefs().SetInt("autoLevelUp", G::autoLevelUp);
            app.GetPrefs().Flush();
        });
    }
    UpdateChestPanel();
}

// The checks run before anything is changed, so a refused claim costs nothing and tells the player
// only the first reason.
void GameControllerCore::OnClickChestButton(int chestKey) {
    CharacterSave& s = G::P->S;
    const Common& c = *G::COMMON;
    auto chest = G::T->chestInfos.find(chestKey);
    if (chest == G::T->chestInfos.end()) return;
    if (s.mLevel < G::T->limitInfos.at(LIMIT::Chest).level) {
        DisplayToast(L("danqiandengjiguodi") + Mark("！"));
        return;
    }
    // The claim limit holds only below the level cap; at the cap a full bar is enough to go on
    // claiming.
    if (s.mLevel < c.LevelLimit && s.mChestMissionCount >= c.ChestMissionLimit) {
        DisplayToast(L("lianjincishuda") + Mark("！"));
        return;
    }
    if (s.mExp < s.mMaxExp) {
        DisplayToast(L("jinyanwei") + Mark("！"));
        return;
    }
    // Each claim at this level lowers the VIP level a chest asks for by one.
    if (s.mVipLevel < chest->second.vipLevel - s.mChestMissionCount) {
        DisplayToast(L("vipdenwancheng"));
        return;
    }
    if (s.mLevel < c.LevelLimit) s.mChestMissionCount += 1;
    // The whole bar is spent, including any experience above mMaxExp.
    s.mExp = 0;
    UpdateMenuPanel();
    auto item = CreateItem(chest->second.itemId, 1, 0, "n");
    auto info = G::ItemInfos.find(item->mItemId);
    // An item missing from the table gives a toast without a name, and the item is still added.
    DisplayToast(L("huodeyige") + (info == G::ItemInfos.end() ? std::string() : info->second.name));
    PacketAddItem(item);
    UpdateChestPanel();
    ShowNew(NEW_TYPE::Chest, false);
}

void GameControllerCore::OnClickChestLevelUpButton() {
    CharacterSave& s = G::P->S;
    const Common& c = *G::COMMON;
    if (s.mLevel >= c.LevelLimit) {
        DisplayToast(L("yijinmanji") + Mark("！"));
        chestPanel->Find("Button")->SetActive(false);
        return;
    }
    if (s.mExp < s.mMaxExp) {
        DisplayToast(L("jinyanweiman") + Mark("！"));
        return;
    }
    // Filling the count closes further claims at this level, because OnClickChestButton refuses
    // once the limit is reached.
    s.mChestMissionCount = c.ChestMissionLimit;
    UpdateChestPanel();
    GainExp(0);
    ShowNew(NEW_TYPE::Chest, false);
}

void GameControllerCore::UpdateChestPanel() {
    eng::Node* panel = chestPanel;
    CharacterSave& s = G::P->S;
    const Common& c = *G::COMMON;
    eng::Node* list = panel->Find(kList);
    // A chest asking for VIP 5 shows VIP3 after two claims, the same sum the claim check uses; the
    // text stops at VIP0.
    for (const auto& [key, chest] : G::T->chestInfos)
        if (eng::Node* row = list->TryFind(IntToText(key)))
            stages::SetText(row, "VipLevelText", "VIP" + IntToText(std::max(0, chest.vipLevel - s.mChestMissionCount)));
    if (s.mLevel < c.LevelLimit) {
        stages::SetText(panel, "CountText",
                        L("yiwancheng") + Mark("：") + IntToText(s.mChestMissionCount) + "/" + IntToText(c.ChestMissionLimit));
    } else {
        // Claims are not counted at the level cap, so the count is held at 0 and does not lower
        // the VIP level asked for.
        s.mChestMissionCount = 0;
        stages::SetText(panel, "CountText", "");
    }
}
