// The item widget, the selection it fills, the three detail popups and their rich texts.
// Nothing here changes what the player owns; the popups' buttons lead to the handlers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/components.h"
#include "engine/log.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Props the use buttons apply to: one at a time, and also ten or fifty at a time.
constexpr int kUseOne[] = {ITEMID::VipExpPotion, ITEMID::Chest1, ITEMID::Chest2, ITEMID::Chest3,
                           ITEMID::GoldBag};
// The list behind both bulk buttons, UseButton2 and UseButton3. VipExpPotion is left out, so it
// offers single use alone.
constexpr int kUseMany[] = {ITEMID::Chest1, ITEMID::Chest2, ITEMID::Chest3, ITEMID::GoldBag};
// Rows of the prop-source list stop once this many enemies are listed.
constexpr int kSourceListLimit = 50;

// The array length is deduced from the argument, so an id can be added to a list without touching
// a count.
template <size_t N>
bool Contains(const int (&ids)[N], int id) {
    for (int v : ids)
        if (v == id) return true;
    return false;
}

// A property's display name; an unknown code shows as itself (a data fault, logged).
std::string PropertyName(const std::string& code) {
    auto it = G::T->secondPInfos.find(code);
    if (it == G::T->secondPInfos.end()) {
        eng::Log("item text: unknown property " + code);
        return code;
    }
    return it->second.name;
}

bool IsRate(const std::string& code) {
    auto it = G::T->secondPInfos.find(code);
    return it != G::T->secondPInfos.end() && it->second.isRate;
}

// One property line of the details: "   name+value%".
std::string PropertyLine(const std::string& code, int value) {
    // A rate property with value 12 reads as its name, plus sign, "12%"; other properties omit the
    // percent sign. The trailing newline is part of the contract: GetDetailStr strips it when a
    // closing tag must come first.
    return "   " + PropertyName(code) + Mark("+") + IntToText(value) + (IsRate(code) ? "%" : "") + "\n";
}

// The colour and arrow of a comparison with the worn item: green up when better, else red down.
std::string Arrow(int delta) {
    // Zero is not better, so an equal item shows a red 0 with the down arrow.
    const bool up = delta > 0;
    // Widened to long long before taking the absolute value, since the lowest int has no positive
    // counterpart in int.
    return std::string("\t\t<color=#") + (up ? "00ff00ff" : "ff0000ff") + "><size=20>" +
           IntToText(std::llabs(static_cast<long long>(delta))) + (up ? "↑" : "↓") + "</size></color>";
}

// The slot's worn item, or null for kinds without a slot (props).
std::shared_ptr<Item> WornIn(const std::string& type) {
    // The slot table decides what can be worn. Testing it first keeps GetEquipItem from being
    // asked about a kind that has no slot.
    if (!G::T->mainPInfos.contains(type)) return nullptr;
    return GameControllerCore::GetEquipItem(type);
}

// Compares record ids, not item ids, so a second copy of the worn item is not marked as worn.
bool IsWorn(const std::string& type, int id) {
    auto worn = WornIn(type);
    return worn && worn->mId == id;
}

}  // namespace

