// Wearing and taking off, selling props, decomposing one item or a batch, the confirm and
// sell panels, and the wiring of the detail popups' buttons. Nothing here saves: the change
// reaches the save store with the next full save made elsewhere.
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/components.h"
#include "engine/prefs.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/custom_audio.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Mounts and treasures of these ids give a bonus when decomposed at a good quality.
constexpr int kBonusItemFirst = 402;
// Both ends count, which makes 20 ids.
constexpr int kBonusItemLast = 421;
// Video diamonds from decomposing stop at this total; from then on a chest instead.
constexpr int kBonusGoldAdCap = 5000;

// The batch-decompose switches: toggle, preference key and what it selects.
struct BatchSwitch {
    const char* toggle;
    const char* pref;
    // A null selector marks a switch whose setting is only stored; the batch run skips it.
    bool (*selects)(const ItemInfo& info, const Item& item);
};
// The orange and red switches leave out type "t", while the four lower colours take it too. Red is
// split by quality: "b" belongs to BestToggle and everything else to RToggle, so no item falls
// under both.
const BatchSwitch kBatchSwitches[] = {
    {"WToggle", "batchW", [](const ItemInfo& i, const Item&) { return i.color == "w"; }},
    {"GToggle", "batchG", [](const ItemInfo& i, const Item&) { return i.color == "g"; }},
    {"BToggle", "batchB", [](const ItemInfo& i, const Item&) { return i.color == "b"; }},
    {"PToggle", "batchP", [](const ItemInfo& i, const Item&) { return i.color == "p"; }},
    {"OToggle", "batchO", [](const ItemInfo& i, const Item&) { return i.color == "o" && i.type != "t"; }},
    {"RToggle", "batchR",
     [](const ItemInfo& i, const Item& it) { return i.color == "r" && i.type != "t" && it.mQuality != "b"; }},
    {"BestToggle", "batchBest",
     [](const ItemInfo& i, const Item& it) { return i.color == "r" && i.type != "t" && it.mQuality == "b"; }},
    {"AutoDecomposeToggle", "batchAuto", nullptr},  // read by the fight rewards
};

// Hide and Show expect an existing node and do not test for null.
void Hide(eng::Node* n) { n->SetActive(false); }
void Show(eng::Node* n) { n->SetActive(true); }

// An unknown colour counts as 0, which turns the amounts multiplied by it into 0 instead of
// throwing.
int ColorIndex(const std::string& color) {
    auto it = G::T->colorInfos.find(color);
    return it == G::T->colorInfos.end() ? 0 : it->second.index;
}

// Types without an equipment slot cannot be worn. The comparison uses the id of the single piece,
// not the item id, so a second copy of a worn item is not taken for the worn one.
bool IsWorn(const ItemInfo& info, int id) {
    if (!G::T->mainPInfos.contains(info.type)) return false;
    auto worn = GameControllerCore::GetEquipItem(info.type);
    return worn && worn->mId == id;
}

void PlayDecompose() {
    if (G::A) G::A->PlayEffect("Decompose", false);
}

}  // namespace

// Value of one unit of the selected item. A price in the item table wins over the colour list, and
// a colour in neither gives 0.
int GameControllerCore::DecomposeMoney() {
    const ItemInfo& info = G::CS->itemInfo;
    if (info.money > 0) return info.money;
    static const std::pair<const char*, int> kByColor[] = {{"w", 10}, {"g", 20}, {"b", 30},
                                                           {"p", 40}, {"o", 50}, {"r", 100}};
    for (const auto& [color, money] : kByColor)
        if (info.color == color) return money;
    return 0;
}

// The meaning of the number depends on the type: for "t" it is the colour index, for "p" it is 1,
// and for gear it grows with level and enhancement. Gear of level 23, enhance level 3 and colour
// index 4 gives ceil(23 / 5) = 5, times 12, so 60. Gear that was never enhanced gives 0.
int GameControllerCore::DecomposeProp() {
    const ItemInfo& info = G::CS->itemInfo;
    if (info.type == "t") return ColorIndex(info.color);
    if (info.type == "p") return 1;
    const int e = G::CS->item ? G::CS->item->mEnhance : 0;
    const float c = std::ceil(static_cast<float>(info.level) / 5.0f);
    return TruncToInt(c * static_cast<float>(e * ColorIndex(info.color)));
}

