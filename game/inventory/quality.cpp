// Quality re-roll: coins and magic stones draw the selected item's quality bonus anew (it may
// come out lower). Refusals pay nothing; a re-roll refreshes the totals and saves.
#include <cmath>

#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/inventory/forge_panels.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Coins per colour index for every five item levels; the stone price uses the same formula without
// this factor.
constexpr int kCoinsPerColour = 250;

// The item level over 5, in single precision.
float LevelFifths() { return static_cast<float>(G::CS->itemInfo.level) / 5.0f; }

// Throws for a colour missing from the table, so both prices need a valid selection.
int ColourIndex() { return G::T->colorInfos.at(G::CS->itemInfo.color).index; }

int OwnedStones(GameControllerCore& gc) {
    // No stack at all counts as zero stones, so the panel can still print the price.
    std::shared_ptr<Item> stack = gc.PacketGetItem(ITEMID::MagicStone);
    return stack ? stack->mCount : 0;
}

}  // namespace

// At item level 10 and colour index 3 this is 2 * 750 = 1500 coins.
int GameControllerCore::GetQualityMoneyCount() {
    return CeilToInt(LevelFifths() * static_cast<float>(ColourIndex() * kCoinsPerColour));
}

// Rounded up, so a fraction costs a whole stone: level 12 with colour index 3 gives 2.4 * 3 = 7.2,
// hence 8.
int GameControllerCore::GetQualityStoneCount() {
    return CeilToInt(LevelFifths() * static_cast<float>(ColourIndex()));
}

void GameControllerCore::OnStartQualityPanel() {
    if (auto* b = qualityPanel->Get<eng::Button>("QualityButton"))
        b->AddOnClick([this] { OnClickQualityButton(); });
}

void GameControllerCore::UpdateQualityPanel() {
    std::shared_ptr<Item> item = G::CS->item;
    if (!item) return;
    const ItemInfo& info = G::CS->itemInfo;
    forge::ShowItemHeader(*this, qualityPanel, info, true);
    SetText(qualityPanel, "QualityText", GetQualityStr());
    const int v = GetBasePropertyEnhanceValue(G::CS->itemId, G::CS->id);
    // Taking the current bonus off gives the value at a bonus of 0, the low end of the range; the
    // high end adds the largest bonus. With value 130, bonus 10 and maximum 40 the panel shows
    // 120~160.
    const int low = v - item->mQualityExt;
    SetText(qualityPanel, "PopertyText",
            G::T->mainPInfos.at(info.type).name + Mark(":") + IntToText(v) + "\n" + L("quzhifanwei") +
                Mark(":") + "(" + IntToText(low) + "~" + IntToText(low + MaxQualityExt(*item)) + ")");
    SetText(qualityPanel, "MoneyCountText",
            forge::OwnedOfPrice(G::P->S.mMoney, GetQualityMoneyCount()));
    SetText(qualityPanel, "StuffCountText", forge::OwnedOfPrice(OwnedStones(*this), GetQualityStoneCount()));
}

void GameControllerCore::OnClickQualityButton() {
    std::shared_ptr<Item> item = G::CS->item;
    if (!item) return;
    const int coins = GetQualityMoneyCount();
    const int stones = GetQualityStoneCount();
    std::shared_ptr<Item> stack = PacketGetItem(ITEMID::MagicStone);
    // Both prices are checked before either is paid, so a refusal leaves coins and stones
    // untouched.
    if (!stack || stack->mCount < stones || G::P->S.mMoney < coins) {
        // Coins are named first when both are short.
        DisplayToast(L(G::P->S.mMoney < coins ? "jinbibuzu" : "cailiaobuzu") + Mark("！"));
        return;
    }
    PacketReduceItem(ITEMID::MagicStone, stones, 0);
    SpendMoney(coins);
    // Replaces the old bonus without comparing. RandomQualityExt halves the ceiling in half of the
    // draws: with a maximum of 40, those stay at 20 or below.
    item->mQualityExt = RandomQualityExt(*item);
    // The totals are recomputed before the panels that display them are redrawn, and the save
    // comes last so that it holds the payment and the new bonus together.
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
    UpdateQualityPanel();
    AddOneAndCheckAh(AH_TYPE::mQualityCount);
    G::D->SaveTables();
}
