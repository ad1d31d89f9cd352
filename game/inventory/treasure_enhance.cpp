// Treasure enhance: coins and a level-dependent set of materials raise a treasure one level,
// 0 to 5, always with success. Refusals pay nothing; nothing here saves.
#include <array>

#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/inventory/forge_panels.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

constexpr int kTopLevel = 5;
constexpr int kCoinsPerColour = 10000;
// Material factor per target level 1 to 5.
struct TreasureStuff {
    int itemId;
    // Index 0 belongs to target level 1. A factor of 0 means the material is not needed for that
    // level.
    std::array<float, 5> perLevel;
};
// Read by column, the first level takes SoleStone, EarthStone and ElementPowder, and the second
// swaps the powder for MagicPowder. Levels 3 to 5 take SoleStone, BloodStone and BirdStone, plus
// DragonScale for 3 and 5 or DragonTooth for 4.
constexpr std::array<TreasureStuff, 8> kStuff{{
    {ITEMID::SoleStone, {1, 1, 1, 1, 1}},
    {ITEMID::EarthStone, {1.3f, 1.3f, 0, 0, 0}},
    {ITEMID::ElementPowder, {1.5f, 0, 0, 0, 0}},
    {ITEMID::MagicPowder, {0, 2, 0, 0, 0}},
    {ITEMID::BloodStone, {0, 0, 1, 1, 1}},
    {ITEMID::BirdStone, {0, 0, 1.2f, 1.2f, 1.2f}},
    {ITEMID::DragonScale, {0, 0, 1.4f, 0, 1.4f}},
    {ITEMID::DragonTooth, {0, 0, 0, 1.1f, 0}},
}};

int ColourIndex(const ItemInfo& info) { return G::T->colorInfos.at(info.color).index; }

std::string NameAt(const ItemInfo& info, int level) {
    return G::T->colorInfos.at(info.color).colorStr + info.name + Mark("+") + IntToText(level) + "</color>";
}

// Builds one line per used property, skipping "n" entries. The panel calls it with the current and
// the next level to show both side by side.
std::string PropertiesAt(const ItemInfo& info, int level) {
    std::string text;
    for (int i = 0; i < 5; ++i) {
        const std::string& p = info.property[i];
        if (p == "n") continue;
        const SecondProperty& sp = G::T->secondPInfos.at(p);
        text += sp.name + Mark("+") +
                IntToText(GameControllerCore::GetPopertyValue(info, info.value[i], p, level)) +
                (sp.isRate ? "%" : "") + "\n";
    }
    return text;
}

}  // namespace

// The price doubles with each target level. Colour index 2 costs 2 * 20000 = 40000 coins for level
// 1 and 8 * 20000 = 160000 for level 3.
int GameControllerCore::GetTreasureEnhanceMoney(const ItemInfo& itemInfo, int targetEnhance) {
    return (1 << targetEnhance) * (ColourIndex(itemInfo) * kCoinsPerColour);
}

int GameControllerCore::GetTreasureEnhanceStuff(const ItemInfo& itemInfo, int itemId,
                                                int targetEnhance) {
    // This guards both the shift and the perLevel index, which is only valid for targets 1 to 5.
    if (targetEnhance < 1 || targetEnhance > kTopLevel) return 0;
    // The amount is 2 to the target level, times colour index, times factor, cut down to a whole
    // number. For colour index 3, target 2 and EarthStone that is 4 * 3 * 1.3 = 15.6, so 15.
    for (const auto& s : kStuff)
        if (s.itemId == itemId)
            return TruncToInt(static_cast<float>((1 << targetEnhance) * ColourIndex(itemInfo)) *
                              s.perLevel[targetEnhance - 1]);
    return 0;
}

void GameControllerCore::OnStartTreasureEnhancePanel() {
    forge::BuildMaterialWidgets(*this, treasureEnhancePanel, treasureStuffItemIds, true);
    if (auto* b = treasureEnhancePanel->Get<eng::Button>("Button"))
        b->AddOnClick([this] { OnClickTreasureEnhanceButton(); });
}

void GameControllerCore::UpdateTreasureEnhancePanel() {
    std::shared_ptr<Item> item = forge::Record(G::TS->id);
    if (!item) return;
    const int e = item->mEnhance;
    // At level 5 there is no next level to show, so the panel keeps its old texts;
    // OnClickTreasureEnhanceButton closes it in that case.
    if (e > kTopLevel - 1) return;
    const ItemInfo& info = G::ItemInfos.at(G::TS->itemId);
    SetText(treasureEnhancePanel, "NameText1", NameAt(info, e));
    SetText(treasureEnhancePanel, "NameText2", NameAt(info, e + 1));
    SetText(treasureEnhancePanel, "PropertyText1", PropertiesAt(info, e));
    SetText(treasureEnhancePanel, "PropertyText2", PropertiesAt(info, e + 1));
    const int coins = GetTreasureEnhanceMoney(info, e + 1);
    SetText(treasureEnhancePanel, "MoneyText",
            GetStr(IntToText(coins), G::P->S.mMoney < coins ? "r" : "g"));
    forge::ShowMaterialCounts(
        treasureEnhancePanel, treasureStuffItemIds,
        [&info, e](int id) { return GetTreasureEnhanceStuff(info, id, e + 1); }, false);
}

void GameControllerCore::OnClickTreasureEnhanceButton() {
    std::shared_ptr<Item> item = forge::Record(G::TS->id);
    if (!item) return;
    const int e = item->mEnhance;
    if (e > kTopLevel - 1) {
        DisplayToast(L("yijindadaozuigaoqianghua"));
        return;
    }
    // The target is fixed before anything is paid, so the check, the coin price and the materials
    // taken all use the same level. The test above keeps it within 1 to 5.
    const int t = e + 1;
    const ItemInfo& info = G::ItemInfos.at(G::TS->itemId);
    // Materials are checked before coins, and both before SpendMoney, so a refusal leaves the bag
    // and the purse as they were.
    if (!forge::EnoughMaterials(*this, treasureStuffItemIds,
                                [&info, t](int id) { return GetTreasureEnhanceStuff(info, id, t); }))
        return;
    const int coins = GetTreasureEnhanceMoney(info, t);
    if (G::P->S.mMoney < coins) {
        DisplayToast(L("jinbibuzu") + Mark("！"));
        return;
    }
    SpendMoney(coins);
    for (int id : treasureStuffItemIds) {
        const int price = GetTreasureEnhanceStuff(info, id, t);
        // The list covers materials of all levels. Those with factor 0 for this target come out as
        // 0 and are skipped.
        if (price >= 1) PacketReduceItem(id, price, 0);
    }
    // The level rises in the record before the totals and panels are refreshed, since the panel
    // reads mEnhance back from that record.
    item->mEnhance += 1;
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
    UpdateTreasureEnhancePanel();
    // Once level 5 is reached the refresh above has returned without drawing, so the panel is
    // closed instead of showing the step just finished. The background button may be absent and is
    // tested first.
    if (item->mEnhance > kTopLevel - 1) {
        treasureEnhancePanel->SetActive(false);
        if (bgButton) bgButton->SetActive(false);
    }
}
