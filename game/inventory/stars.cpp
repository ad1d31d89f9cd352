// Stars: diamonds and five materials fill (or draw anew) the star slot after the red item's
// star level. Refusals pay nothing; a draw refreshes the totals and saves.
#include <array>

#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/inventory/forge_panels.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Price per five item levels (in whole steps): diamonds, then each material.
constexpr int kGoldPerStep = 10;
struct StarStuff {
    int itemId;
    int perStep;
};
// Amounts are per step of five item levels. A level 50 item has 10 steps and needs 130 MagicStone,
// 30 ArtifactPiece, 60 BirdStone, 10 BloodStone and 40 DragonTooth.
constexpr std::array<StarStuff, 5> kStuffPrices{{
    {ITEMID::MagicStone, 13},
    {ITEMID::ArtifactPiece, 3},
    {ITEMID::BirdStone, 6},
    {ITEMID::BloodStone, 1},
    {ITEMID::DragonTooth, 4},
}};
// The star slots 2 to 5, each filled once the star level reaches its index here + 1.
constexpr std::array<const char*, 4> kStarSlots{"mStar2", "mStar3", "mStar4", "mStar5"};

// Integer division drops the remainder: level 34 gives 6 steps, and a level below 5 gives 0, which
// makes every price 0.
int Steps(const ItemInfo& info) { return info.level / 5; }

// The slot after the star level: star level 1 works on "mStar2", ..., 4 on "mStar5".
std::string* WorkSlot(Item& item) {
    std::array<std::string*, 4> slots{&item.mStar2, &item.mStar3, &item.mStar4, &item.mStar5};
    // The test comes before the indexing, so star levels outside 1 to 4 never reach the array. The
    // returned pointer leads into the item itself, so writing through it changes the record.
    if (item.mStarLevel < 1 || item.mStarLevel > 4) return nullptr;
    return slots[item.mStarLevel - 1];
}

}  // namespace

// At level 60 this is 12 steps times 10, or 120 diamonds.
int GameControllerCore::GetStarGold(const ItemInfo& itemInfo) { return kGoldPerStep * Steps(itemInfo); }

// An id outside the table costs 0, and OnClickStarButton takes nothing for a price below 1.
int GameControllerCore::GetStarStuff(const ItemInfo& itemInfo, int itemId) {
    for (const auto& s : kStuffPrices)
        if (s.itemId == itemId) return s.perStep * Steps(itemInfo);
    return 0;
}

void GameControllerCore::OnStartStarPanel() {
    forge::BuildMaterialWidgets(*this, starPanel, starStuffItemIds, false);
}

void GameControllerCore::UpdateStarPanel() {
    // The slots come from the record in G::CS, while the costs further down come from the item id
    // in G::TS, so both selections must be set before this call.
    std::shared_ptr<Item> item = G::CS->item;
    if (!item) return;
    // All marks are switched off first; the loop then turns on only those of filled slots.
    for (const char* mark : kStarSlots) starPanel->Find(mark)->SetActive(false);
    std::string s = "n";
    const std::array<const std::string*, 4> slots{&item->mStar2, &item->mStar3, &item->mStar4,
                                                  &item->mStar5};
    // After the loop s holds the last slot visited, which for star levels 1 to 4 is the one
    // WorkSlot picks. At star level 3 the loop visits mStar2, mStar3 and mStar4, and s ends as
    // mStar4. At level 0 it stays "n".
    for (int k = 1; k <= 4 && item->mStarLevel >= k; ++k) {
        s = *slots[k - 1];
        if (s != "n") starPanel->Find(kStarSlots[k - 1])->SetActive(true);
    }
    // "n" stands for an empty slot. It has to be ruled out before the lookups, and it also decides
    // the button's label.
    if (s != "n") {
        const SecondProperty& p = G::T->secondPInfos.at(s);
        SetText(starPanel, "PropertyText",
                p.name + Mark("+") + IntToText(G::T->starPInfos.at(s)) + (p.isRate ? "%" : ""));
        SetText(starPanel, "StarButton/Text", L("XiXin"));
    } else {
        SetText(starPanel, "PropertyText", "");
        SetText(starPanel, "StarButton/Text", L("ShenXin"));
    }
    const ItemInfo& costRow = G::ItemInfos.at(G::TS->itemId);
    forge::ShowItemHeader(*this, starPanel, G::CS->itemInfo, false);
    const int gold = GetStarGold(costRow);
    SetText(starPanel, "GoldText", GetStr(IntToText(gold), G::P->S.mGold < gold ? "r" : "g"));
    forge::ShowMaterialCounts(starPanel, starStuffItemIds,
                              [&costRow](int id) { return GetStarStuff(costRow, id); }, true);
}

void GameControllerCore::OnClickStarButton() {
    std::shared_ptr<Item> item = forge::Record(G::TS->id);
    if (!item) return;
    const ItemInfo& info = G::ItemInfos.at(G::TS->itemId);
    if (!forge::EnoughMaterials(*this, starStuffItemIds, [&info](int id) { return GetStarStuff(info, id); })) return;
    const int gold = GetStarGold(info);
    if (G::P->S.mGold < gold) {
        DisplayToast(L("cailiaobuzu") + Mark("！"));
        return;
    }
    std::string* slot = WorkSlot(*item);
    // This is the last refusal and must stay ahead of SpendGold, so that an item without a working
    // slot costs nothing.
    if (!slot) return;
    SpendGold(gold);
    for (int id : starStuffItemIds) {
        const int price = GetStarStuff(info, id);
        if (price >= 1) PacketReduceItem(id, price, 0);
    }
    *slot = RandomStarType(*item);
    // The totals are rebuilt once the new star is in its slot, and before the panels are redrawn.
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
    UpdateStarPanel();
    AddOneAndCheckAh(AH_TYPE::mArtifactReset);
    G::D->SaveTables();
}
