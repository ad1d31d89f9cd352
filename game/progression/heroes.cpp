// Heroes: loyalty, unlock and re-roll, the property roll, the choice of the fielded hero with its
// weapon rule, and hero gifts on the hero panel. Only unlock and re-roll save.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/components.h"
#include "game/progression/panel_rows.h"
#include "game/shell/game_controller.h"

using rows::SetShown;
using rows::SetText;

namespace {

// The colour tabs: colour letter, toggle, and the unlock row that gates the tab (0: none).
struct ColorTab {
    // The letter matches HeroInfo::color and is also the prefix of the list's node name.
    const char* color;
    const char* toggle;
    // With 0 the tab handler skips CheckLimitOpen, so the tab is open from the start.
    int limitKey;
};
// The order is the tab order: position k is also the index into the lists of OnStartHeroPanel,
// where the skills and gifts follow at 6 and 7.
constexpr std::array<ColorTab, 6> kColorTabs{{{"w", "ToggleGroup/WToggle", 0},
                                              {"g", "ToggleGroup/GToggle", LIMIT::HeroG},
                                              {"b", "ToggleGroup/BToggle", LIMIT::HeroB},
                                              {"p", "ToggleGroup/PToggle", LIMIT::HeroP},
                                              {"o", "ToggleGroup/OToggle", LIMIT::HeroO},
                                              {"r", "ToggleGroup/RToggle", LIMIT::HeroR}}};

// The denominator of the hero count text. It is a fixed number, not taken from the size of
// HeroInfos, so a change in the number of heroes has to be repeated here.
constexpr int kHeroTotal = 120;
const char* const kGiftContent = "HeroGiftScrollView/Viewport/Content";

std::string ListPath(const std::string& color) { return color + "ScrollView"; }

const ColorInfo& ColorOf(const HeroInfo& hero) { return G::T->colorInfos.at(hero.color); }

// The cap belongs to the colour, so all heroes of one colour need the same number of points.
int CapOf(const HeroInfo& hero) { return ColorOf(hero).heroPoint; }

std::string PointLine(int p, int cap) {
    return L("zhongcheng") + Mark("：") + IntToText(p) + "/" + IntToText(cap);
}

// The bonus line of a rolled property; nothing before the first roll.
std::string PropertyLine(const HeroInfo& hero, const std::string& code) {
    // The amount also comes from the colour: two heroes of one colour with the same property get
    // the same bonus. A code absent from either table gives an empty line.
    auto p = G::T->secondPInfos.find(code);
    const PropertyTable& values = ColorOf(hero).heroPInfos;
    auto v = values.find(code);
    if (p == G::T->secondPInfos.end() || v == values.end()) return "";
    return p->second.name + Mark("+") + IntToText(v->second) + (p->second.isRate ? "%" : "");
}

std::string WeaponTypeName(const HeroInfo& hero) {
    auto w = G::T->wTypeInfos.find(hero.wType);
    return w == G::T->wTypeInfos.end() ? "" : w->second.name;
}

// Accepts a null row, because HeroRow returns null for an unknown hero or before the panel exists.
void SetRowInteractable(eng::Node* row, bool on) {
    if (auto* b = row ? row->Get<eng::Button>() : nullptr) b->SetInteractable(on);
}

}  // namespace

// Rows are named after the hero's key and sit in the list of the hero's colour, as
// OnStartHeroPanel creates them.
eng::Node* GameControllerCore::HeroRow(const std::string& index) {
    auto hero = G::HeroInfos.find(index);
    if (!heroPanel || hero == G::HeroInfos.end()) return nullptr;
    eng::Node* content = heroPanel->Find(ListPath(hero->second.color) + "/Viewport/Content");
    return content ? content->TryFind(index) : nullptr;
}

// Adds one loyalty point and stops at the cap. With a cap of 10, the step from 9 to 10 reveals a
// button; a further point is cut back to 10 and lost. Nothing is spent here: the points go when
// the player presses the button.
void GameControllerCore::GainHeroPoint(const std::string& index) {
    auto found = G::HeroInfos.find(index);
    if (found == G::HeroInfos.end()) return;
    const HeroInfo& hero = found->second;
    const int cap = CapOf(hero);
    int p = G::D->GetHeroPoint(index) + 1;
    if (p > cap) p = cap;
    eng::Node* row = HeroRow(index);
    if (p == cap) {
        // At the cap an unlocked hero is offered a re-roll and a locked one the unlock.
        // OnStartHeroPanel makes the same choice when it builds the row.
        if (G::D->IsHeroDone(index)) {
            SetShown(row, "ResetButton", true);
        } else {
            SetShown(row, "Button", true);
            // OnClickHeroResetButton computes the same mark, so the two expressions must change
            // together.
            CheckNew(ColorOf(hero).index + 14);
        }
    }
    G::D->SetHeroPoint(index, p);
    SetText(row, "PointText", PointLine(p, cap));
}

