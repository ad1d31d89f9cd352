// The smithy: recipe rows as the player's level reaches them, the selected recipe's price and
// materials, and making it. Nothing here saves; the next full save keeps what was made.
#include <string>

#include "engine/components.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/inventory/forge_panels.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

constexpr int kDefaultPricePerLevel = 400;
constexpr float kRecipeScale = 0.8f;
constexpr float kMaterialScale = 0.7f;

// A preview of an item id as the selection: no record behind it.
void SelectPreview(int itemId) {
    // Both ids are written before the table lookup, and at() throws for an id that G::ItemInfos
    // lacks. The null item marks the selection as having no record, which is what makes
    // UpdateStarPanel return early on a preview.
    G::CS->itemId = itemId;
    G::CS->id = 0;
    G::CS->itemInfo = G::ItemInfos.at(itemId);
    G::CS->item = nullptr;
}

// A missing stack counts as 0, so the detail panel and the make check can compare amounts without
// testing for null.
int OwnedCount(GameControllerCore& gc, int itemId) {
    std::shared_ptr<Item> stack = gc.PacketGetItem(itemId);
    return stack ? stack->mCount : 0;
}

}  // namespace

// A positive price in the recipe row wins. Otherwise the price is colour index times item level
// times 400, so index 3 at level 10 costs 3 * 10 * 400 = 12000. The detail panel and the make
// button both call this, which keeps the shown price equal to the charged one.
int GameControllerCore::GetSmithyMoney(int itemId) {
    const SmithyInfo& recipe = G::SmithyInfos.at(itemId);
    if (recipe.money > 0) return recipe.money;
    const ItemInfo& info = G::ItemInfos.at(itemId);
    return G::T->colorInfos.at(info.color).index * info.level * kDefaultPricePerLevel;
}

void GameControllerCore::OnStartSmithyPanel() {
    eng::Node* equipList = smithyPanel->Find("EquipmentScrollView");
    eng::Node* propList = smithyPanel->Find("PropScrollView");
    eng::Node* detail = smithyPanel->Find("DetailPanel");
    equipList->SetActive(true);
    propList->SetActive(false);
    // The node pointers are captured by value because the toggles keep this lambda after the
    // method has returned. The detail is hidden on each switch, since it may describe a recipe of
    // the list just left.
    auto showList = [equipList, propList, detail](bool equipment) {
        equipList->SetActive(equipment);
        propList->SetActive(!equipment);
        detail->SetActive(false);
    };
    if (auto* t = smithyPanel->Get<eng::Toggle>("ToggleGroup/EquipmentToggle"))
        t->AddOnValueChanged([showList](bool on) {
            // The callback also receives false. Reacting only to true keeps the toggle being
            // switched off from choosing a list as well.
            if (on) showList(true);
        });
    if (auto* t = smithyPanel->Get<eng::Toggle>("ToggleGroup/PropToggle"))
        t->AddOnValueChanged([showList](bool on) {
            if (on) showList(false);
        });
    if (auto* b = smithyPanel->Get<eng::Button>("DetailPanel/MakeButton"))
        b->AddOnClick([this] { OnClickSmithyMakeButton(); });
    // Passing true builds the first rows without raising the "new" marks.
    UpdateSmithyPanel(true);
}

void GameControllerCore::UpdateSmithyPanel(bool isStart) {
    if (!smithyPanel) return;
    eng::Node* equipContent = smithyPanel->Find("EquipmentScrollView/Viewport/Content");
    eng::Node* propContent = smithyPanel->Find("PropScrollView/Viewport/Content");
    if (!equipContent || !propContent) return;
    const int level = G::P->S.mLevel;
    SmithyLook& last = smithyLook;
    // The recipe table is walked only when something has changed since the last complete pass: the
    // level, either content node, or the children of one of them. A row removed elsewhere
    // therefore gets rebuilt on the next call.
    if (last.level == level && last.equip == equipContent && last.prop == propContent &&
        last.equipVersion == equipContent->ChildrenVersion() && last.propVersion == propContent->ChildrenVersion())
        return;
    bool added = false;
    bool complete = true;  // every recipe up to the level has its row
    for (const auto& [id, recipe] : G::SmithyInfos) {
        const ItemInfo& info = G::ItemInfos.at(id);
        if (info.level > level) continue;
        const bool isProp = info.type == "p";
        eng::Node* content = isProp ? propContent : equipContent;
        const std::string name = IntToText(id);
        // The row's name is its recipe id as text, so an existing row is found here and never
        // added twice.
        if (content->TryFind(name)) continue;
        eng::Node* row = InitItemToggle(CreateItem(id, 1, 0, "n"), PANEL_TYPE::Smithy, content);
        // A row that could not be built leaves the pass incomplete, which stops it from being
        // remembered below, and the remaining recipes are still tried.
        if (!row) {
            complete = false;
            continue;
        }
        // This must stay the same text that TryFind looks up above, or each pass would add the row
        // again.
        row->SetName(name);
        row->localScale = {kRecipeScale, kRecipeScale, kRecipeScale};
        if (!isProp) SetText(row, "LevelText", "Lv" + IntToText(info.level));
        if (auto* toggle = row->Get<eng::Toggle>()) {
            toggle->SetGroup(content->Get<eng::ToggleGroup>());
            // The id is copied into the lambda because the loop variable is gone by the time the
            // player clicks. SelectPreview has to run first, as OnClickSmithyItemToggle reads the
            // recipe from G::CS.
            toggle->AddOnValueChanged([this, recipeId = id](bool on) {
                if (!on) return;
                SelectPreview(recipeId);
                OnClickSmithyItemToggle();
            });
        }
        added = true;
    }
    // The child versions are read after the rows were added, so this pass's own additions do not
    // look like a change next time. An incomplete pass stores a blank look instead of the current
    // one, so that missing rows are tried again.
    last = complete ? SmithyLook{level, equipContent, propContent, equipContent->ChildrenVersion(),
                                 propContent->ChildrenVersion()}
                    : SmithyLook{};
    if (added && !isStart) {
        ShowNew(NEW_TYPE::Smithy, true);
        ShowNew(NEW_TYPE::Mount, true);
        UpdateMountPanel();
    }
}

