// The bag: owned items, the equipment capacity, prop stacks and the packet panel's two lists.
// Changes stay in memory; the caller (or a later handler) runs the full save.
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/log.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"

namespace {


// A null result means there is no list to draw in; callers then skip the widgets and still work on
// the records.
eng::Node* ListContent(eng::Node* scrollView) {
    return scrollView ? scrollView->Find("Viewport/Content") : nullptr;
}

// The five hidden beasts among the mounts.
bool IsDragonMount(int itemId) {
    return itemId == 402 || itemId == 406 || itemId == 410 || itemId == 414 || itemId == 418;
}

// Accepts a null row, because a stack can change while its widget does not exist.
void SetCountText(eng::Node* row, int count) {
    if (!row) return;
    if (auto* t = row->Get<eng::Text>("CountText")) t->SetText(IntToText(count));
}

}  // namespace

// Equipment rows the player sees. A row already removed this frame no longer counts, so a
// sort or a removal followed by an add in the same frame does not refuse a free row.
int GameControllerCore::PacketEquipmentRows() {
    if (eng::Node* content = ListContent(equipmentScrollView)) {
        int n = 0;
        for (const auto& row : content->Children())
            if (!row->MarkedForDestroy()) ++n;
        return n;
    }
    // No panel yet: the records themselves.
    int n = 0;
    // Counts everything that is not a prop, including records whose item id is unknown, since
    // those cannot be shown to be props.
    for (const auto& [id, item] : G::Items) {
        auto info = G::ItemInfos.find(item->mItemId);
        if (info == G::ItemInfos.end() || info->second.type != "p") ++n;
    }
    return n;
}

// One bag row: the widget under its list, in the list's group, named by the record id.
static void BuildPacketRow(GameControllerCore& gc, const std::shared_ptr<Item>& item,
                           const ItemInfo& info) {
    // Props go to one list and every other type to the other, the same split that PacketReduceItem
    // uses to find the row again.
    eng::Node* content = ListContent(info.type == "p" ? gc.propScrollView : gc.equipmentScrollView);
    if (!content) return;
    eng::Node* row = gc.InitItemToggle(item, PANEL_TYPE::Packet, content);
    if (!row) return;
    row->localScale = {1, 1, 1};
    // This name is the link between a record and its widget: PacketAddItem and PacketReduceItem
    // look the row up by it, so it must stay the bare record id.
    row->SetName(IntToText(item->mId));
    if (auto* toggle = row->Get<eng::Toggle>()) toggle->SetGroup(content->Get<eng::ToggleGroup>());
    // For these three qualities the level label shows the quality's name instead; props and type
    // "t" keep what InitItemToggle wrote.
    if (info.type != "p" && info.type != "t" &&
        (item->mQuality == "g" || item->mQuality == "f" || item->mQuality == "b")) {
        auto q = G::T->qualityInfos.find(item->mQuality);
        if (q != G::T->qualityInfos.end())
            if (auto* t = row->Get<eng::Text>("LevelText")) t->SetText(q->second.name);
    }
}

// Adds to an existing prop stack or stores a new record. An unknown item or a full bag ends the
// call with nothing added, and the caller gets no result to tell it so.
void GameControllerCore::PacketAddItem(const std::shared_ptr<Item>& item) {
    if (!item) return;
    auto found = G::ItemInfos.find(item->mItemId);
    if (found == G::ItemInfos.end()) {
        eng::Log("PacketAddItem: no item " + IntToText(item->mItemId));
        return;
    }
    const ItemInfo& info = found->second;
    const Common& c = *G::COMMON;
    const bool isProp = info.type == "p";

    if (!isProp) {
        // Only non-props use up the capacity, so props can still be added when the equipment list
        // is full.
        const int n = PacketEquipmentRows();
        if (n >= c.PacketLimit) {
            DisplayToast(L("beibaoyimanwufa"));
            return;
        }
        // The number shown is what stays free after this item: with a limit of 100 and 95 rows it
        // says 4.
        if (n > c.PacketWarn)
            DisplayToast(L("beibaohaishen") + IntToText(c.PacketLimit - n - 1) + L("qinqingli"));
    } else {
        // The first record with the same item id takes the count, and the passed item is then not
        // stored. This path returns before the new-item check and the achievement counts, which
        // run just for new records.
        for (auto& [id, stack] : G::Items) {
            if (stack->mItemId != item->mItemId) continue;
            // A stack stops at the int range instead of wrapping.
            int64_t sum = static_cast<int64_t>(stack->mCount) + item->mCount;
            stack->mCount = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
            if (eng::Node* content = ListContent(propScrollView))
                SetCountText(content->TryFind(IntToText(stack->mId)), stack->mCount);
            MissionCheckProp(item->mItemId, stack->mCount);
            return;
        }
    }

    G::D->PacketItemAdd(item);
    BuildPacketRow(*this, item, info);
    CheckIsNewManualItem(item->mItemId);
    if (isProp) {
        // A new stack reports its own count, while the merge above reports the total, so the
        // mission check sees the amount now held in that stack either way.
        MissionCheckProp(item->mItemId, item->mCount);
    } else if (info.type == "m") {
        MissionCheckMount(item->mItemId);
        AddOneAndCheckAh(AH_TYPE::mMountCount);
        if (IsDragonMount(item->mItemId)) AddOneAndCheckAh(AH_TYPE::mDragonCount);
    } else if (info.type == "t") {
        AddOneAndCheckAh(AH_TYPE::mTreasureDrop);
    } else if (info.type == "w" && info.color == "r") {
        AddOneAndCheckAh(AH_TYPE::mRedWeaponDrop);
    }
}