// Gives every property of the hero's colour the same weight: with four properties, one in four
// each. The chosen number is a position in the table's own order, hence the walk from begin(). The
// result is "n" when nothing could be chosen.
std::string GameControllerCore::RandomHeroProperty(const std::string& index) {
    const PropertyTable& table = ColorOf(G::HeroInfos.at(index)).heroPInfos;
    const std::vector<float> weights(table.size(), 100.0f);
    const int chosen = ChooseByProbs(weights);
    if (chosen < 0) return "n";
    auto it = table.begin();
    std::advance(it, chosen);
    return it->first;
}

// Serves both the unlock button and the re-roll button; whether the hero is already unlocked
// decides which of the two happens. Below the cap the click does nothing, so each unlock or
// re-roll costs a full bar of points.
void GameControllerCore::OnClickHeroResetButton(const std::string& index) {
    auto found = G::HeroInfos.find(index);
    if (found == G::HeroInfos.end()) return;
    const HeroInfo& hero = found->second;
    const int cap = CapOf(hero);
    if (G::D->GetHeroPoint(index) < cap) return;

    G::D->SetHeroPoint(index, 0);
    // Rolled in both cases, so a hero has a property from the moment it is unlocked.
    const std::string property = RandomHeroProperty(index);
    G::D->SetHeroProperty(index, property);
    eng::Node* row = HeroRow(index);
    SetShown(row, "Button", false);
    SetShown(row, "ResetButton", false);
    SetText(row, "PointText", PointLine(0, cap));
    SetText(row, "PropertyText", PropertyLine(hero, property));
    CheckNew(ColorOf(hero).index + 14);

    // Still the state from before this click, because DoneHero is called only in the other branch.
    // Moving that call above the test would make every unlock look like a re-roll.
    if (G::D->IsHeroDone(index)) {
        DisplayToast(L("shuxingshuaxing") + Mark("！"));
        UpdateProperty(TARGET::Player);
        UpdateRolePanel();
        AddOneAndCheckAh(AH_TYPE::mHeroReborn);
    } else {
        G::D->DoneHero(index);
        SetRowInteractable(row, true);
        DisplayToast(L("jiesuowujinag") + WordGap() + Mark("【") + hero.name + Mark("】"));
        AddOneAndCheckAh(AH_TYPE::mHeroCount);
        SetText(heroPanel, "CountText", IntToText(G::P->S.mHeroCount) + "/" + IntToText(kHeroTotal));
        // The search starts at 1, so entry 0 of the list is never matched. A hero found here
        // counts toward the red hero achievement as well as the general one.
        for (size_t k = 1; k < redHeroIndexs.size(); ++k)
            if (redHeroIndexs[k] == index) AddOneAndCheckAh(AH_TYPE::mRedHeroCount);
        UpdateHeroGiftPanel();
    }
    // Runs after both branches, so the spent points, the new property and the unlock are saved
    // together.
    G::D->SaveTables();
}

// Fields an unlocked hero. A worn weapon of another type than the hero's is dealt with first, then
// the marks move and the character is recalculated.
void GameControllerCore::OnClickHeroButton(const std::string& index) {
    auto found = G::HeroInfos.find(index);
    if (found == G::HeroInfos.end() || !G::D->IsHeroDone(index)) return;
    const HeroInfo& hero = found->second;
    auto& s = G::P->S;
    if (s.mWeapon > 0) {
        auto worn = G::Items.find(s.mWeapon);
        // If the worn item or its description cannot be found, info stays at end() and the weapon
        // rule is skipped; the hero is fielded all the same.
        auto info = worn == G::Items.end() ? G::ItemInfos.end() : G::ItemInfos.find(worn->second->mItemId);
        if (info != G::ItemInfos.end() && info->second.wType != hero.wType) {
            // OnClickEquipButton takes no argument and works on the current selection, so all four
            // fields are pointed at the worn weapon before the call.
            G::CS->itemId = worn->second->mItemId;
            G::CS->id = worn->second->mId;
            G::CS->itemInfo = info->second;
            G::CS->item = worn->second;
            OnClickEquipButton();
            DisplayToast(L("qingzhuangbei") + WeaponTypeName(hero) + Mark("！"));
        }
    }
    // Clears marks in this hero's colour list only. A mark left in another colour's list is
    // removed by ClearHeroContent when that tab is opened.
    if (eng::Node* content = heroPanel->Find(ListPath(hero.color) + "/Viewport/Content"))
        for (const auto& row : content->Children()) SetShown(row.get(), "MarkText", false);
    // Has to follow the clearing loop, which would otherwise hide this mark too.
    SetShown(HeroRow(index), "MarkText", true);
    // Set before the updates below, so that they work with the new hero.
    s.mHero = index;
    G::D->CharacterUpdate();
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
}