void GameControllerCore::OnClickSmithyItemToggle() {
    // OnClickSmithyMakeButton reads the recipe from G::TS, so this copy ties the button to the
    // recipe in the detail panel even if G::CS moves on.
    G::TS->itemId = G::CS->itemId;
    eng::Node* detail = smithyPanel->Find("DetailPanel");
    detail->SetActive(true);
    const ItemInfo& info = G::CS->itemInfo;
    // Props and equipment share the same text nodes. Each branch blanks the ones it does not use,
    // or text from the previously selected recipe would stay visible.
    if (info.type == "p") {
        SetText(detail, "PropDetailText", info.detail);
        SetText(detail, "NameText", G::T->colorInfos.at(info.color).colorStr + info.name + "</color>");
        SetText(detail, "BasePropertyText", "");
        SetText(detail, "DetailText", "");
    } else {
        SetText(detail, "PropDetailText", "");
        SetText(detail, "NameText", GetNamStr());
        SetText(detail, "BasePropertyText", GetBasePropertyStr());
        SetText(detail, "DetailText", GetDetailStr());
    }
    SetText(detail, "MoneyText", IntToText(GetSmithyMoney(G::CS->itemId)));

    eng::Node* icons = detail->Find("Content");
    // Icons of the previous recipe go first, because the loop below only adds.
    for (const auto& icon : icons->Children()) icon->Destroy();
    const SmithyInfo& recipe = G::SmithyInfos.at(G::CS->itemId);
    for (int i = 0; i < 5; ++i) {
        const std::string countPath = "CountText" + IntToText(i);
        const int stuff = recipe.decompose[i];
        // A recipe has five material slots, and an id of 0 or less means an empty one. Its count
        // text is hidden so that no number from another recipe remains.
        if (stuff <= 0) {
            Show(detail, countPath, false);
            continue;
        }
        const int owned = OwnedCount(*this, stuff);
        Show(detail, countPath, true);
        SetText(detail, countPath, forge::OwnedOfPrice(owned, recipe.count[i]));
        if (eng::Node* w = InitItemToggle(CreateItem(stuff, 1, 0, "n"), PANEL_TYPE::Other, icons))
            w->localScale = {kMaterialScale, kMaterialScale, kMaterialScale};
    }
}

void GameControllerCore::OnClickSmithyMakeButton() {
    // Price, materials and bag space are all checked before the first payment, so each refusal can
    // simply return with nothing to undo.
    const int recipeId = G::TS->itemId;
    auto found = G::SmithyInfos.find(recipeId);
    if (found == G::SmithyInfos.end()) return;
    const SmithyInfo& recipe = found->second;
    const ItemInfo& info = G::ItemInfos.at(recipeId);
    const int price = GetSmithyMoney(recipeId);
    if (G::P->S.mMoney < price) {
        DisplayToast(L("jinbibuzu"));
        return;
    }
    for (int i = 0; i < 5; ++i)
        if (recipe.decompose[i] > 0 && OwnedCount(*this, recipe.decompose[i]) < recipe.count[i]) {
            DisplayToast(L("cailiaobuzu"));
            return;
        }
    // Equipment needs a free row before anything is paid for it.
    if (info.type != "p" && PacketEquipmentRows() >= G::COMMON->PacketLimit) {
        DisplayToast(L("beibaoyimanwufa"));
        return;
    }
    // No refusal follows this point: coins and materials are taken, then the item is created and
    // added.
    SpendMoney(price);
    for (int i = 0; i < 5; ++i)
        if (recipe.decompose[i] > 0) PacketReduceItem(recipe.decompose[i], recipe.count[i], 0);
    PacketAddItem(CreateItem(recipeId, 1, 0, "n"));
    // The made recipe is selected again and its detail redrawn after the payment, so the owned
    // counts are read from the bag as it now stands.
    SelectPreview(recipeId);
    OnClickSmithyItemToggle();
    DisplayToast(L("dazaoyijian") + "[Lv" + IntToText(info.level) + WordGap() + info.name + "]");
    AddOneAndCheckAh(AH_TYPE::mSmithyCount);
}
