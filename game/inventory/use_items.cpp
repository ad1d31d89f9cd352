// Using props from the prop popup (which closes itself first): chests open into random items,
// gold bags into diamonds, the VIP potion into diamonds within the VIP level's cap. Chests and
// bags save; the potion leaves its change to the next full save.
#include <array>
#include <vector>

#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"

namespace {

struct ChestContents {
    int chestId;
    std::vector<int> fixed;              // each entry equally likely
    std::array<const char*, 3> colours;  // treasure colours, weighted as kColourWeights
};

const std::array<ChestContents, 3> kChests{{
    {ITEMID::Chest1, {24, 36, 39, 48, 54, 60, 62}, {"w", "g", "b"}},
    {ITEMID::Chest2, {25, 37, 46, 49, 50, 55, 57, 63, 64, 68, 30}, {"g", "b", "p"}},
    {ITEMID::Chest3, {26, 28, 31, 38, 51, 52, 53, 58, 65, 66, 67, 69, 70, 71, 72}, {"b", "p", "o"}},
}};
const std::vector<float> kColourWeights{8500, 1400, 100};
// Below this draw a chest gives an item of its fixed list, else a treasure.
constexpr float kFixedShare = 0.8f;
// Treasures above this id never come out of a chest.
constexpr int kChestTreasureMaxId = 155;
constexpr int kPotionDiamonds = 10;

const ChestContents* FindChest(int itemId) {
    for (const auto& c : kChests)
        if (c.chestId == itemId) return &c;
    return nullptr;
}

// Every treasure of a colour a chest can hold, in id order.
std::vector<int> TreasurePool(const std::string& colour) {
    std::vector<int> pool;
    for (const auto& [id, info] : G::ItemInfos)
        if (info.type == "t" && info.color == colour && id <= kChestTreasureMaxId) pool.push_back(id);
    return pool;
}

}  // namespace

void GameControllerCore::OpenChest(int count) {
    const ChestContents* chest = FindChest(G::CS->itemId);
    if (!chest) return;
    std::shared_ptr<Item> stack = PacketGetItem(chest->chestId);
    if (!stack || stack->mCount < count) return;
    // One free row per chest, so no drawn item is refused afterwards.
    if (G::COMMON->PacketLimit - PacketEquipmentRows() < count) {
        DisplayToast(L("beibaoyimanwufa"));
        return;
    }
    PacketReduceItem(chest->chestId, count, 0);

    std::array<std::vector<int>, 3> pools;
    std::array<bool, 3> poolBuilt{};
    eng::Random& random = eng::Random::Instance();
    for (int n = 0; n < count; ++n) {
        const std::vector<int>* list = &chest->fixed;
        if (random.Value01() >= kFixedShare) {
            const int k = ChooseByProbs(kColourWeights);
            if (!poolBuilt[k]) {
                pools[k] = TreasurePool(chest->colours[k]);
                poolBuilt[k] = true;
            }
            // A colour without treasures gives an item of the fixed list instead.
            if (!pools[k].empty()) list = &pools[k];
        }
        const int itemId = (*list)[random.Range(0, static_cast<int>(list->size()))];
        std::shared_ptr<Item> item = CreateItem(itemId, 1, 0, "n");
        PacketAddItem(item);
        const ItemInfo& info = G::ItemInfos.at(itemId);
        if (count == 1 || (info.type == "t" && info.color == "o")) DisplayItemToast(*item);
        AddOneAndCheckAh(AH_TYPE::mChest);
    }
    G::D->SaveTables();
}

void GameControllerCore::OpenGoldBag(int count) {
    if (G::CS->itemId != ITEMID::GoldBag) return;
    std::shared_ptr<Item> stack = PacketGetItem(ITEMID::GoldBag);
    if (!stack || stack->mCount < count) return;
    PacketReduceItem(ITEMID::GoldBag, count, 0);
    // One draw for all the bags.
    const int gold = count * eng::Random::Instance().Range(1, 11);
    GainGoldAh(gold);
    DisplayToast(Green(WithCount(L("zhuanshi"), gold)));
    G::D->SaveTables();
}

void GameControllerCore::UseVipExpPotion() {
    std::shared_ptr<Item> stack = PacketGetItem(ITEMID::VipExpPotion);
    if (!stack) return;
    const int cap = G::T->vipInfos.at(G::P->S.mVipLevel).exchangeCount;
    if (G::P->S.mGoldExchange < cap) {
        PacketReduceItem(ITEMID::VipExpPotion, 1, 0);
        GainGoldExchange(kPotionDiamonds);
        DisplayToast(Green(WithCount(L("duihuanzhanshi"), kPotionDiamonds)));
    } else {
        DisplayToast(L("zuiduoduihuan") + IntToText(cap) + WordGap() + L("zhuanshi") + Mark("！") + L("qintishenvip"));
    }
}
