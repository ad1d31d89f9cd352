// The collection: its six lists, the first-owned marks the bag sets, the one-time diamond reward
// of each collected item and the collection gifts. Nothing here saves; the next full save does.
#include <array>
#include <string>

#include "engine/components.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/progression/panel_rows.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"

using rows::SetShown;
using rows::SetText;

namespace {

// Items above this id have no row in the collection.
constexpr int kLastListedItem = 507;
// The total shown loses 6 items per 10 levels below this level limit.
constexpr int kFullLevelLimit = 180;

// The list of each collected item type and its marker.
struct ManualList {
    // Compared with the type of an item in the item table.
    const char* type;
    const char* list;
    // Passed to CheckNew when an item of this type is collected or its reward is taken.
    int newType;
};
// Types "h" and "a" share one list and one marker, so six entries lead to five lists.
constexpr std::array<ManualList, 6> kManualLists{{
    {"w", "WeaponScrollView", NEW_TYPE::ManualWeapon},
    {"h", "DefendScrollView", NEW_TYPE::ManualDefend},
    {"a", "DefendScrollView", NEW_TYPE::ManualDefend},
    {"m", "MountScrollView", NEW_TYPE::ManualMount},
    {"s", "SealScrollView", NEW_TYPE::ManualSeal},
    {"t", "TreasureScrollView", NEW_TYPE::ManualTreasure},
}};

// Tabs and the list each shows, the first one shown at the build.
constexpr std::array<std::pair<const char*, const char*>, 6> kManualTabs{{
    {"ToggleGroup/WeaponToggle", "WeaponScrollView"},
    {"ToggleGroup/DefendToggle", "DefendScrollView"},
    {"ToggleGroup/MountToggle", "MountScrollView"},
    {"ToggleGroup/SealToggle", "SealScrollView"},
    {"ToggleGroup/TreasureToggle", "TreasureScrollView"},
    {"ToggleGroup/GiftToggle", "GiftScrollView"},
}};

const char* const kGiftContent = "GiftScrollView/Viewport/Content";

// Returns a pointer into the constant array, which lets the panel build turn it into an index.
// Types without a list, such as "p", give null, and callers take that as not collectable.
const ManualList* ListOf(const std::string& type) {
    for (const auto& l : kManualLists)
        if (type == l.type) return &l;
    return nullptr;
}

std::string ContentOf(const ManualList& l) { return std::string(l.list) + "/Viewport/Content"; }

// Sets red, green and blue alike and keeps the image opaque: 0.3 darkens an item not yet owned, 1
// restores it.
void Tint(eng::Node* widget, float v) {
    if (auto* image = widget->Get<eng::Image>("ItemImage")) image->SetColor({v, v, v, 1});
}

}  // namespace