// Builds the widget and wires its toggle to fill the shared selection G::CS and open a popup.
// Returns null without an item, parent or prefab. An unknown item id still yields a widget, but
// one without images, count or click handler, so callers must not take a non-null result as a
// working one.
eng::Node* GameControllerCore::InitItemToggle(const std::shared_ptr<Item>& item, int panelType,
                                              eng::Node* parent) {
    if (!item || !parent || !itemToggleP) return nullptr;
    eng::Node* w = app.GetScene().Instantiate(*itemToggleP, parent);
    if (!w) return nullptr;
    auto found = G::ItemInfos.find(item->mItemId);
    if (found == G::ItemInfos.end()) {
        eng::Log("InitItemToggle: no item " + IntToText(item->mItemId));
        return w;
    }
    const ItemInfo& info = found->second;
    SetSprite(w, "ItemImage", loadItemImage(info.image));
    SetSprite(w, "ColorImage", app.GetResources().LoadSprite("Sprites/Colors/" + info.color));
    eng::Node* countText = w->Find("CountText");
    if (info.type == "p") {
        countText->SetActive(true);
        SetText(w, "CountText", IntToText(item->mCount));
    } else if (panelType == PANEL_TYPE::Packet) {
        Show(w, "EquipText", IsWorn(info.type, item->mId));
    }
    // Must follow the prop branch above, which switches the count on: a preview hides it for props
    // as well.
    if (panelType == PANEL_TYPE::Other) countText->SetActive(false);

    auto* toggle = w->Get<eng::Toggle>();
    // The handler holds the item by shared pointer, so the item outlives its removal from the bag
    // for as long as the handler exists. The controller is held as a bare pointer and must outlive
    // the widget.
    auto select = [this, item, panelType] {
        auto info = G::ItemInfos.find(item->mItemId);
        if (info != G::ItemInfos.end()) G::CS->itemInfo = info->second;
        G::CS->itemId = item->mItemId;
        G::CS->id = item->mId;
        // Cleared first so that a preview, or a record no longer in the bag, leaves no item
        // selected instead of the one from the previous click. The popup code reads a null item as
        // "no record".
        G::CS->item = nullptr;
        if (item->mId >= 1) {
            auto it = G::Items.find(item->mId);
            if (it != G::Items.end()) G::CS->item = it->second;
        }
        // Comes last because OnClickItemToggle takes no item: it reads everything from the
        // selection filled above.
        OnClickItemToggle(panelType);
    };
    // Here a change in either direction selects, so clicking the same widget again reopens its
    // popup. With the checkmark hidden the toggle works like a plain button.
    if (panelType == PANEL_TYPE::Other || panelType == PANEL_TYPE::Tower) {
        Show(w, "Checkmark", false);
        toggle->AddOnValueChanged([select](bool) { select(); });
    } else if (panelType == PANEL_TYPE::Packet) {
        toggle->AddOnValueChanged([select](bool on) {
            // In the bag the change to off is ignored; otherwise a widget being deselected would
            // put its own item back into the selection.
            if (on) select();
        });
    } else if (panelType == PANEL_TYPE::Shop) {
        // Shop widgets get no handler here. The count text is shown for every kind, not just for
        // props.
        countText->SetActive(true);
    }
    return w;
}

