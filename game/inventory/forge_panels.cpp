// Pieces the forge panels share: price texts, the item header, the material widgets and the
// material stacks. Nothing here pays, refreshes other panels or saves.
#include "game/inventory/forge_panels.h"

#include "engine/components.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/shell/wiring.h"

namespace forge {

namespace {

// Path below the panel root where the material widgets hang. Building and counting both go through
// it, so the two must keep agreeing on the node.
constexpr const char* kMaterialList = "ScrollView/Viewport/Content";

}  // namespace

// An amount equal to the price counts as enough: 5 owned at price 5 is green, 4 owned is red. Just
// the owned part is wrapped in the colour; the slash and the price stay plain.
std::string OwnedOfPrice(int owned, int price) {
    return GameControllerCore::GetStr(IntToText(owned), owned < price ? "r" : "g") + "/" +
           IntToText(price);
}

void ShowItemHeader(GameControllerCore& gc, eng::Node* panel, const ItemInfo& info, bool level2) {
    SetText(panel, "NameText", gc.GetNamStr());
    SetText(panel, "LevelText", IntToText(info.level));
    if (level2) SetText(panel, "Level2Text", "Lv" + IntToText(info.level));
    if (auto* img = panel->Get<eng::Image>("ItemImage")) img->SetSprite(gc.loadItemImage(info.image));
    if (auto* img = panel->Get<eng::Image>("ItemImage/ColorImage"))
        img->SetSprite(gc.app.GetResources().LoadSprite("Sprites/Colors/" + info.color));
}

void BuildMaterialWidgets(GameControllerCore& gc, eng::Node* panel, std::span<const int> ids,
                          bool showCount) {
    eng::Node* content = panel ? panel->Find(kMaterialList) : nullptr;
    if (!content) return;
    for (int id : ids) {
        // The item is a throwaway preview that never enters the bag. PANEL_TYPE::Other makes
        // InitItemToggle hide the count text, which is why showCount has to switch it on again
        // afterwards.
        eng::Node* w = gc.InitItemToggle(gc.CreateItem(id, 1, 0, "n"), PANEL_TYPE::Other, content);
        if (!w) continue;
        // The name is the key by which ShowMaterialCounts finds the widget again, so it must stay
        // the plain id text.
        w->SetName(IntToText(id));
        w->localScale = {0.8f, 0.8f, 1};
        if (eng::Node* count = w->Find("CountText")) {
            if (showCount) count->SetActive(true);
            count->localPosition = {0, -65, 0};
            if (auto* t = count->Get<eng::Text>()) t->SetAlignment(eng::Text::Align::Center);
        }
    }
}

void ShowMaterialCounts(eng::Node* panel, std::span<const int> ids,
                        const std::function<int(int)>& price, bool countToo) {
    eng::Node* content = panel ? panel->Find(kMaterialList) : nullptr;
    if (!content) return;
    // First pass: each widget is reset to zero owned, because a material without a stack is never
    // met in the bag loop below and would otherwise keep an old amount.
    for (int id : ids) {
        eng::Node* w = content->Find(IntToText(id));
        if (!w) continue;
        const int p = price(id);
        if (auto* t = w->Get<eng::Text>("CountText"))
            t->SetText(GameControllerCore::Red("0") + "/" + IntToText(p));
        w->SetActive(p >= 1);
        if (countToo)
            if (eng::Node* count = w->Find("CountText")) count->SetActive(p >= 1);
    }
    // Second pass, over the bag. With several stacks of one id the last one met overwrites the
    // others, so the amount shown is that of the stack LastStack returns, not a sum.
    for (const auto& [recordId, item] : G::Items) {
        for (int id : ids) {
            if (item->mItemId != id) continue;
            if (auto* t = content->Get<eng::Text>(IntToText(id) + "/CountText"))
                t->SetText(OwnedOfPrice(item->mCount, price(id)));
        }
    }
}

std::shared_ptr<Item> LastStack(int itemId) {
    std::shared_ptr<Item> last;
    for (const auto& [id, item] : G::Items)
        if (item->mItemId == itemId) last = item;
    return last;
}

bool EnoughMaterials(GameControllerCore& gc, std::span<const int> ids, const std::function<int(int)>& price) {
    for (int id : ids) {
        const int p = price(id);
        // A material priced below 1 is not needed, so lacking a stack of it must not refuse the
        // forge.
        if (p < 1) continue;
        std::shared_ptr<Item> stack = LastStack(id);
        // The first short material ends the check, so the player gets one toast however many are
        // short.
        if (!stack || stack->mCount < p) {
            gc.DisplayToast(L("cailiaobuzu") + Mark("！"));
            return false;
        }
    }
    return true;
}

// Uses find rather than indexing, so asking for an unknown id does not add an empty record to the
// bag.
std::shared_ptr<Item> Record(int id) {
    auto it = G::Items.find(id);
    return it == G::Items.end() ? nullptr : it->second;
}

}  // namespace forge
