// The mount panel: scouting wild beasts with food, the hunt that fights them, and the best
// mount the player's level allows. Catching happens in the kill reward.
#include <optional>
#include <string>
#include <vector>

#include "engine/components.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/combat/stage_panels.h"
#include "game/shell/game_controller.h"

namespace {

constexpr const char* kList = "AScrollView/Viewport/Content";
// Mounts that can be scouted or shown as the best one: items of kind "m" in this id range.
constexpr int kFirstMount = 21;
constexpr int kLastMount = 401;

// The mount candidates in ascending id.
std::vector<const ItemInfo*> MountCandidates() {
    // The map is ordered by id, so lower_bound starts at the first id of 21 or more and the loop
    // ends past 401 without visiting other items.
    std::vector<const ItemInfo*> out;
    for (auto it = G::ItemInfos.lower_bound(kFirstMount); it != G::ItemInfos.end() && it->first <= kLastMount; ++it)
        if (it->second.type == "m") out.push_back(&it->second);
    return out;
}

stages::Placement PanelWidget(float x) { return {{0.8f, 0.8f, 0}, {x, 150, 0}, true, {0.5f, 0}}; }

}  // namespace

void GameControllerCore::OnStartMountPanel() {
    eng::Node* panel = mountPanel;
    eng::Node* food = InitItemToggle(CreateItem(ITEMID::Food, 1, 0, "n"), PANEL_TYPE::Other, panel);
    stages::Place(food, "Food", PanelWidget(-250));
    stages::ShowCount(food);
    stages::OnClick(panel, "OneButton", [this] { AddMount(1); });
    stages::OnClick(panel, "TenButton", [this] { AddMount(10); });
    stages::OnClick(panel, "AttackButton", [this] { OnClickMountAttackButton(); });
    stages::SetText(panel, "Food/CountText", stages::CountText(PacketGetItem(ITEMID::Food)));
    UpdateMountPanel();
}

// The refusals return before food is spent, so a failed scout costs nothing. One unit of food buys
// one beast: AddMount(10) takes 10 and adds ten rows.
void GameControllerCore::AddMount(int count) {
    eng::Node* list = mountPanel->Find(kList);
    // Tested once before scouting: a ten-unit scout may carry the list past the limit.
    if (list->ChildCount() >= G::fightCount) {
        DisplayToast(L("yesouyijinchuxianhenduo") + Mark("！"));
        return;
    }
    // The shared pointer keeps the stack readable after PacketReduceItem, even if the bag lets go
    // of it, and the count text below reads it.
    std::shared_ptr<Item> food = PacketGetItem(ITEMID::Food);
    if (!food || food->mCount < count) {
        DisplayToast(L("cailiaobuzu"));
        return;
    }
    // An open mount mission decides the beast.
    std::vector<int> candidates;
    for (const auto& [id, m] : G::Missions)
        if (m->type == MISSION_TYPE::Mount && m->currentCount < m->count) {
            // The mission's target becomes the sole candidate, so this whole scout brings that
            // beast, and the player's level is not tested for it.
            candidates.push_back(m->targetId);
            break;
        }
    if (candidates.empty())
        for (const ItemInfo* info : MountCandidates())
            if (info->level <= G::P->S.mLevel) candidates.push_back(info->id);
    if (candidates.empty()) {
        DisplayToast(L("dengjibuzu"));
        return;
    }
    PacketReduceItem(ITEMID::Food, count, 0);
    stages::SetText(mountPanel, "Food/CountText", "x" + IntToText(food->mCount < 0 ? 0 : food->mCount));
    const std::vector<float> equal(candidates.size(), 100.0f);
    for (int i = 0; i < count; ++i) {
        // A drawn candidate stays in the list, so a ten-unit scout may bring the same beast more
        // than once.
        const int id = candidates[static_cast<size_t>(ChooseByProbs(equal))];
        eng::Node* w = InitItemToggle(CreateItem(id, 1, 0, "n"), PANEL_TYPE::Other, list);
        // The row's name carries the item id, which OnClickMountAttackButton parses back to build
        // the enemy.
        stages::Place(w, IntToText(id), {});
    }
    G::D->SaveTables();
}

void GameControllerCore::OnClickMountAttackButton() {
    eng::Node* list = mountPanel->Find(kList);
    if (list->ChildCount() == 0) {
        DisplayToast(L("weifaxianyesou") + Mark("！"));
        return;
    }
    G::Enemys.clear();
    int position = 0;
    for (const auto& row : list->Children()) {
        // The position moves on only for names that parse, so fight positions run from 0 without
        // gaps: rows 21, 35 and 35 become enemies 0, 1 and 2.
        const std::optional<int32_t> id = ParseInt32(row->Name());
        if (id) G::Enemys.emplace(position++, Enemy(*id, "n"));
        row->Destroy();
    }
    app.GetRoutines().Start(StartFight(FIGHT_TYPE::Mount));
}

void GameControllerCore::UpdateMountPanel() {
    const ItemInfo* best = nullptr;
    for (const ItemInfo* info : MountCandidates()) {
        // The scan stops at the first mount that is too high or red and does not look past it, so
        // it relies on levels rising with the id. With levels 10, 30 and 50 and a player at 40,
        // the second mount is kept.
        if (info->level > G::P->S.mLevel || info->color == "r") break;
        best = info;
    }
    // The old widget goes before the early return, so a player with no fitting mount is shown
    // none.
    if (eng::Node* old = mountPanel->TryFind("BestMount")) old->Destroy();
    if (!best) return;
    eng::Node* w = InitItemToggle(CreateItem(best->id, 1, 0, "n"), PANEL_TYPE::Other, mountPanel);
    stages::Place(w, "BestMount", PanelWidget(80));
}
