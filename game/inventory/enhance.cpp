// The enhance forge: one step of G::CS's enhance level per attempt, paid in stones.
// An attempt, won or lost, runs the full save itself; a refusal changes and saves nothing.
#include <cmath>
#include <string>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/custom_audio.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Chance of success by the level before the attempt: levels up to `upTo` succeed when u < chance.
struct EnhanceChance {
    int upTo;
    float chance;
};
// The rows must stay in rising order, because the first one whose upTo covers the level wins.
// Level 5 passes the rows for 2 and 4 and gets 0.6; a level above 14 matches none and gets 0.
constexpr EnhanceChance kChances[] = {{2, 0.9f}, {4, 0.7f}, {7, 0.6f}, {9, 0.4f}, {13, 0.2f}, {14, 0.1f}};

float ChanceAt(int level) {
    for (const EnhanceChance& c : kChances)
        if (level <= c.upTo) return c.chance;
    return 0.0f;
}

// The stone the next step is paid with: 0 once the item is at the cap.
int StoneFor(int enhance) {
    const Common& c = *G::COMMON;
    // Both bounds are exclusive: a level equal to EnhanceActive already needs the second stone,
    // and one equal to EnhanceLimit needs none.
    if (enhance < c.EnhanceActive) return ITEMID::EnhanceStone1;
    if (enhance < c.EnhanceLimit) return ITEMID::EnhanceStone2;
    return 0;
}

// The first stack of a stone, or null.
std::shared_ptr<Item> FirstStack(int itemId) {
    // Callers compare the need with this one stack's count, not with a sum over several stacks.
    for (const auto& [id, item] : G::Items)
        if (item->mItemId == itemId) return item;
    return nullptr;
}

}  // namespace

void GameControllerCore::OnStartEnhancePanel() {
    if (auto* b = enhancePanel->Get<eng::Button>("EnhanceButton")) b->AddOnClick([this] { OnClickEnhanceButton(); });
}

// The need grows with the item's level in steps of five, its colour index and the level being
// aimed at. For level 23, colour index 3 and enhance level 2 on the first stone, c is 5 and the
// need is 5 * 3 * 3 = 45. Without an item the level counts as 0.
int GameControllerCore::GetEnhanceStoneCount() {
    const int e = G::CS->item ? G::CS->item->mEnhance : 0;
    const ItemInfo& info = G::CS->itemInfo;
    const int k = G::T->colorInfos.at(info.color).index;
    const float c = std::ceil(static_cast<float>(info.level) / 5.0f);
    if (e < G::COMMON->EnhanceActive) return TruncToInt(c * static_cast<float>(k * (e + 1)));
    // Left to right in single precision: some needs fall one below the exact product.
    const float step = static_cast<float>(e + 1) * 0.1f;
    // With the second stone the need is about a tenth of what the first formula would give. If
    // level 9 falls in this range, index 4 and c = 6 give 1.0 * 4 * 6 = 24.
    return TruncToInt(step * static_cast<float>(k) * c);
}

void GameControllerCore::UpdateEnhancePanel() {
    const ItemInfo& info = G::CS->itemInfo;
    eng::Node* p = enhancePanel;
    SetText(p, "NameText", GetNamStr());
    SetText(p, "LevelText", IntToText(info.level));
    SetText(p, "Level2Text", "Lv" + IntToText(info.level));
    SetSprite(p, "ItemImage", loadItemImage(info.image));
    SetSprite(p, "ItemImage/ColorImage", app.GetResources().LoadSprite("Sprites/Colors/" + info.color));

    const int e = G::CS->item ? G::CS->item->mEnhance : 0;
    const int stone = StoneFor(e);
    if (stone == ITEMID::EnhanceStone1)
        SetSprite(p, "StuffImage", app.GetResources().LoadSprite("Sprites/Uis/QiangHuaShi1"));
    else if (stone == ITEMID::EnhanceStone2)
        SetSprite(p, "StuffImage", app.GetResources().LoadSprite("Sprites/Uis/GaoJiQiangHuaShi1"));
    SetText(p, "PopertyText", G::T->mainPInfos.at(info.type).name + Mark(":") +
                                  IntToText(GetBasePropertyEnhanceValue(G::CS->itemId, G::CS->id)));
    auto stack = stone ? FirstStack(stone) : nullptr;
    const int owned = stack ? stack->mCount : 0;
    const int need = GetEnhanceStoneCount();
    SetText(p, "StuffCountText", GetStr(IntToText(owned), owned < need ? "r" : "g") + "/" + IntToText(need));
}

void GameControllerCore::OnClickEnhanceButton() {
    const std::shared_ptr<Item> item = G::CS->item;
    if (!item) return;
    const Common& c = *G::COMMON;
    const int e = item->mEnhance;
    if (e >= c.EnhanceLimit) {
        DisplayToast(L("yijindadaozuigaoqianghua") + Mark("！"));
        return;
    }
    const int stone = e < c.EnhanceActive ? ITEMID::EnhanceStone1 : ITEMID::EnhanceStone2;
    const int need = GetEnhanceStoneCount();
    auto stack = FirstStack(stone);
    if (!stack || stack->mCount < need) {
        DisplayToast(L("cailiaobuzu") + Mark("！"));
        return;
    }
    PacketReduceItem(stone, need, 0);

    const float u = eng::Random::Instance().Value01();
    if (u < ChanceAt(e)) {
        DisplayToast(Green(L("chengong") + WordGap() + "+1"));
        item->mEnhance += 1;
        UpdateProperty(TARGET::Player);
        UpdateRolePanel();
        if (item->mEnhance == c.EnhanceActive)
            AddOneAndCheckAh(AH_TYPE::mEnhanceActive);
        else if (item->mEnhance == c.EnhanceLimit)
            AddOneAndCheckAh(AH_TYPE::mEnhanceLimit);
        if (G::A) G::A->PlayEffect("Success", false);
    } else {
        DisplayToast(Red(L("shibai")));
    }
    UpdateEnhancePanel();
    AddOneAndCheckAh(AH_TYPE::mEnhanceCount);
    G::D->SaveTables();
}
