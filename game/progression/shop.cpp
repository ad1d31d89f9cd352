// The shop: its tabs, the normal offers, the VIP and pack lists, offer selection and purchase,
// and the hidden merchant's refill. Nothing here saves; the next full save stores a purchase.
#include <array>
#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/progression/panel_rows.h"
#include "game/shell/game_controller.h"

using rows::SetShown;
using rows::SetText;

namespace {

// Shop rows up to this id are normal offers; the ones above are the hidden merchant's.
constexpr int kLastNormalOffer = 100;
// This counts draws, not offers: a draw that repeats an offer is dropped, so a refill adds between
// none and five rows.
constexpr int kHideDraws = 5;

const char* const kPropContent = "PropScrollView/Viewport/Content";
const char* const kHideContent = "HideScrollView/Viewport/Content";
const char* const kVipContent = "VipScrollView/Viewport/Content";
const char* const kRechargeContent = "RechargeScrollView/Viewport/Content";

// The five lists in tab order: Prop, Hide, Recharge, Gift, Vip.
constexpr std::array<const char*, 5> kLists{"PropScrollView", "HideScrollView",
                                            "RechargeScrollView", "GiftScrollView",
                                            "VipScrollView"};
// The values index kLists, so both must keep the same order.
enum ShopList { kProp, kHide, kRecharge, kGift, kVip };

// An id missing from the item table is not a prop, so the purchase treats it like equipment and
// asks for a free bag row.
bool IsProp(int itemId) {
    auto it = G::ItemInfos.find(itemId);
    return it != G::ItemInfos.end() && it->second.type == "p";
}

// Row names are shop ids. Rows destroyed this frame (a hidden offer just bought) are still
// children until the frame ends, and still count as offered.
std::set<int> OfferedIds(eng::Node* content) {
    std::set<int> ids;
    for (const auto& child : content->Children()) {
        const std::string& name = child->Name();
        int id = 0;
        // from_chars reads the leading digits and reports an error for a name without them, so
        // children that are not offers are left out.
        if (std::from_chars(name.data(), name.data() + name.size(), id).ec == std::errc{})
            ids.insert(id);
    }
    return ids;
}

}  // namespace

void GameControllerCore::OnStartShopPanel() {
    if (!shopPanel) return;
    eng::Node* p = shopPanel;
    std::array<eng::Node*, kLists.size()> lists{};
    for (size_t k = 0; k < kLists.size(); ++k) lists[k] = p->Find(kLists[k]);
    // The list nodes are looked up once and copied into the handlers. The detail panel is hidden
    // on a tab change because it describes an offer of the list being left.
    auto showOnly = [p, lists](size_t shown) {
        SetShown(p, "DetailPanel", false);
        for (size_t k = 0; k < lists.size(); ++k) lists[k]->SetActive(k == shown);
    };
    showOnly(kProp);

    auto onTurnedOn = [p](const char* path, std::function<void()> f) {
        if (auto* t = p->Get<eng::Toggle>(path))
            t->AddOnValueChanged([f = std::move(f)](bool on) {
                // A toggle also reports being turned off; that call is ignored here, so leaving a
                // tab does not bring its list back.
                if (on) f();
            });
    };
    onTurnedOn("ToggleGroup/PropToggle", [showOnly] { showOnly(kProp); });
    onTurnedOn("ToggleGroup/HideToggle", [this, showOnly] {
        showOnly(kHide);
        ShowNew(NEW_TYPE::HideShop, false);
    });
    SetShown(p, "ToggleGroup/RechargeToggle", true);
    onTurnedOn("ToggleGroup/RechargeToggle", [this, showOnly] {
        showOnly(kRecharge);
        // The payment check is posted each time the tab is turned on, not once per panel.
        HttpPost(Code::CheckPay, nlohmann::ordered_json::object());
    });
    for (auto [path, list] : {std::pair{"ToggleGroup/GiftToggle", kGift},
                              std::pair{"ToggleGroup/VipToggle", kVip}})
        if (auto* t = p->Get<eng::Toggle>(path))
            t->AddOnValueChanged([showOnly, list = list](bool) { showOnly(list); });

    if (auto* b = p->Get<eng::Button>("DetailPanel/BuyButton"))
        b->AddOnClick([this] { OnClickShopBuyButton(); });
    if (auto* b = p->Get<eng::Button>("VideoButton")) b->AddOnClick([this] { ADShowRewardVideo(); });
    SetText(p, "VipScrollView/Viewport/Content/VipImage/DetailText", L("Vip.Text1"));
    UpdateShopPanel();
}