// Fills one of three reused popups from G::CS. Treasures and props return early; what follows them
// is for equipment. Since the popups keep their state between clicks, whatever one selection hides
// or shows must be set again for the next.
void GameControllerCore::OnClickItemToggle(int panelType) {
    const ItemInfo& info = G::CS->itemInfo;
    const bool isTreasure = info.type == "t";
    const bool isProp = info.type == "p";
    // All three are closed before one opens, so a popup of another kind cannot stay up behind the
    // new one.
    for (eng::Node* p : {tDetailPanel, pDetailPanel, eDetailPanel}) p->SetActive(false);
    eng::Node* panel = isTreasure ? tDetailPanel : isProp ? pDetailPanel : eDetailPanel;
    panel->SetActive(true);
    popHideButton->SetActive(true);
    Show(panel, "Buttons", panelType != PANEL_TYPE::Other && panelType != PANEL_TYPE::Tower);

    const eng::Sprite itemSprite = loadItemImage(info.image);
    const eng::Sprite frame = app.GetResources().LoadSprite("Sprites/Colors/" + info.color);
    // The decompose confirmation gets its pictures now, while the selection is at hand, so they
    // already match when it is opened.
    SetSprite(confirmDecomposePanel, "ItemImage", itemSprite);
    SetSprite(confirmDecomposePanel, "ItemImage/ColorImage", frame);

    SetText(panel, "NameText", GetNamStr());
    SetText(panel, "LevelText", IntToText(info.level));
    SetSprite(panel, "ItemImage", itemSprite);
    SetSprite(panel, "ItemImage/ColorImage", frame);
    SetText(panel, "MoneyText", IntToText(DecomposeMoney()));
    // Shown again each time because a worn item hides it, and the next item in the same popup may
    // be one that can be decomposed.
    Show(panel, "Buttons/DecomposeButton", true);

    // Treasures and equipment: the worn piece offers taking it off and cannot be decomposed.
    auto equipButton = [&] {
        // Compares with the selection's record id, so a spare copy of the worn piece still offers
        // putting on and decomposing.
        const bool worn = IsWorn(info.type, G::CS->id);
        if (worn) Show(panel, "Buttons/DecomposeButton", false);
        SetText(panel, "Buttons/EquipButton/Text", L(worn ? "xiexia" : "ZhuangBei"));
    };

    if (isTreasure) {
        equipButton();
        SetText(panel, "DetailText", GetDetailStr());
        SetText(panel, "PropText", IntToText(DecomposeProp()));
        return;
    }
    if (isProp) {
        SetText(panel, "DetailText", info.detail + "\n\n" + GetItemAdventureEnemyStr());
        // Each button is set both ways, shown or hidden, since the previous prop may have allowed
        // a different set.
        Show(panel, "Buttons/UseButton", Contains(kUseOne, info.id));
        Show(panel, "Buttons/UseButton2", Contains(kUseMany, info.id));
        Show(panel, "Buttons/UseButton3", Contains(kUseMany, info.id));
        return;
    }

    // The lookup throws for a type missing from the slot table, so every equipment type needs a
    // row there.
    const auto& slot = G::T->mainPInfos.at(info.type);
    SetText(panel, "TypeText",
            info.type == "w" ? G::T->wTypeInfos.at(info.wType).name : slot.typeName);
    equipButton();

    static const char* const kStars[] = {"mStar1", "mStar2", "mStar3", "mStar4", "mStar5"};
    // Stars lit for the previously selected item are put out first; the loop below only ever
    // lights them.
    for (const char* s : kStars) Show(panel, s, false);
    const std::shared_ptr<Item>& item = G::CS->item;
    const bool isRed = info.color == "r";
    // Needs a real record: a red item without one has no drawn stars to show, and a preview offers
    // no artifact button.
    if (isRed && panelType != PANEL_TYPE::Other && item) {
        Show(panel, "Buttons/ArtifactButton", true);
        Show(panel, "mStar1", true);
        // Slot k holds star k + 1, and it lights when the star level is at least k and the slot is
        // not "n". With level 2, mStar2 set and mStar3 "n", k = 1 lights the second star, k = 2
        // passes the level but fails on "n", and k = 3 fails on the level, so two stars show.
        const std::string* slots[] = {&item->mStar2, &item->mStar3, &item->mStar4, &item->mStar5};
        for (int k = 1; k <= 4; ++k)
            if (item->mStarLevel >= k && *slots[k - 1] != "n") Show(panel, kStars[k], true);
    } else {
        Show(panel, "Buttons/ArtifactButton", false);
    }

    SetText(panel, "QualityText", GetQualityStr());
    SetText(panel, "BasePropertyText", GetBasePropertyStr());
    SetText(panel, "DetailText", GetDetailStr());
    SetText(panel, "PropText", IntToText(DecomposeProp()));
    SetSprite(panel, "PropImage", app.GetResources().LoadSprite("Sprites/Uis/money"));
    // Must stay after the common lines: for red items it overwrites the sprite just set and the
    // coin amount put into MoneyText earlier.
    if (isRed) {
        SetSprite(panel, "PropImage", app.GetResources().LoadSprite("Sprites/Uis/ShenQiSuiPian1"));
        SetText(panel, "MoneyText", IntToText(DecomposeArtifactPiece()));
    }
}

std::string GameControllerCore::GetNamStr() {
    const ItemInfo& info = G::CS->itemInfo;
    const bool isProp = info.type == "p";
    std::string s;
    // Only equipment carries the colour's name in front; treasures and props start with their own
    // name. All are tinted by colour.
    if (!isProp && info.type != "t") s = G::T->colorInfos.at(info.color).name + Mark(":");
    s += info.name;
    // An enhance level of 0 adds nothing, level 3 adds " +3". Without a record there is no level
    // to show.
    if (!isProp && G::CS->item && G::CS->item->mEnhance > 0)
        s += " +" + IntToText(G::CS->item->mEnhance);
    return GetStr(s, info.color);
}