// A prop is found by item id and its record id is ignored, so callers may pass 0. Anything else is
// found by record id and removed whole, whatever the count.
void GameControllerCore::PacketReduceItem(int itemId, int count, int id) {
    auto found = G::ItemInfos.find(itemId);
    const bool isProp = found != G::ItemInfos.end() && found->second.type == "p";
    std::shared_ptr<Item> record;
    if (isProp) {
        record = PacketGetItem(itemId);
    } else {
        auto it = G::Items.find(id);
        if (it != G::Items.end()) record = it->second;
    }
    if (!record) {
        eng::Log("PacketReduceItem: no record of item " + IntToText(itemId) + " id " + IntToText(id));
        return;
    }
    eng::Node* content = ListContent(isProp ? propScrollView : equipmentScrollView);
    // Looked up while the record still exists, because the name comes from its id. It may be null
    // when the panel is not built.
    eng::Node* row = content ? content->TryFind(IntToText(record->mId)) : nullptr;
    if (isProp) {
        record->mCount -= count;
        // Taking 5 from a stack of 7 leaves 2 and returns here; taking 7 leaves 0 and falls
        // through to the removal, so no empty stack stays in the bag.
        if (record->mCount >= 1) {
            SetCountText(row, record->mCount);
            MissionCheckProp(itemId, record->mCount);
            return;
        }
    }
    // The local shared pointer keeps the record alive while the bag lets go of it.
    G::D->PacketItemDelete(record);
    if (row) row->Destroy();
    MissionCheckProp(itemId, 0);
}

// Returns the first match in the order of G::Items, or null. PacketAddItem merges props by item
// id, which is why one record is enough for them.
std::shared_ptr<Item> GameControllerCore::PacketGetItem(int itemId) {
    for (auto& [id, item] : G::Items)
        if (item->mItemId == itemId) return item;
    return nullptr;
}

// Rebuilds both lists from the records; the order lives in the widgets alone, and G::Items is left
// as it is.
void GameControllerCore::SortPacket() {
    for (eng::Node* content : {ListContent(equipmentScrollView), ListContent(propScrollView)}) {
        if (!content) continue;
        // Destroyed rows may remain among the children for the rest of the frame, which is why
        // PacketEquipmentRows skips marked ones.
        for (const auto& row : content->Children()) row->Destroy();
    }
    struct Entry {
        std::shared_ptr<Item> item;
        const ItemInfo* info;
    };
    std::vector<Entry> entries;
    entries.reserve(G::Items.size());
    for (const auto& [id, item] : G::Items) {
        auto info = G::ItemInfos.find(item->mItemId);
        if (info == G::ItemInfos.end()) {
            eng::Log("SortPacket: no item " + IntToText(item->mItemId));
            // An item without info has no type or level to sort by, so it gets no row but stays in
            // the bag.
            continue;
        }
        entries.push_back({item, &info->second});
    }
    // The passes below swap neighbours on strict comparisons, so equal levels do not swap and keep
    // their id order where no treasure interferes. The treasure rule depends on which side an item
    // stands: a "t" of level 1 before a level 5 weapon stays, while a weapon of level 1 before a
    // level 5 "t" swaps. That is no consistent ordering for std::sort, so the passes cannot simply
    // be replaced by it.
    const size_t n = entries.size();
    // By item id ascending.
    for (size_t m = n; m >= 2; --m)
        for (size_t j = 0; j + 2 <= m; ++j)
            if (entries[j].item->mItemId > entries[j + 1].item->mItemId)
                std::swap(entries[j], entries[j + 1]);
    // By level descending; a treasure on the left of a pair never moves right.
    for (size_t m = n; m >= 2; --m)
        for (size_t j = 0; j + 2 <= m; ++j)
            if (entries[j].info->type != "t" && entries[j].info->level < entries[j + 1].info->level)
                std::swap(entries[j], entries[j + 1]);
    for (const auto& e : entries) BuildPacketRow(*this, e.item, *e.info);
}

// Wires the panel's controls, then fills the lists once through SortPacket. The handlers capture
// this, so the controller must outlive the widgets.
void GameControllerCore::OnStartPacketPanel() {
    if (!packetPanel) return;
    if (auto* b = packetPanel->Get<eng::Button>("SortButton")) b->AddOnClick([this] { SortPacket(); });
    if (equipmentToggle)
        if (auto* t = equipmentToggle->Get<eng::Toggle>())
            t->AddOnValueChanged([this](bool on) {
                // The toggle being switched off is ignored; the one switched on sets both lists
                // and the decompose button by itself.
                if (!on) return;
                if (decomposeButton) decomposeButton->SetActive(true);
                if (equipmentScrollView) equipmentScrollView->SetActive(true);
                if (propScrollView) propScrollView->SetActive(false);
            });
    if (auto* t = packetPanel->Get<eng::Toggle>("PacketToggleGroup/PropToggle"))
        t->AddOnValueChanged([this](bool on) {
            if (!on) return;
            if (decomposeButton) decomposeButton->SetActive(false);
            if (equipmentScrollView) equipmentScrollView->SetActive(false);
            if (propScrollView) propScrollView->SetActive(true);
        });
    SortPacket();
}