// One piece for each started 30 levels, and at least one: level 30 gives 1, level 31 gives 2, and
// level 0 is raised to 1.
int GameControllerCore::DecomposeArtifactPiece() {
    const int n = CeilToInt(static_cast<float>(G::CS->itemInfo.level) / 30.0f);
    return n < 1 ? 1 : n;
}

// Adds count of a prop to the bag when count is above 0.
static void GainProp(GameControllerCore& gc, int itemId, int count) {
    // Callers pass computed amounts unchecked, so this test keeps empty stacks out of the bag.
    if (count > 0) gc.PacketAddItem(gc.CreateItem(itemId, count, 0, "n"));
}

// What a decomposed red piece of the bonus ids at quality "b", "f" or "g" gives besides.
static void RedBonus(GameControllerCore& gc, int itemId, const std::string& quality) {
    if (itemId < kBonusItemFirst || itemId > kBonusItemLast) return;
    if (quality != "b" && quality != "f" && quality != "g") return;
    const int reward = G::COMMON->VideoRewardCount;
    // The total is compared before the reward is added, so a total just under the cap still
    // receives the full reward and may end above it.
    if (G::P->S.mGoldAd < kBonusGoldAdCap) {
        gc.GainGoldAd(reward);
        gc.DisplayToast(L("shipin") + " " + WithCount(L("zhuanshi"), reward));
        return;
    }
    // The choice is zero-based with three equal weights, while the chest table is keyed from 1,
    // hence index + 1.
    const int index = GameControllerCore::ChooseByProbs({100, 100, 100});
    const int chestId = G::T->chestInfos.at(index + 1).itemId;
    auto chest = gc.CreateItem(chestId, 1, 0, "n");
    gc.DisplayToast(L("huodeyige") + G::ItemInfos.at(chestId).name);
    gc.PacketAddItem(chest);
}

void GameControllerCore::OnStartPopPanels() {
    eng::Prefs& prefs = app.GetPrefs();
    for (const BatchSwitch& sw : kBatchSwitches) {
        auto* t = batchDecomposePanel->Get<eng::Toggle>(sw.toggle);
        if (!t) continue;
        // The stored state is put on the toggle before the change handler is attached, so
        // restoring it does not write the preference back. A switch that was never set starts off.
        t->SetIsOn(prefs.GetInt(sw.pref, 0) == 1);
        std::string key = sw.pref;
        t->AddOnValueChanged([this, key](bool on) { app.GetPrefs().SetInt(key, on ? 1 : 0); });
    }

    OnClick(packetPanel, "DecomposeButton", [this] {
        Show(bgButton);
        Show(batchDecomposePanel);
    });
    OnClick(sellPanel, "SellButton10", [this] { BatchSell(10); });
    OnClick(sellPanel, "SellButton100", [this] { BatchSell(100); });
    OnClick(sellPanel, "SellButton1000", [this] { BatchSell(1000); });
    OnClick(confirmDecomposePanel, "ConfirmButton", [this] { OnClickConfirmDecomposeButton(); });
    OnClick(batchDecomposePanel, "ConfirmButton", [this] { OnClickBatchDecomposeButton(); });

    // Props: sell and use. Using first closes the popup, then acts by the prop.
    OnClick(pDetailPanel, "Buttons/DecomposeButton", [this] { OnClickDecomposeButton(); });
    // The three use buttons share this lambda and each holds its own copy, since the local one is
    // gone once this method returns. VipExpPotion is used one at a time: with a count of 10 or 50
    // only the popup closes.
    auto use = [this](int count) {
        Hide(popHideButton);
        Hide(pDetailPanel);
        const int id = G::CS->itemId;
        if (id == ITEMID::GoldBag)
            OpenGoldBag(count);
        else if (id == ITEMID::VipExpPotion && count == 1)
            UseVipExpPotion();
        else if (id == ITEMID::Chest1 || id == ITEMID::Chest2 || id == ITEMID::Chest3)
            OpenChest(count);
    };
    OnClick(pDetailPanel, "Buttons/UseButton", [use] { use(1); });
    OnClick(pDetailPanel, "Buttons/UseButton2", [use] { use(10); });
    OnClick(pDetailPanel, "Buttons/UseButton3", [use] { use(50); });

    OnClick(tDetailPanel, "Buttons/DecomposeButton", [this] { OnClickDecomposeButton(); });
    OnClick(tDetailPanel, "Buttons/EquipButton", [this] { OnClickEquipButton(); });
    OnClick(tDetailPanel, "Buttons/LevelButton", [this] {
        // Enhance level 5 is the top for treasures; at that point the popup stays open and only
        // the toast appears.
        if (G::CS->item && G::CS->item->mEnhance >= 5) {
            DisplayToast(L("yijindadaozuigaoqianghua"));
            return;
        }
        // The target is stored in G::TS before the treasure panel is refreshed.
        G::TS->itemId = G::CS->itemId;
        G::TS->id = G::CS->id;
        Hide(tDetailPanel);
        Hide(popHideButton);
        Show(bgButton);
        Show(treasureEnhancePanel);
        UpdateTreasureEnhancePanel();
    });

    OnClick(eDetailPanel, "Buttons/DecomposeButton", [this] { OnClickDecomposeButton(); });
    OnClick(eDetailPanel, "Buttons/EquipButton", [this] { OnClickEquipButton(); });
    // The forges open over the backdrop that closes them, on the current selection.
    auto forge = [this](eng::Node* panel, void (GameControllerCore::*refresh)()) {
        // The handler keeps the panel pointer and the refresh method by value, because forge's own
        // parameters end with the call. The pointer is read at wiring time, so the panels must be
        // assigned before this method runs. The refresh comes last, once the panel is visible.
        return [this, panel, refresh] {
            Hide(eDetailPanel);
            Hide(popHideButton);
            Show(bgButton);
            Show(panel);
            (this->*refresh)();
        };
    };
    OnClick(eDetailPanel, "Buttons/EnhanceButton", forge(enhancePanel, &GameControllerCore::UpdateEnhancePanel));
    OnClick(eDetailPanel, "Buttons/QualityButton", forge(qualityPanel, &GameControllerCore::UpdateQualityPanel));
    OnClick(eDetailPanel, "Buttons/EnchantButton", forge(enchantPanel, &GameControllerCore::UpdateEnchantPanel));
    auto star = forge(starPanel, &GameControllerCore::UpdateStarPanel);
    // The star forge needs G::TS filled first, so its opener is wrapped instead of being attached
    // directly.
    OnClick(eDetailPanel, "Buttons/ArtifactButton", [star] {
        G::TS->itemId = G::CS->itemId;
        G::TS->id = G::CS->id;
        star();
    });
    if (auto* button = starPanel->Get<eng::Button>("StarButton"))
        button->AddOnClick([this] { OnClickStarButton(); });
}