eng::Node* GameControllerCore::AddShopOffer(eng::Node* content, int shopId) {
    // at() throws for an unknown id; both callers pass ids taken from G::ShopInfos itself.
    const ShopInfo& offer = G::ShopInfos.at(shopId);
    eng::Node* w = InitItemToggle(CreateItem(offer.itemId, 1, 0, "n"), PANEL_TYPE::Shop, content);
    if (!w) return nullptr;
    if (auto* t = w->Get<eng::Toggle>()) {
        t->SetGroup(content->Get<eng::ToggleGroup>());
        // Whatever InitItemToggle attached is removed first, so a click runs the shop's own
        // selection alone.
        t->RemoveAllOnValueChanged();
        t->AddOnValueChanged([this, shopId](bool on) {
            if (on) OnClickShopItemToggle(shopId);
        });
    }
    SetText(w, "CountText", IntToText(offer.count));
    // The name becomes the shop id, not the item id. OfferedIds reads it back, and the purchase
    // finds a hidden offer's row by it.
    w->SetName(IntToText(shopId));
    w->localScale = {1, 1, 1};
    return w;
}

// Rows are appended and nothing is cleared first, so a second call on the same panel would list
// the offers, VIP levels and packs twice.
void GameControllerCore::UpdateShopPanel() {
    if (!shopPanel) return;
    eng::Node* p = shopPanel;

    eng::Node* props = p->Find(kPropContent);
    for (const auto& [id, offer] : G::ShopInfos)
        if (id <= kLastNormalOffer) AddShopOffer(props, id);

    eng::Node* vips = p->Find(kVipContent);
    for (const auto& [v, vip] : G::T->vipInfos) {
        // Without the row prefab the list stays empty and the rest of the panel is still built.
        if (!vipImageP) break;
        eng::Node* row = app.GetScene().Instantiate(*vipImageP, vips);
        row->localScale = {1, 1, 1};
        SetText(row, "LevelText", "VIP" + IntToText(v));
        SetText(row, "GoldText", rows::PaidAtLeast(false, vip.gold));
        auto book = G::T->bookInfos.find(vip.bookId);
        std::string detail = L("zuiduonenggouduihuan") + IntToText(vip.exchangeCount) +
                             WordGap() + L("zhuanshi") + "\n" + L("wupingdiaoluogailv") + Mark("+") +
                             IntToText(vip.itemDropRate) + "%\n" + L("zhandoujinyan") + Mark("+") +
                             IntToText(vip.expRate) + "%\n" + L("zhandoucishu") + Mark("+") +
                             IntToText(vip.fightCount) + "\n";
        // The revive line appears from one extra revive upward, so levels that grant none do not
        // show a "+0".
        if (vip.reliveCount >= 1)
            detail += L("fuhuocishu") + Mark("+") + IntToText(vip.reliveCount) + "\n";
        detail += "<color=#ff0000ff>" + L("kegoumaitianshu") + Mark("：") +
                  (book == G::T->bookInfos.end() ? std::string() : book->second.name) + "</color>";
        SetText(row, "DetailText", detail);
    }

    eng::Node* packs = p->Find(kRechargeContent);
    for (const auto& [id, pack] : G::T->rechargeInfos) {
        if (!rechargeButtonP) break;
        eng::Node* row = app.GetScene().Instantiate(*rechargeButtonP, packs);
        row->localScale = {1, 1, 1};
        row->SetName(IntToText(id));
        // The bonus as a share of the paid diamonds, cut to a whole number: 50 extra on 150 paid
        // is 33.3 and shows 33%. A pack with nothing paid shows 0% instead of dividing by zero.
        const int percent =
            pack.goldPay > 0 ? static_cast<int>(static_cast<float>(pack.goldAh) * 100.0f /
                                                static_cast<float>(pack.goldPay))
                             : 0;
        SetText(row, "GoldPayText", IntToText(pack.goldPay) + " " + L("zhuanshi"));
        SetText(row, "GoldAhText", L("zengsong") + IntToText(pack.goldAh) + WordGap() + L("zhuanshi") + WordGap() + "(" +
                                       IntToText(percent) + "%)");
        // The English price names its currency once: "12 USD".
        SetText(row, "PriceText", WordGap().empty() ? IntToText(pack.price) + "¥(" + L("meiyuan") + ")"
                                                    : IntToText(pack.price) + WordGap() + L("meiyuan"));
        SetText(row, "GiftText", "");
        // The id is copied into the handler, since the loop variable is gone when the click comes.
        if (auto* b = row->Get<eng::Button>()) b->AddOnClick([this, id = id] { OnClickRechargeButton(IntToText(id)); });
    }

    BuildRechargeGiftList();
}