void GameControllerCore::OnStartManualPanel() {
    if (!manualPanel) return;
    eng::Node* p = manualPanel;
    std::array<eng::Node*, kManualTabs.size()> lists{};
    // Each tab handler keeps its own copy of these node pointers, so the lists must live as long
    // as the tabs do.
    for (size_t k = 0; k < kManualTabs.size(); ++k) lists[k] = p->Find(kManualTabs[k].second);
    for (size_t k = 0; k < lists.size(); ++k) lists[k]->SetActive(k == 0);
    for (size_t k = 0; k < kManualTabs.size(); ++k)
        if (auto* t = p->Get<eng::Toggle>(kManualTabs[k].first))
            t->AddOnValueChanged([lists, k](bool on) {
                // A tab being switched off is ignored; the one switched on sets the state of all
                // six lists.
                if (!on) return;
                for (size_t j = 0; j < lists.size(); ++j) lists[j]->SetActive(j == k);
            });

    int total = 0;
    std::array<eng::Node*, kManualLists.size()> contents{};  // each list's content, once found
    for (const auto& [id, info] : G::ItemInfos) {
        const ManualList* list = ListOf(info.type);
        if (!list || id > kLastListedItem) continue;
        // Counted before the widget is made, so an item whose widget fails still belongs to the
        // total.
        ++total;
        // The pointer's distance from the array start is the slot index. The reference lets the
        // next line store the node, so each entry's path is searched once and not for every item.
        eng::Node*& content = contents[static_cast<size_t>(list - kManualLists.data())];
        if (!content) content = p->Find(ContentOf(*list));
        eng::Node* w = InitItemToggle(CreateItem(id, 1, 0, "n"), PANEL_TYPE::Other, content);
        if (!w) continue;
        if (!G::D->IsManualDone(id)) Tint(w, 0.3f);
        // An item not owned is dark without a button, one owned with its reward open is bright
        // with a button, and one already rewarded is bright without.
        SetShown(w, "Button", G::D->IsManualDone(id) && !G::D->IsManualPointDone(id));
        SetText(w, "Button/Text", L("linqu"));
        // The handler is attached even to items not owned, because CheckIsNewManualItem later only
        // has to show the button.
        if (auto* b = w->Get<eng::Button>("Button"))
            b->AddOnClick([this, id = id, w] { OnClickManualPointButton(id, w); });
        w->localScale = {0.8f, 0.8f, 0.8f};
        // CheckIsNewManualItem finds the row by this name.
        w->SetName(IntToText(id));
    }
    SetText(p, "CountText", IntToText(G::P->S.mManual));
    const int limit = G::COMMON->LevelLimit;
    // Multiplying before dividing keeps the precision: a limit of 150 takes off 30 * 6 / 10 = 18,
    // one of 175 takes off 3, and 180 takes off nothing.
    if (limit <= kFullLevelLimit) total -= (kFullLevelLimit - limit) * 6 / 10;
    SetText(p, "AllCountText", "/" + IntToText(total));

    eng::Node* gifts = p->Find(kGiftContent);
    for (const auto& [id, gift] : G::T->manualGiftInfos) {
        if (G::D->IsManualGiftDone(id)) continue;
        const int need = gift.point;
        // The callbacks read the collection count when called, while id and need are copies that
        // outlast the loop.
        AddGiftRow(gifts, {.id = id,
                           .itemId = gift.itemId,
                           .count = gift.count,
                           .newType = NEW_TYPE::ManualGift,
                           .thresholdText = L("shoujidadao") + " " + IntToText(need),
                           .belowThreshold = L("soujibuzu"),
                           .reached = [need] { return G::P->S.mManual >= need; },
                           .isDone = [id = id] { return G::D->IsManualGiftDone(id); },
                           .markDone = [id = id] { G::D->DoneManualGift(id); },
                           .needsFreeRow = false});
    }
    UpdateManualGiftPanel();
}

// The mark is set even when there is no panel, and a panel built later reads it. An item above the
// last listed id is marked too but finds no row, so the function ends there.
void GameControllerCore::CheckIsNewManualItem(int itemId) {
    auto info = G::ItemInfos.find(itemId);
    if (info == G::ItemInfos.end()) return;
    const ManualList* list = ListOf(info->second.type);
    if (!list || G::D->IsManualDone(itemId)) return;
    G::D->DoneManual(itemId);
    if (!manualPanel) return;
    eng::Node* row = manualPanel->Find(ContentOf(*list))->TryFind(IntToText(itemId));
    if (!row) return;
    row->SetActive(true);
    SetShown(row, "Button", true);
    Tint(row, 1.0f);
    CheckNew(list->newType);
}

// Pays once per item; the flag is set before the diamonds are given, and a second click only gets
// a toast.
void GameControllerCore::OnClickManualPointButton(int itemId, eng::Node* row) {
    if (G::D->IsManualPointDone(itemId)) {
        DisplayToast(L("yijinlinquguo"));
        return;
    }
    // at() throws for an unknown id. The ids passed by the panel come from this same table.
    const ItemInfo& info = G::ItemInfos.at(itemId);
    G::D->DoneManualPoint(itemId);
    // The colour's index sets the reward: index 3 pays 30 diamonds.
    const int gold = G::T->colorInfos.at(info.color).index * 10;
    GainGoldAh(gold);
    SetShown(row, "Button", false);
    // The count text and the gift refresh below read mManual, so they must follow this call. First
    // owning an item does not touch that count in CheckIsNewManualItem; taking the reward does the
    // work here.
    AddOneAndCheckAh(AH_TYPE::mManual);
    SetText(manualPanel, "CountText", IntToText(G::P->S.mManual));
    DisplayToast(Green(WithCount(L("zhuanshi"), gold)));
    if (const ManualList* list = ListOf(info.type)) CheckNew(list->newType);
    UpdateManualGiftPanel();
}

// Only shows buttons, and a count equal to the gift's points is enough.
void GameControllerCore::UpdateManualGiftPanel() {
    if (!manualPanel) return;
    eng::Node* content = manualPanel->Find(kGiftContent);
    for (const auto& [id, gift] : G::T->manualGiftInfos) {
        if (G::D->IsManualGiftDone(id) || gift.point > G::P->S.mManual) continue;
        SetShown(content, IntToText(id) + "/Button", true);
    }
    CheckNew(NEW_TYPE::ManualGift);
}
