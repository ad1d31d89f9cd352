// The dungeon panel: normal and hard lists, the Hell toggle, ticket counts and the entry that
// pays a ticket and starts a series. The series end pays the rewards and runs the repeat.
#include <string>
#include <tuple>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/combat/stage_panels.h"
#include "game/shell/game_controller.h"

using stages::OnClick;
using stages::SetText;
using stages::ToggleOn;

namespace {

// Hard dungeons have ids from 100; Hell raises their enemies and their shown level by 80.
constexpr int kFirstHardDungeon = 100;
constexpr int kHellLevels = 80;
// The player level from which the Hell toggle can be switched, tested in UpdateDungeonPanel.
constexpr int kHellPlayerLevel = 110;
constexpr const char* kHellToggle = "HardScrollView/HellToggle";

// The id alone decides the kind: 99 is normal and 100 is hard. The choice of list, ticket, fight
// type and Hell bonus rests on this test.
bool IsHard(int dungeonId) { return dungeonId >= kFirstHardDungeon; }

// Rows are created and looked up through this one function, so UpdateDungeonPanel searches the
// same list that OnStartDungeonPanel filled.
eng::Node* ListOf(eng::Node* panel, int dungeonId) {
    return panel->Find(IsHard(dungeonId) ? "HardScrollView/Viewport/Content" : "NormalScrollView/Viewport/Content");
}

}  // namespace

void GameControllerCore::OnStartDungeonPanel() {
    eng::Node* panel = dungeonPanel;
    // The toggle changes both the shown level and the visibility of hard rows, so a switch redraws
    // the rows at once.
    if (auto* hell = panel->Get<eng::Toggle>(kHellToggle))
        hell->AddOnValueChanged([this](bool) { UpdateDungeonPanel(); });
    eng::Node* normalList = panel->Find("NormalScrollView");
    eng::Node* hardList = panel->Find("HardScrollView");
    normalList->SetActive(true);
    hardList->SetActive(false);

    const stages::Placement ticket{{0.8f, 0.8f, 0.8f}, {-250, -50, 0}, true, {0.5f, 0}};
    // The names given here are part of the paths UpdateDungeonPanelTickCount writes to, such as
    // NormalScrollView/Normal/CountText. Renaming one means changing the other.
    for (auto [list, id, name] : {std::tuple{normalList, ITEMID::NormalDungeonTick, "Normal"},
                                  std::tuple{hardList, ITEMID::HardDungeonTick, "Hard"}}) {
        eng::Node* w = InitItemToggle(CreateItem(id, 1, 0, "n"), PANEL_TYPE::Other, list);
        stages::Place(w, name, ticket);
        stages::ShowCount(w);
    }

    if (auto* t = panel->Get<eng::Toggle>("ToggleGroup/NormalToggle"))
        t->AddOnValueChanged([this, normalList, hardList](bool on) {
            // The listener also hears the toggle being switched off. Only the one switched on may
            // swap the lists.
            if (!on) return;
            ShowNew(NEW_TYPE::DungeonNormal, false);
            normalList->SetActive(true);
            hardList->SetActive(false);
        });
    if (auto* t = panel->Get<eng::Toggle>("ToggleGroup/HardToggle"))
        t->AddOnValueChanged([this, normalList, hardList](bool on) {
            if (!on) return;
            const LimitInfo& limit = G::T->limitInfos.at(LIMIT::DungeonHard);
            if (G::P->S.mLevel < limit.level) {
                // Below the required level the handler leaves before the swap, so the normal list
                // stays in view and the new mark of the hard dungeons is kept.
                DisplayToast(limit.toast);
                return;
            }
            ShowNew(NEW_TYPE::DungeonHard, false);
            hardList->SetActive(true);
            normalList->SetActive(false);
        });

    UpdateDungeonPanelTickCount();

    eng::Scene& scene = app.GetScene();
    for (const auto& [id, d] : G::DungeonInfos) {
        if (!dungeonItemScrollViewP) break;
        eng::Node* row = scene.Instantiate(*dungeonItemScrollViewP, ListOf(panel, id));
        stages::Place(row, IntToText(id), {});
        SetText(row, "NameText", d.name);
        SetText(row, "LevelText", L("DengJi") + IntToText(d.level));
        if (auto* b = row->Get<eng::Button>("EnterButton")) {
            b->RemoveAllOnClick();
            b->AddOnClick([this, id = id] { OnClickEnterButton(id); });
        }
        // Counts only the filled reward slots, so an empty slot leaves no hole. The icons stand at
        // x = -95, 10, 115 and 220 in the order they are placed.
        int placed = 0;
        for (int k = 0; k < 4; ++k) {
            const int itemId = d.itemId[static_cast<size_t>(k)];
            if (itemId <= 0) continue;
            ++placed;
            eng::Node* w = InitItemToggle(CreateItem(itemId, 1, 0, "n"), PANEL_TYPE::Other, row);
            // The fourth reward gets a name because UpdateDungeonPanel looks it up on hard rows
            // and shows it only while Hell is on.
            stages::Place(w, k == 3 ? "card" : "",
                          {{1, 1, 1}, {static_cast<float>(-200 + 105 * placed), 0, 0}});
        }
    }
    UpdateDungeonPanel();
}

