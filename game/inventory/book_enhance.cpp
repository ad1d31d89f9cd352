// Book enhance and reset: the worn book climbs one level at a time for coins and materials; a
// reset puts it back to 0 and returns the materials, not the coins. Neither saves: the next
// full save keeps the level and the bag.
#include <memory>
#include <string>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/inventory/forge_panels.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Price factor x of the step to level t (ceil(t * t * x)), with the level it starts from.
struct StuffPrice {
    int itemId;
    float x;
    // Steps to a level below this one need none of the material.
    int fromLevel;
};
// For the step to level 5, where t * t is 25: 1500 of EnhanceStone1, 150 of EnhanceStone2, 13 Tear
// (12.5 rounded up), 25 BloodStone and no DragonWing, which starts at level 6.
constexpr StuffPrice kStuffPrices[] = {
    {ITEMID::EnhanceStone1, 60.0f, 1}, {ITEMID::EnhanceStone2, 6.0f, 1},
    {ITEMID::Tear, 0.5f, 1},           {ITEMID::BloodStone, 1.0f, 5},
    {ITEMID::DragonWing, 0.5f, 6},
};

// The toggles under this node are named after their item ids; the update code finds them by that
// name.
const char* const kEnhanceContent = "ScrollView/Viewport/Content";

void Show(eng::Node* n, bool on) {
    if (n) n->SetActive(on);
}

}  // namespace

// Price of the single step to targetEnhance, not the total up to it. An item missing from the
// table costs 0, which the callers treat as not needed.
int GameControllerCore::GetBookEnhanceStuff(int itemId, int targetEnhance) {
    const int t = targetEnhance;
    for (const StuffPrice& p : kStuffPrices)
        if (p.itemId == itemId)
            return t >= p.fromLevel ? CeilToInt(static_cast<float>(t * t) * p.x) : 0;
    return 0;
}

// Prices the step after the worn book's stored level, so a caller has to read it before storing
// the new level. From level 0 it gives 90000, from level 2 it gives 9 * 90000 = 810000.
int GameControllerCore::GetBookEnhanceMoney() {
    const int t = G::D->GetBookEnhance(G::P->S.mBook) + 1;
    return TruncToInt(static_cast<float>(t * t) * 90000.0f);
}

// Adds the steps one by one because each is rounded up by itself: Tear up to level 3 is 1 + 2 + 5
// = 8, while rounding the sum 0.5 + 2 + 4.5 once would give 7. Level 0 gives 0.
int GameControllerCore::GetBookAllEnhanceStuff(int itemId, int targetEnhance) {
    int sum = 0;
    for (int t = 1; t <= targetEnhance; ++t) sum += GetBookEnhanceStuff(itemId, t);
    return sum;
}

eng::Node* GameControllerCore::InitStuffToggle(int itemId, eng::Node* parent, float scale, bool countBelow) {
    eng::Node* w = InitItemToggle(CreateItem(itemId, 1, 0, "n"), PANEL_TYPE::Other, parent);
    if (!w) return nullptr;
    w->SetName(IntToText(itemId));
    w->localScale = {scale, scale, 1};
    eng::Node* count = w->Find("CountText");
    if (!count) return w;
    count->SetActive(true);
    if (countBelow) {
        count->localPosition = {0, -65, 0};
        if (auto* t = count->Get<eng::Text>()) t->SetAlignment(eng::Text::Align::Center);
    }
    return w;
}

// Has to run before UpdateBookEnhancePanel can show any material, since that one only fills
// toggles it finds.
void GameControllerCore::OnStartBookEnhancePanel() {
    if (!bookEnhancePanel) return;
    if (eng::Node* content = bookEnhancePanel->Find(kEnhanceContent))
        for (int id : bookStuffItemIds) InitStuffToggle(id, content, 0.8f, true);
    if (auto* b = bookEnhancePanel->Get<eng::Button>("Button")) b->AddOnClick([this] { OnClickBookEnhanceButton(); });
}

void GameControllerCore::OnStartBookResetPanel() {
    if (!bookResetPanel) return;
    // Slots are 100 apart by list index: the first at x = -200, the fourth at x = 100. A hidden
    // material leaves its gap.
    for (size_t i = 0; i < bookStuffItemIds.size(); ++i)
        if (eng::Node* w = InitStuffToggle(bookStuffItemIds[i], bookResetPanel, 0.6f, false))
            w->localPosition = {-200.0f + 100.0f * static_cast<float>(i), 10, 1};
    if (auto* b = bookResetPanel->Get<eng::Button>("Button")) b->AddOnClick([this] { OnClickBookResetButton(); });
}