std::string GameControllerCore::GetQualityStr() {
    // Without a record the quality reads as "c", the same one CreateItem's treasures keep.
    return G::T->qualityInfos.at(G::CS->item ? G::CS->item->mQuality : "c").name;
}

// Two lines, the enhanced value and then the base value. The worn item is shown on its own; any
// other item is compared line by line with the worn one.
std::string GameControllerCore::GetBasePropertyStr() {
    const SelectedItem& cs = *G::CS;
    const std::string& name = G::T->mainPInfos.at(cs.itemInfo.type).name;
    const int e = GetBasePropertyEnhanceValue(cs.itemId, cs.id);
    const int b = GetBasePropertyValue(cs.itemId);
    const std::shared_ptr<Item> worn = WornIn(cs.itemInfo.type);
    std::string s = name + Mark(":") + IntToText(e);
    // The selection is the worn item itself, so a comparison would be all zeros. The second line
    // shows instead whether its enhance level has reached EnhanceActive: plain when it has, greyed
    // with a hint naming the needed level when not.
    if (worn && worn->mId == cs.id) {
        s += "\n";
        const int active = G::COMMON->EnhanceActive;
        if (worn->mEnhance >= active)
            s += name + Mark(":") + IntToText(b);
        else
            s += "<color=#808080ff>" + name + Mark(":") + IntToText(b) +
                 "</color>\t\t<color=#ffa500ff><size=15>" + Mark("（") + (WordGap().empty() ? "+ " : "+") + IntToText(active) + WordGap() + L("jihuo") +
                 Mark("）") + "</size></color> ";
        return s;
    }
    // With nothing worn the full values stand as the gain. An enhanced value of 150 against a worn
    // 120 gives 30 up; against an empty slot it gives 150 up.
    int dE = e, dB = b;
    if (worn) {
        dE = e - GetBasePropertyEnhanceValue(worn->mItemId, worn->mId);
        dB = b - GetBasePropertyValue(worn->mItemId);
    }
    s += Arrow(dE) + "\n";
    s += "<color=#808080ff>" + name + Mark(":") + IntToText(b) + "</color>" + Arrow(dB);
    return s;
}

