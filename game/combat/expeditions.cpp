// The expedition panel: one row per expedition with its entry, its boss, the boss ticket and the
// rewards. Entries pay their cost; the series end pays the rewards and runs the repeat.
#include <string>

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

namespace {

// Paid in mMoney for each expedition entry; the boss costs one of the expedition's cards instead.
constexpr int kEntryPrice = 100000;
// Slots 0 to 24 are the expedition, slot 25 its boss.
constexpr int kExpeditionSlots = 25;
// The enemy and enemyLevel arrays are read at this index, so both need at least 26 entries.
constexpr int kBossSlot = 25;
constexpr const char* kList = "ScrollView/Viewport/Content";

}  // namespace

// Builds one row per expedition, named after its id so that the two update methods below can find
// it. They run at the end because rows start out without a level check or a card count.
void GameControllerCore::OnStartExpeditionPanel() {
    eng::Node* list = expeditionPanel->Find(kList);
    eng::Scene& scene = app.GetScene();
    for (const auto& [id, e] : G::ExpeditionInfos) {
        if (!ExpeditionItemP) break;
        eng::Node* row = scene.Instantiate(*ExpeditionItemP, list);
        stages::Place(row, IntToText(id), {});
        stages::SetText(row, "NameText", e.name);
        stages::OnClick(row, "EnterButton", [this, id = id] { OnClickEnterExpeditionButton(id); });
        stages::OnClick(row, "BossButton", [this, id = id] { OnClickEnterExpeditionBossButton(id); });

        eng::Node* card = InitItemToggle(CreateItem(e.card, 1, 0, "n"), PANEL_TYPE::Other, row);
        // The name is part of the path card/CountText that UpdateExpeditionPanelTickCount writes
        // to.
        stages::Place(card, "card", {{0.8f, 0.8f, 0.8f}, {220, 120, 0}, true, {0.5f, 0}});
        stages::ShowCount(card);

        // Two rows of three: the boss pair and the fourth reward start the second row.
        float x = -105;
        float y = 50;
        for (int k = 0; k < 6; ++k) {
            const int itemId = e.itemId[static_cast<size_t>(k)];
            // Tested before the empty-slot check, so the second row starts even when slot 3 holds
            // nothing. Within a row empty slots close up: with slot 1 empty, slot 2 moves from x =
            // 105 to x = 0.
            if (k == 3) x = -105, y = -55;
            if (itemId <= 0) continue;
            eng::Node* w = InitItemToggle(CreateItem(itemId, 1, 0, "n"), PANEL_TYPE::Other, row);
            stages::Place(w, "", {{1, 1, 1}, {x, y, 0}});
            x += 105;
        }
    }
    UpdateExpeditionPanel();
    UpdateExpeditionPanelTickCount();
}

// Returns true once the series has been started. An unknown id or too little money gives false
// with nothing paid; exactly the entry price is enough.
bool GameControllerCore::OnClickEnterExpeditionButton(int expeditionId) {
    auto found = G::ExpeditionInfos.find(expeditionId);
    if (found == G::ExpeditionInfos.end()) return false;
    if (G::P->S.mMoney < kEntryPrice) {
        DisplayToast(L("jinbibuzu"));
        return false;
    }
    SpendMoney(kEntryPrice);
    const ExpeditionInfo& e = found->second;
    // Replaces the queue of the last series. Slots marked "n" are left out, so the series may be
    // shorter than 25 duels.
    G::Enemys.clear();
    for (int slot = 0; slot < kExpeditionSlots; ++slot) {
        const std::string& key = e.enemy[static_cast<size_t>(slot)];
        if (key != "n") G::Enemys.emplace(slot, Enemy(e.enemyLevel[static_cast<size_t>(slot)], key));
    }
    if (eng::Random::Instance().Value01() < G::COMMON->SaveTablesRate) G::D->SaveTables();
    G::expeditionId = expeditionId;
    app.GetRoutines().Start(StartFight(FIGHT_TYPE::Expedition));
    return true;
}

// Works like the normal entry but pays with a card and queues a single enemy.
bool GameControllerCore::OnClickEnterExpeditionBossButton(int expeditionId) {
    auto found = G::ExpeditionInfos.find(expeditionId);
    if (found == G::ExpeditionInfos.end()) return false;
    const ExpeditionInfo& e = found->second;
    if (!PacketGetItem(e.card)) {
        DisplayToast(e.name + L("yuanzhenlinbuzu"));
        return false;
    }
    PacketReduceItem(e.card, 1, 0);
    // The card count is plain text on the row, so it has to be written again after the card is
    // spent.
    UpdateExpeditionPanelTickCount();
    G::Enemys.clear();
    // With one entry in the queue, StartFight finishes the series after the first win.
    G::Enemys.emplace(0, Enemy(e.enemyLevel[kBossSlot], e.enemy[kBossSlot]));
    if (eng::Random::Instance().Value01() < G::COMMON->SaveTablesRate) G::D->SaveTables();
    G::expeditionId = expeditionId;
    app.GetRoutines().Start(StartFight(FIGHT_TYPE::ExpeditionBoss));
    return true;
}

// Rows are hidden, not destroyed, so a later call can show them once the player has reached the
// level.
void GameControllerCore::UpdateExpeditionPanel() {
    eng::Node* list = expeditionPanel->Find(kList);
    for (const auto& [id, e] : G::ExpeditionInfos)
        if (eng::Node* row = list->TryFind(IntToText(id))) row->SetActive(G::P->S.mLevel >= e.level);
}

// Each row has its own card item, so the bag is asked once per expedition. The lookup may find
// none, and CountText has to cope with that result.
void GameControllerCore::UpdateExpeditionPanelTickCount() {
    eng::Node* list = expeditionPanel->Find(kList);
    for (const auto& [id, e] : G::ExpeditionInfos)
        if (eng::Node* row = list->TryFind(IntToText(id)))
            stages::SetText(row, "card/CountText", stages::CountText(PacketGetItem(e.card)));
}