// At the level limit there is no next step to show, so the panel keeps its earlier contents.
void GameControllerCore::UpdateBookEnhancePanel() {
    eng::Node* p = bookEnhancePanel;
    const int book = G::P->S.mBook;
    const int e = G::D->GetBookEnhance(book);
    if (!p || e >= G::COMMON->BookLimit) return;
    const BookInfo& info = G::T->bookInfos.at(book);
    SetText(p, "NameText", BookNameLine(book, e));
    SetText(p, "PropertyText1", BookMainText(book, e));
    SetText(p, "PropertyText2", BookMainText(book, e + 1));
    if (auto* img = p->Get<eng::Image>("ItemImage")) img->SetSprite(loadItemImage(info.image));
    if (auto* img = p->Get<eng::Image>("ItemImage/ColorImage"))
        img->SetSprite(app.GetResources().LoadSprite("Sprites/Colors/" + info.color));
    const int money = GetBookEnhanceMoney();
    SetText(p, "MoneyText", GetStr(IntToText(money), G::P->S.mMoney < money ? "r" : "g"));

    eng::Node* content = p->Find(kEnhanceContent);
    if (!content) return;
    // First pass: every material starts as owned 0, because one that is absent from the bag has no
    // entry in G::Items for the second pass to meet.
    for (int id : bookStuffItemIds) {
        const int price = GetBookEnhanceStuff(id, e + 1);
        eng::Node* w = content->Find(IntToText(id));
        if (!w) continue;
        SetText(w, "CountText", Red("0") + "/" + IntToText(price));
        w->SetActive(price >= 1);
    }
    for (const auto& [rid, item] : G::Items)
        for (int id : bookStuffItemIds) {
            if (item->mItemId != id) continue;
            const int price = GetBookEnhanceStuff(id, e + 1);
            const std::string owned = IntToText(item->mCount);
            if (eng::Node* w = content->Find(IntToText(id)))
                SetText(w, "CountText", (item->mCount < price ? Red(owned) : Green(owned)) + "/" + IntToText(price));
        }
}

// The target level and the price are fixed first and both checks precede the spending, so a
// refused step takes no coins or materials here.
void GameControllerCore::OnClickBookEnhanceButton() {
    CharacterSave& s = G::P->S;
    const int book = s.mBook;
    const int t = G::D->GetBookEnhance(book) + 1;
    // The lambda captures only t, so GetBookEnhanceStuff must stay static.
    if (!forge::EnoughMaterials(*this, bookStuffItemIds, [t](int id) { return GetBookEnhanceStuff(id, t); })) return;
    const int money = GetBookEnhanceMoney();
    if (s.mMoney < money) {
        DisplayToast(L("jinbibuzu") + Mark("！"));
        return;
    }

    SpendMoney(money);
    for (int id : bookStuffItemIds) {
        const int price = GetBookEnhanceStuff(id, t);
        if (price >= 1) PacketReduceItem(id, price, 0);
    }
    // Stored before the refreshes below, because UpdateBookEnhancePanel reads the level back to
    // price the following step.
    G::D->SetBookEnhance(book, t);
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
    if (t < G::COMMON->BookLimit) {
        UpdateBookEnhancePanel();
    } else {
        // At the limit UpdateBookEnhancePanel would return without redrawing, so the panel is
        // closed instead.
        Show(bookEnhancePanel, false);
        Show(bgButton, false);
    }
    // Runs on the step from 7 to 8 only, and again if the book is reset and climbs back.
    if (t == 8) AddOneAndCheckAh(AH_TYPE::mBookEnhance);

    if (!bookPanel) return;
    // The list row is named after the book id and is patched in place.
    const std::string row = "AScrollView/Viewport/Content/" + IntToText(book);
    SetText(bookPanel, row + "/NameText", BookNameLine(book, t));
    SetText(bookPanel, row + "/MainText", BookMainText(book, t));
}

void GameControllerCore::UpdateBookResetPanel() {
    eng::Node* p = bookResetPanel;
    if (!p) return;
    const int book = G::P->S.mBook;
    const int e = G::D->GetBookEnhance(book);
    SetText(p, "NameText", BookNameLine(book, e));
    for (int id : bookStuffItemIds) {
        eng::Node* w = p->Find(IntToText(id));
        if (!w) continue;
        const int refund = GetBookAllEnhanceStuff(id, e);
        w->SetActive(refund >= 1);
        if (refund >= 1) SetText(w, "CountText", IntToText(refund));
    }
}

void GameControllerCore::OnClickBookResetButton() {
    const int book = G::P->S.mBook;
    // Must be read before the level is cleared, as the refund is computed from it. From level 2
    // the bag gets 60 + 240 = 300 EnhanceStone1, 30 EnhanceStone2 and 3 Tear.
    const int e = G::D->GetBookEnhance(book);
    G::D->SetBookEnhance(book, 0);
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
    Show(bookResetPanel, false);
    Show(bgButton, false);
    // Every material back; the coins stay spent.
    for (int id : bookStuffItemIds) {
        const int refund = GetBookAllEnhanceStuff(id, e);
        if (refund > 0) PacketAddItem(CreateItem(id, refund, 0, "n"));
    }

    if (!bookPanel) return;
    const std::string row = "AScrollView/Viewport/Content/" + IntToText(book);
    SetText(bookPanel, row + "/NameText", BookNameLine(book, 0));
    SetText(bookPanel, row + "/MainText", BookMainText(book, 0));
}