// Works as a switch: choosing the piece already worn takes it off, and choosing another of the
// same type replaces it. All refusals come before the first change and leave the popup open.
void GameControllerCore::OnClickEquipButton() {
    const ItemInfo& info = G::CS->itemInfo;
    auto& s = G::P->S;
    if (info.type == "w") {
        // Only type "w" is tied to the hero: its weapon kind must equal the hero's.
        const HeroInfo& hero = G::HeroInfos.at(s.mHero);
        if (info.wType != hero.wType) {
            // English words it "Liu Bei can only use a Sword"; "Use" alone reads as an order.
            const char* uses = WordGap().empty() ? "ShiYong" : "equip.onlyUses";
            DisplayToast(Red(hero.name + WordGap() + L(uses) + WordGap() + G::T->wTypeInfos.at(hero.wType).name));
            return;
        }
    }
    if (s.mLevel < info.level) {
        DisplayToast(Red(L("dengjibuzu") + Mark("！")));
        return;
    }
    for (eng::Node* p : {popHideButton, tDetailPanel, pDetailPanel, eDetailPanel}) Hide(p);

    // The table row names the save field that holds the worn piece's id, so one path serves every
    // slot. A type without a slot would throw here.
    const auto& slot = G::T->mainPInfos.at(info.type);
    eng::Node* rows = equipmentScrollView->Find("Viewport/Content");
    // Rows are named by the id of the single piece. A row that is not in the list is passed over,
    // so the change of equipment does not depend on the list.
    auto markRow = [rows](int id, bool on) {
        if (eng::Node* row = rows->TryFind(IntToText(id))) row->Find("EquipText")->SetActive(on);
    };
    auto worn = GetEquipItem(info.type);
    if (worn) {
        s.SetInt(slot.equipField, 0);
        markRow(worn->mId, false);
    }
    // worn was fetched before the field was cleared, so the comparison still sees the old piece.
    // With 7 worn, choosing 7 leaves the field at 0, while choosing 9 clears 7 and stores 9.
    if (!worn || worn->mId != G::CS->id) {
        s.SetInt(slot.equipField, G::CS->id);
        markRow(G::CS->id, true);
    }
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();

    if (info.type == "s") {
        // The fight works with its own copies of count and speed, so they are taken over after
        // UpdateProperty has run. Only types "s" and "m" touch them.
        G::fightCount = G::P->mFightCount;
        SetText(adventurePanel, "FightCountText", IntToText(G::fightCount));
    } else if (info.type == "m") {
        G::fightSpeed = G::P->mFightSpeedRate;
        // The speed is a percentage: 150 is shown as 1.5.
        SetText(adventurePanel, "FightSpeedText", F2(G::fightSpeed / 100.0f));
    }
}

