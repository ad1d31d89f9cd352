#pragma once
// Pieces the forge panels share: price texts, the item header, the material widgets and the
// material stacks. Each works on the panel it is given; the caller refreshes, pays and saves.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "game/shell/game_controller.h"

namespace forge {

// The owned amount, red when below the price, else green, then "/" and the price.
std::string OwnedOfPrice(int owned, int price);
// "NameText", "LevelText", "ItemImage" and "ItemImage/ColorImage" of the item header; also
// "Level2Text" ("Lv" + level) on panels that have it.
void ShowItemHeader(GameControllerCore& gc, eng::Node* panel, const ItemInfo& info, bool level2);
// One preview widget per material under "ScrollView/Viewport/Content", named by its id, at
// scale 0.8 with its count centred below the icon (shown when showCount is set).
void BuildMaterialWidgets(GameControllerCore& gc, eng::Node* panel, std::span<const int> ids,
                          bool showCount);
// The materials' "CountText": red "0" / price first, then the owned amounts of the stacks in
// the bag; a widget is shown only when its price is at least 1 (its count text too, when
// countToo is set).
void ShowMaterialCounts(eng::Node* panel, std::span<const int> ids,
                        const std::function<int(int)>& price, bool countToo);
// The last stack of an item id met in the bag, or null: the stack these forges pay from.
std::shared_ptr<Item> LastStack(int itemId);
// Whether the last stack of each material priced at 1 or more holds its price; when one does
// not, the "not enough materials" toast.
bool EnoughMaterials(GameControllerCore& gc, std::span<const int> ids, const std::function<int(int)>& price);
// The item's record of the selection id, or null.
std::shared_ptr<Item> Record(int id);

}  // namespace forge