void GameControllerCore::OnClickShopItemToggle(int shopId) {
    auto offer = G::ShopInfos.find(shopId);
    if (!shopPanel || offer == G::ShopInfos.end()) return;
    eng::Node* detail = shopPanel->Find("DetailPanel");
    detail->SetActive(true);
    // Despite its name, this field holds the shop id here. OnClickShopBuyButton reads it back to
    // know what is being bought, so it must be set before the buy button can work.
    G::TS->itemId = shopId;
    // Every offer names its own item (the merchant also sells equipment, whose name would
    // otherwise stay the last prop's); an item without a description ("n") shows none.
    auto info = G::ItemInfos.find(offer->second.itemId);
    if (info != G::ItemInfos.end()) {
        const ItemInfo& item = info->second;
        SetText(detail, "PropDetailText", item.detail == "n" ? "" : item.detail);
        auto color = G::T->colorInfos.find(item.color);
        const std::string open = color == G::T->colorInfos.end() ? "" : color->second.colorStr;
        SetText(detail, "NameText", open + item.name + "</color>");
    }
    SetText(detail, "GoldText", IntToText(offer->second.price));
}

// The refusals come before SpendGold, so a failed purchase takes no diamonds. A player holding
// exactly the price can buy.
void GameControllerCore::OnClickShopBuyButton() {
    const int id = G::TS->itemId;
    auto found = G::ShopInfos.find(id);
    if (found == G::ShopInfos.end()) return;
    const ShopInfo offer = found->second;
    if (G::P->S.mGold < offer.price) {
        DisplayToast(L("zhuanshibuzu"));
        return;
    }
    // Equipment needs a free bag row before anything is paid.
    if (!IsProp(offer.itemId) && !PacketHasFreeEquipmentRow()) {
        DisplayToast(L("beibaoyimanwufa"));
        return;
    }
    SpendGold(offer.price);
    auto item = CreateItem(offer.itemId, offer.count, 0, "n");
    PacketAddItem(item);
    DisplayItemToast(*item);
    // A hidden offer sells once: its row and the details go away. A normal offer stays and is
    // selected again, ready for another purchase.
    if (id > kLastNormalOffer) {
        SetShown(shopPanel, "DetailPanel", false);
        if (eng::Node* row = shopPanel->Find(kHideContent)->TryFind(IntToText(id))) row->Destroy();
    } else {
        OnClickShopItemToggle(id);
    }
    // This counts purchases, not units: buying an offer of 10 items adds one.
    AddOneAndCheckAh(AH_TYPE::mShopCount);
}

bool GameControllerCore::UpdateHideShopPanel() {
    if (!shopPanel) return false;
    eng::Node* content = shopPanel->Find(kHideContent);
    // The old ids must be read before the new rows are added, since old and new rows share this
    // parent until the frame ends.
    const std::set<int> before = OfferedIds(content);
    for (const auto& child : content->Children()) child->Destroy();

    std::vector<int> candidates;
    for (const auto& [id, offer] : G::ShopInfos)
        if (id > kLastNormalOffer) candidates.push_back(id);
    // By now the old rows are already on their way out, so a false result can come with an emptied
    // list.
    if (candidates.empty()) return false;

    std::set<int> added;
    for (int k = 0; k < kHideDraws; ++k) {
        const int id =
            candidates[static_cast<size_t>(eng::Random::Instance().Range(0, static_cast<int>(candidates.size())))];
        // An offer on show before the refill is not offered again now, and repeats are not drawn
        // anew. With 101 and 102 on show, draws of 101, 103, 103, 105 and 102 add just 103 and
        // 105.
        if (before.contains(id) || added.contains(id)) continue;
        added.insert(id);
        AddShopOffer(content, id);
        ShowNew(NEW_TYPE::HideShop, true);
    }
    return !added.empty();
}