// Returns true once a fight has been started. An unknown dungeon or a missing ticket gives false,
// with nothing paid and the enemy queue untouched.
bool GameControllerCore::OnClickEnterButton(int dungeonId) {
    auto found = G::DungeonInfos.find(dungeonId);
    if (found == G::DungeonInfos.end()) return false;
    const DungeonInfo& d = found->second;
    const bool hard = IsHard(dungeonId);
    const int ticket = hard ? ITEMID::HardDungeonTick : ITEMID::NormalDungeonTick;
    if (!PacketGetItem(ticket)) {
        DisplayToast(L(hard ? "mingjianglingbuzu" : "zhaobinlinbuzu"));
        return false;
    }
    // The ticket is paid before the fight starts, and the count text is refreshed straight after
    // because it does not follow the bag by itself.
    PacketReduceItem(ticket, 1, 0);
    UpdateDungeonPanelTickCount();
    ShowNew(hard ? NEW_TYPE::DungeonHard : NEW_TYPE::DungeonNormal, false);

    // The Hell toggle counts for hard dungeons only. An enemy listed at level 60 is queued at 140
    // with it on; a normal dungeon ignores it.
    const int extra = hard && ToggleOn(dungeonPanel, kHellToggle) ? kHellLevels : 0;
    // The queue is shared by all fight types, so the last series must be cleared out first. A key
    // of "n" marks an empty slot and is left out; StartFight walks the entries by position, so
    // gaps in the slot numbers do no harm.
    G::Enemys.clear();
    for (int slot = 0; slot < 5; ++slot) {
        const std::string& key = d.enemy[static_cast<size_t>(slot)];
        if (key != "n") G::Enemys.emplace(slot, Enemy(d.enemyLevel[static_cast<size_t>(slot)] + extra, key));
    }
    // Saves on a share of entries instead of each one: a rate of 0.25 saves on about one entry in
    // four.
    if (eng::Random::Instance().Value01() < G::COMMON->SaveTablesRate) G::D->SaveTables();
    G::dungeonId = dungeonId;
    app.GetRoutines().Start(StartFight(hard ? FIGHT_TYPE::HardDungeon : FIGHT_TYPE::NormalDungeon));
    return true;
}

void GameControllerCore::UpdateDungeonPanel() {
    eng::Node* panel = dungeonPanel;
    const int level = G::P->S.mLevel;
    auto* hellToggle = panel->Get<eng::Toggle>(kHellToggle);
    // Below the Hell level the toggle keeps its state and cannot be switched.
    if (hellToggle) hellToggle->SetInteractable(level >= kHellPlayerLevel);
    const bool hell = hellToggle && hellToggle->IsOn();
    for (const auto& [id, d] : G::DungeonInfos) {
        eng::Node* row = ListOf(panel, id)->TryFind(IntToText(id));
        if (!row) continue;
        int used = d.level;
        if (IsHard(id)) {
            eng::Node* card = row->TryFind("card");
            // The card is hidden first and brought back only under Hell, so switching Hell off
            // also removes it.
            if (card) card->SetActive(false);
            if (hell) {
                used += kHellLevels;
                if (card) card->SetActive(true);
            }
            SetText(row, "LevelText", L("DengJi") + IntToText(used));
        }
        // Under Hell the raised level decides visibility as well. A hard dungeon of level 40 then
        // needs level 120, so a level 115 player sees it only with Hell off.
        row->SetActive(level >= used);
    }
}

void GameControllerCore::UpdateDungeonPanelTickCount() {
    eng::Node* panel = dungeonPanel;
    // Both texts start at x0 because the loop writes only for tickets found in the bag. Without
    // this, spending the last ticket would leave the old count on screen.
    SetText(panel, "NormalScrollView/Normal/CountText", "x0");
    SetText(panel, "HardScrollView/Hard/CountText", "x0");
    for (const auto& [id, item] : G::Items) {
        if (item->mItemId == ITEMID::NormalDungeonTick)
            SetText(panel, "NormalScrollView/Normal/CountText", stages::CountText(item));
        else if (item->mItemId == ITEMID::HardDungeonTick)
            SetText(panel, "HardScrollView/Hard/CountText", stages::CountText(item));
    }
}