// Hides the mark of a hero that is no longer fielded. It stops after one row, because
// OnClickHeroButton clears a colour's marks before setting a new one and so leaves at most one
// stale mark per list.
void GameControllerCore::ClearHeroContent(eng::Node* content) {
    if (!content) return;
    for (const auto& row : content->Children()) {
        eng::Node* mark = row->TryFind("MarkText");
        if (mark && mark->ActiveSelf() && row->Name() != G::P->S.mHero) {
            mark->SetActive(false);
            return;
        }
    }
}

void GameControllerCore::UpdateHeroGiftPanel() {
    if (!heroPanel) return;
    eng::Node* content = heroPanel->Find(kGiftContent);
    for (const auto& [id, gift] : G::T->heroGiftInfos) {
        // An exact count is enough: a gift for 10 heroes opens with 10. Claimed gifts are passed
        // over, as their rows are gone.
        if (G::D->IsHeroGiftDone(id) || gift.heroCount > G::P->S.mHeroCount) continue;
        if (eng::Node* button = content->TryFind(IntToText(id) + "/Button")) button->SetActive(true);
    }
    CheckNew(NEW_TYPE::HeroGift);
}

// Wires the tabs, then creates the hero, skill and gift rows. The gift buttons are refreshed last,
// because UpdateHeroGiftPanel finds them through the finished rows.
void GameControllerCore::OnStartHeroPanel() {
    if (!heroPanel) return;
    eng::Node* p = heroPanel;
    // The eight lists, in tab order: six colours, the skills, the gifts.
    std::array<eng::Node*, 8> lists{};
    for (size_t k = 0; k < kColorTabs.size(); ++k) lists[k] = p->Find(ListPath(kColorTabs[k].color));
    lists[6] = p->Find("sScrollView");
    lists[7] = p->Find("HeroGiftScrollView");
    auto showOnly = [lists](size_t shown) {
        for (size_t k = 0; k < lists.size(); ++k) lists[k]->SetActive(k == shown);
    };
    showOnly(0);
    for (size_t k = 0; k < kColorTabs.size(); ++k) {
        const ColorTab tab = kColorTabs[k];
        if (auto* t = p->Get<eng::Toggle>(tab.toggle))
            t->AddOnValueChanged([this, showOnly, lists, tab, k](bool on) {
                if (!on) return;
                // When the tab is still locked the handler leaves here, and the list already on
                // screen stays.
                if (tab.limitKey != 0 && !CheckLimitOpen(tab.limitKey)) return;
                showOnly(k);
                // The hero may have changed to another colour while this list was hidden, so its
                // old mark is removed on opening.
                ClearHeroContent(lists[k]->Find("Viewport/Content"));
            });
    }
    if (auto* t = p->Get<eng::Toggle>("ToggleGroup/SToggle"))
        t->AddOnValueChanged([showOnly](bool) { showOnly(6); });
    if (auto* t = p->Get<eng::Toggle>("ToggleGroup/HeroGiftToggle"))
        t->AddOnValueChanged([showOnly](bool) { showOnly(7); });

    // The first item bound to each hero, in item-id order.
    std::map<std::string, const ItemInfo*> ownItem;
    // emplace ignores a hero that is already present, which is what keeps the first item. The
    // pointers refer into G::ItemInfos and are used only within this call.
    for (const auto& [id, info] : G::ItemInfos)
        if (info.hero != "n" && !info.hero.empty()) ownItem.emplace(info.hero, &info);

    const auto& s = G::P->S;
    for (const auto& [key, hero] : G::HeroInfos) {
        if (!heroButtonP) break;
        eng::Node* content = p->Find(ListPath(hero.color) + "/Viewport/Content");
        eng::Node* row = app.GetScene().Instantiate(*heroButtonP, content);
        row->localScale = {1, 1, 1};
        row->SetName(key);
        // An own copy of the key for the click handlers, which run long after this loop.
        const std::string name = key;
        if (auto* b = row->Get<eng::Button>()) b->AddOnClick([this, name] { OnClickHeroButton(name); });
        // Both buttons share one handler and start hidden; the points and the unlock state below
        // decide which of them, if either, is shown.
        for (const char* path : {"Button", "ResetButton"}) {
            if (auto* b = row->Get<eng::Button>(path))
                b->AddOnClick([this, name] { OnClickHeroResetButton(name); });
            SetShown(row, path, false);
        }
        const int points = G::D->GetHeroPoint(key);
        const int cap = CapOf(hero);
        const bool unlocked = G::D->IsHeroDone(key);
        // A locked hero's row cannot be clicked, but its unlock button is a separate one and is
        // handled below.
        SetRowInteractable(row, unlocked);
        if (unlocked) {
            SetShown(row, "ResetButton", points >= cap);
            SetText(row, "PropertyText", PropertyLine(hero, G::D->GetHeroProperty(key)));
        } else {
            SetText(row, "PropertyText", Red(L("weijiesuo")));
            SetShown(row, "Button", points >= cap);
        }
        SetText(row, "PointText", PointLine(points, cap));
        std::string weapon = "[" + WeaponTypeName(hero) + "]";
        if (auto own = ownItem.find(key); own != ownItem.end()) weapon += " " + own->second->name;
        SetText(row, "WeaponText", weapon);
        std::string skills;
        for (size_t k = 0; k < hero.skill.size(); ++k) {
            if (hero.skill[k] == "n") continue;
            const SkillInfo* skill = G::SkillInfos.Find(hero.skill[k]);
            // A skill missing from the table is shown by its key, so the row still lists it.
            const std::string skillName = skill ? skill->name : hero.skill[k];
            // A red hero's skills after the first are greyed while the player is below the
            // awakening level; at exactly that level they show normally. Other colours are never
            // greyed.
            const bool asleep = hero.color == "r" && k > 0 && s.mLevel < G::COMMON->redHeroAwakeLevel;
            skills += ListItem(asleep ? Gray(skillName) : skillName);
        }
        SetText(row, "SkillText", skills);
        SetText(row, "MarkText", L("yichuzhan"));
        SetShown(row, "MarkText", key == s.mHero);
        SetText(row, "NameText", ColorText(ColorOf(hero).colorStr, hero.name));
        if (auto* img = row->Get<eng::Image>("ItemImage")) img->SetSprite(loadHeroImage(hero.image));
        if (auto* img = row->Get<eng::Image>("ItemImage/ColorImage"))
            img->SetSprite(app.GetResources().LoadSprite("Sprites/Colors/" + hero.color));
    }

    // Every skill of the game, with its effect kept on screen.
    eng::Node* skillContent = lists[6]->Find("Viewport/Content");
    for (const auto& [key, skill] : G::SkillInfos) {
        if (!skillImageP) break;
        eng::Node* row = app.GetScene().Instantiate(*skillImageP, skillContent);
        row->localScale = {1, 1, 1};
        row->SetName(IntToText(skill.id));
        if (const eng::Node* effect = GetSkillTemplate(skill.pIndex)) {
            eng::Node* fx = app.GetScene().Instantiate(*effect, row);
            fx->localPosition = {-200, 0, 0};
            fx->localScale = {1, 1, 1};
            if (auto* d = fx->Get<DestroyByTime>()) d->lifeTime = 0;
        }
        SetText(row, "NameText", skill.name);
        SetText(row, "DetailText", skill.detail);
    }

    SetText(p, "CountText", IntToText(s.mHeroCount) + "/" + IntToText(kHeroTotal));

    eng::Node* gifts = p->Find(kGiftContent);
    for (const auto& [id, gift] : G::T->heroGiftInfos) {
        if (G::D->IsHeroGiftDone(id)) continue;
        // Copied so that the callback keeps the threshold itself; the hero count is read anew at
        // each click.
        const int need = gift.heroCount;
        AddGiftRow(gifts, {.id = id,
                           .itemId = gift.itemId,
                           .count = gift.count,
                           .newType = NEW_TYPE::HeroGift,
                           // English names what is counted: "Unlock 2 generals".
                           .thresholdText = L("jiesuo") + " " + IntToText(need) +
                                            (WordGap().empty() ? "" : WordGap() + L("gewujiang")),
                           .belowThreshold = L("jiesuowujiangshu"),
                           .reached = [need] { return G::P->S.mHeroCount >= need; },
                           .isDone = [id = id] { return G::D->IsHeroGiftDone(id); },
                           .markDone = [id = id] { G::D->DoneHeroGift(id); }});
    }
    UpdateHeroGiftPanel();
}