// Decides how much asking an item needs. Small prop stacks sell at once and larger ones open the
// sell panel. Treasures, red gear and gear with enhancement or enchantment go through the confirm
// panel, and plain gear is decomposed right here.
void GameControllerCore::OnClickDecomposeButton() {
    const ItemInfo& info = G::CS->itemInfo;
    const std::shared_ptr<Item> item = G::CS->item;
    if (!item) return;  // previews have no buttons
    if (info.type == "p") {
        Hide(pDetailPanel);
        // The smallest batch on the sell panel is 10, so a stack below that sells a single unit
        // per click.
        if (item->mCount < 10) {
            BatchSell(1);
            return;
        }
        Show(sellPanel);
        if (auto* img = sellPanel->Get<eng::Image>("ItemImage")) img->SetSprite(loadItemImage(info.image));
        if (auto* img = sellPanel->Get<eng::Image>("ItemImage/ColorImage"))
            img->SetSprite(app.GetResources().LoadSprite("Sprites/Colors/" + info.color));
        SetText(sellPanel, "ItemImage/CountText", IntToText(item->mCount));
        return;
    }
    // This only shows the question. The confirm handler reads G::CS again, so the selection must
    // still be the same item when the player answers.
    auto confirm = [this](const std::string& text) {
        Show(confirmDecomposePanel);
        SetText(confirmDecomposePanel, "ConfirmText", text);
    };
    if (info.type == "t") {
        confirm(L("quedingfenjiebaowu") + "？");
        Hide(tDetailPanel);
        return;
    }
    Hide(eDetailPanel);
    if (info.color == "r") {
        confirm(L("quedingfenjieshenqi") + "？");
    } else if (item->mEnhance > 0 || item->mEnchantLevel > 0) {
        confirm(L("QueDingFenJieQiangHua"));
    } else {
        // Both amounts are read from G::CS and are therefore taken before the item leaves the bag.
        // Enhanced gear went to the confirm panel above, so the stone count is 0 here and the
        // player receives coins alone.
        const int stones = DecomposeProp();
        const int money = DecomposeMoney();
        PacketReduceItem(G::CS->itemId, 1, G::CS->id);
        GainProp(*this, ITEMID::EnhanceStone1, stones);
        GainMoney(money);
        DisplayToast(L("fenjiechenggong"));
        Hide(popHideButton);
        PlayDecompose();
    }
}

// The unit price is read before the stack shrinks. If the stack holds fewer than count, nothing is
// sold and the panels just close.
void GameControllerCore::BatchSell(int count) {
    const int price = DecomposeMoney();
    const std::shared_ptr<Item> stack = G::CS->item;
    if (stack && stack->mCount >= count) {
        PacketReduceItem(G::CS->itemId, count, G::CS->id);
        // The product is formed in 64 bits and then capped: 1000 units at 3000000 make 3000000000,
        // above INT_MAX, and pay 2147483647.
        const int64_t total = static_cast<int64_t>(count) * price;
        const int money = total > INT_MAX ? INT_MAX : static_cast<int>(total);
        GainMoney(money);
        DisplayToast(L("huode") + WordGap() + IntToText(money) + L("jinbi"));
    }
    Hide(sellPanel);
    Hide(popHideButton);
    PlayDecompose();
}