// Joins the sections in a fixed order: description, basic properties, bonus, stars, enchantment.
// The text "n" marks an unused entry throughout, and rich text tags opened in one section are
// closed before the next begins.
std::string GameControllerCore::GetDetailStr() {
    const SelectedItem& cs = *G::CS;
    const ItemInfo& info = cs.itemInfo;
    const std::shared_ptr<Item>& item = cs.item;
    const bool isTreasure = info.type == "t";
    std::string s;
    if (info.detail != "n") s += info.detail + "\n\n";
    if (!isTreasure) s += Mark("【") + L("jiben") + Mark("】") + "\n";
    const int enhance = item ? item->mEnhance : 0;
    // property and value are parallel lists: entry k of one belongs to entry k of the other, so
    // value must be at least as long.
    for (size_t k = 0; k < info.property.size(); ++k)
        if (info.property[k] != "n")
            s += PropertyLine(info.property[k],
                              GetPopertyValue(info, info.value[k], info.property[k], enhance));

    // The bonus section: a hero's own weapon, a suit, or the seal's and mount's fixed bonus.
    std::string bonus = "n";
    // Writes a section title and leaves one colour tag open for the bonus line after it: yellow
    // when the bonus is active, grey with a hint when not. The closing tag is added together with
    // that line further down.
    auto head = [&](const char* key, bool active, const std::string& hint) {
        s += "<color=#FFFF00FF>" + Mark("【") + L(key) + Mark("】");
        s += active ? "\n" : "</color><color=#808080ff>" + WordGap() + "(" + hint + ")\n";
    };
    if (info.type == "w" && info.hero != "n") {
        auto weapon = GetEquipItem("w");
        // Active needs a real record, the same kind of weapon in the slot and the matching hero.
        // Item ids are compared, so a spare copy of the worn weapon also shows as active.
        const bool active = item && weapon && weapon->mItemId == cs.itemId && G::P->S.mHero == info.hero;
        auto hero = G::HeroInfos.find(info.hero);
        head("zhuanshu", active,
             (hero != G::HeroInfos.end() ? hero->second.name : info.hero) + " " + L("jihuo"));
        bonus = info.suit;
    } else if ((info.type == "h" || info.type == "a") && info.suit != "n") {
        // A suit is a helmet and an armor with neighbouring item ids, the armor one higher: helmet
        // 200 pairs with armor 201. Both must be worn, whichever of the two is being looked at.
        // New suits have to keep this numbering.
        auto helmet = GetEquipItem("h");
        auto armor = GetEquipItem("a");
        const bool active =
            item && helmet && armor &&
            (info.type == "h" ? helmet->mItemId == cs.itemId && armor->mItemId == cs.itemId + 1
                              : armor->mItemId == cs.itemId && helmet->mItemId == cs.itemId - 1);
        head("taozhuang", active, L("weijihuo"));
        bonus = info.suit;
    } else if (info.type == "s") {
        head("BinFu", true, "");
        bonus = "fc";
    } else if (info.type == "m") {
        head("ZuoJi", true, "");
        bonus = "fsr";
    }
    if (bonus != "n") {
        std::string line = PropertyLine(bonus, GetPopertyValue(info, 0, bonus, 0));
        // Drops the newline so that the closing colour tag lands on the same line as the bonus.
        line.pop_back();
        s += line + "</color>\n";
    }
    // Stars and enchantment live on the record, so previews stop here, as do treasures.
    if (isTreasure || !item) return s;

    if (info.color == "r") {
        s += "<color=#ff0000ff>" + Mark("【") + L("ShenQi") + Mark("】") + "\n";
        for (const std::string* star :
             {&item->mStar1, &item->mStar2, &item->mStar3, &item->mStar4, &item->mStar5}) {
            if (*star == "n") continue;
            // A star code missing from the table is still listed, with value 0, instead of
            // stopping the popup.
            auto v = G::T->starPInfos.find(*star);
            s += PropertyLine(*star, v == G::T->starPInfos.end() ? 0 : v->second);
        }
        s += "</color>";
    }
    // The level and type lookups throw on unknown keys, so a record whose type is not "n" must
    // carry a level and type that the tables know.
    if (item->mEnchantType != "n") {
        s += "<color=#00ff00ff>" + Mark("【") + L("FuMo") + Mark("】") + "\n   " +
             G::T->enchantLInfos.at(item->mEnchantLevel).colorStr + L("FuMo") + Mark("：") +
             G::T->mainPInfos.at(item->mEnchantType).name + Mark("+") + IntToText(GetEnchantValue(*item)) +
             "</color>";
    }
    return s;
}

// Searches the adventure rows for enemies whose drop list holds the selected item, and lists each
// with its level.
std::string GameControllerCore::GetItemAdventureEnemyStr() {
    const int itemId = G::CS->itemId;
    std::string s = L("huoqutujin") + Mark("： ");
    int matches = 0;
    for (const auto& [id, row] : G::AdventureInfos) {
        for (size_t k = 0; k < row.enemy.size(); ++k) {
            if (row.enemy[k] == "n") continue;
            auto hero = G::HeroInfos.find(row.enemy[k]);
            // An enemy code without a hero entry is passed over, since there is no drop list to
            // search.
            if (hero == G::HeroInfos.end()) continue;
            for (int drop : hero->second.item) {
                if (drop != itemId) continue;
                s += ListItem("Lv" + IntToText(row.enemyLevel[k]) + WordGap() + hero->second.name);
                ++matches;
                // One line per enemy slot, even if its drop list names the item twice.
                break;
            }
        }
        // Tested between rows, so a row is always finished and the list can pass the limit: 49
        // matches before a row with three more end at 52.
        if (matches >= kSourceListLimit) break;
    }
    return matches == 0 ? "" : s;
}