void GameControllerCore::OnClickConfirmDecomposeButton() {
    Hide(confirmDecomposePanel);
    // A copy, not a reference: the branches below still need type, colour and id after the item
    // has been removed, whatever happens to G::CS by then.
    const ItemInfo info = G::CS->itemInfo;
    const std::shared_ptr<Item> item = G::CS->item;
    if (item && info.type == "t") {
        // Red treasures are refused before anything is removed or paid.
        if (info.color == "r") {
            DisplayToast(L("hongbaiwuxianlian") + Mark("！"));
            return;
        }
        const int money = DecomposeMoney();
        const int tears = DecomposeProp();
        PacketReduceItem(G::CS->itemId, 1, G::CS->id);
        GainMoney(money);
        GainProp(*this, ITEMID::Tear, tears);
    } else if (item && info.type != "p") {
        // All three amounts depend on the selection, so they are computed before PacketReduceItem
        // takes the item away.
        const int money = DecomposeMoney();
        const int stones = DecomposeProp();
        const int pieces = DecomposeArtifactPiece();
        PacketReduceItem(G::CS->itemId, 1, G::CS->id);
        GainProp(*this, ITEMID::EnhanceStone1, stones);
        // Stones are paid for every colour. Beyond that, red gear gives artifact pieces and
        // perhaps the bonus instead of coins.
        if (info.color != "r") {
            GainMoney(money);
        } else {
            GainProp(*this, ITEMID::ArtifactPiece, pieces);
            // The local shared pointer keeps the removed item alive, so its quality can still be
            // read.
            RedBonus(*this, info.id, item->mQuality);
        }
    }
    Hide(popHideButton);
    PlayDecompose();
}

void GameControllerCore::OnClickBatchDecomposeButton() {
    Hide(batchDecomposePanel);
    Hide(bgButton);
    // The switches are read once, before the first item goes. The pointers lead into the static
    // table and stay valid for the whole run.
    std::vector<const BatchSwitch*> on;
    for (const BatchSwitch& sw : kBatchSwitches)
        if (sw.selects)
            if (auto* t = batchDecomposePanel->Get<eng::Toggle>(sw.toggle); t && t->IsOn()) on.push_back(&sw);
    if (on.empty()) return;

    // Protection comes before the switches: props, enhanced or enchanted items and worn pieces are
    // kept whatever is switched on. The remaining items need just one matching switch.
    auto taken = [&on](const ItemInfo& info, const Item& item) {
        if (info.type == "p" || item.mEnhance >= 1 || item.mEnchantLevel > 0) return false;
        if (IsWorn(info, item.mId)) return false;
        for (const BatchSwitch* sw : on)
            if (sw->selects(info, item)) return true;
        return false;
    };
    // Each pass takes one item and then searches from the start, because removing it and adding
    // rewards changes G::Items and an iterator held across that could break. The loop ends when
    // nothing matches, so every pass must really remove its item, or the same one would be found
    // again.
    for (;;) {
        std::shared_ptr<Item> next;
        const ItemInfo* nextInfo = nullptr;
        for (const auto& [id, item] : G::Items) {
            auto info = G::ItemInfos.find(item->mItemId);
            if (info == G::ItemInfos.end() || !taken(info->second, *item)) continue;
            next = item;
            nextInfo = &info->second;
            break;
        }
        if (!next) break;
        // The amount methods read only G::CS, so each item is made the current selection first.
        // After the run the selection stays on the last item taken.
        SelectedItem& cs = *G::CS;
        cs.id = next->mId;
        cs.itemId = next->mItemId;
        cs.itemInfo = *nextInfo;
        cs.item = next;
        const ItemInfo& info = cs.itemInfo;
        const int money = DecomposeMoney();
        const int props = DecomposeProp();
        const int pieces = DecomposeArtifactPiece();
        PacketReduceItem(cs.itemId, 1, cs.id);
        // Treasures pay tears and coins and skip the gear rewards below, where the same number
        // would be paid out as stones.
        if (info.type == "t") {
            GainProp(*this, ITEMID::Tear, props);
            GainMoney(money);
            continue;
        }
        if (info.color == "r") {
            GainProp(*this, ITEMID::ArtifactPiece, pieces);
            // next still owns the removed item, which keeps its quality readable.
            RedBonus(*this, info.id, next->mQuality);
        } else {
            GainMoney(money);
        }
        // Enhanced gear was filtered out above, so the amount is 0 for gear and GainProp adds
        // nothing.
        GainProp(*this, ITEMID::EnhanceStone1, props);
    }
    Hide(bgButton);
}
