// Books of tactics: the list panel (buying, choosing the worn book) and the detail popup with
// its three buttons. Nothing here saves: the next full save keeps a purchase and a choice.
#include <string>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Extra property slot i counts from the i-th of these levels; the last is the book limit.
constexpr int kUnlockLevels[9] = {1, 4, 7, 10, 13, 16, 19, 21, 23};

// Both the list builder and the purchase handler start from this path. The handler appends "/" and
// the book id to it to find a row again.
const char* const kListContent = "AScrollView/Viewport/Content";

// A null node is skipped, so callers can pass an optional panel or the result of a lookup without
// testing it first.
void Show(eng::Node* n, bool on) {
    if (n) n->SetActive(on);
}

}  // namespace

// Slots count from 0: slot 3 opens at level 10, and slot 9, the tenth, lies past the table and
// opens at BookLimit. Any other index outside 0 to 8 gives BookLimit too.
int GameControllerCore::BookUnlockLevel(int slot) {
    return slot >= 0 && slot < 9 ? kUnlockLevels[slot] : G::COMMON->BookLimit;
}

// The colour's opening tag comes from colorStr and is closed at the end here, so the text between
// must not close it. Levels -1 (not bought) and 0 both leave out the " +" suffix. An id or colour
// missing from its table throws from at().
std::string GameControllerCore::BookNameLine(int id, int level) {
    const BookInfo& book = G::T->bookInfos.at(id);
    const ColorInfo& color = G::T->colorInfos.at(book.color);
    std::string line = color.colorStr + color.name + Mark(":") + book.name;
    if (level >= 1) line += " +" + IntToText(level);
    return line + "</color>";
}

// One value serves both the "gongji" and the "shenming" line, so the two numbers are equal at
// every level.
std::string GameControllerCore::BookMainText(int id, int level) {
    const std::string v = IntToText(GetBookMainProperty(id, level));
    return L("gongji") + Mark("：") + v + "\n" + L("shenming") + Mark("：") + v;
}

// Book ids must run from 1 to the table's size without gaps, because each is looked up with at().
// Each call adds a new set of rows and handlers, so a second call on the same panel would double
// the list.
void GameControllerCore::OnStartBookPanel() {
    eng::Node* content = bookPanel ? bookPanel->Find(kListContent) : nullptr;
    if (!content || !bookToggleP) return;
    auto* group = content->Get<eng::ToggleGroup>();
    const int count = static_cast<int>(G::T->bookInfos.size());
    for (int id = 1; id <= count; ++id) {
        const BookInfo& book = G::T->bookInfos.at(id);
        eng::Node* row = app.GetScene().Instantiate(*bookToggleP, content);
        if (!row) continue;
        row->localScale = {1, 1, 1};
        // The row's name is the book id, which is what OnClickBuyBookButton searches for after a
        // purchase.
        row->SetName(IntToText(id));
        auto* toggle = row->Get<eng::Toggle>();
        if (toggle) toggle->SetGroup(group);
        SetText(row, "MarkText", L("yizhuanbei"));

        // A negative level means the book is not bought, while 0 means it is owned but not
        // enhanced. Rows of unowned books keep their toggle locked and show the price.
        const int e = G::D->GetBookEnhance(id);
        eng::Node* buy = row->Find("BuyButton");
        if (e < 0) {
            if (toggle) toggle->SetInteractable(false);
            Show(buy, true);
            if (auto* b = row->Get<eng::Button>("BuyButton")) b->AddOnClick([this, id] { OnClickBuyBookButton(id); });
            SetText(row, "BuyButton/Text", IntToText(book.gold) + WordGap() + L("zhuanshi"));
        } else {
            if (toggle) toggle->SetInteractable(true);
            Show(buy, false);
        }
        if (toggle)
            toggle->AddOnValueChanged([this, id](bool on) {
                // The toggle being switched off also reports here and is ignored. The level is
                // read again at the time of the change, not taken from e, so a book bought after
                // the list was built can be chosen at once.
                if (!on || G::D->GetBookEnhance(id) < 0) return;
                G::P->S.mBook = id;
                UpdateProperty(TARGET::Player);
                UpdateRolePanel();
            });

        SetText(row, "NameText", BookNameLine(id, e));
        SetText(row, "MainText", BookMainText(id, e));
        SetText(row, "VipLevelText", "VIP" + IntToText(book.vipLevel));
        if (auto* img = row->Get<eng::Image>("ItemButton")) img->SetSprite(loadItemImage(book.image));
        if (auto* img = row->Get<eng::Image>("ItemButton/ColorImage"))
            img->SetSprite(app.GetResources().LoadSprite("Sprites/Colors/" + book.color));
        if (auto* b = row->Get<eng::Button>("ItemButton"))
            b->AddOnClick([this, id] { OnClickBookItemButton(id, false); });

        // The worn book shows selected.
        if (toggle && id == G::P->S.mBook) toggle->SetIsOn(true);
    }

    // The list is complete by now; without a detail panel only its three buttons stay unwired.
    if (!bookDetailPanel) return;
    if (auto* b = bookDetailPanel->Get<eng::Button>("EnhanceButton"))
        b->AddOnClick([this] {
            // The popup's buttons act on the worn book as it stands at the click, not on an id
            // stored when they were wired.
            if (G::D->GetBookEnhance(G::P->S.mBook) < G::COMMON->BookLimit) {
                Show(bookDetailPanel, false);
                Show(bgButton, true);
                Show(bookEnhancePanel, true);
                UpdateBookEnhancePanel();
            } else {
                DisplayToast(L("dadaozuigaodengji"));
            }
        });
    if (auto* b = bookDetailPanel->Get<eng::Button>("EquipButton"))
        b->AddOnClick([this] {
            Show(bookDetailPanel, false);
            Show(bgButton, false);
            OpenOnePanel(bookPanel);
        });
    if (auto* b = bookDetailPanel->Get<eng::Button>("ResetButton"))
        b->AddOnClick([this] {
            // At level 0 there are no levels to take back, and -1 is refused the same way.
            if (G::D->GetBookEnhance(G::P->S.mBook) <= 0) {
                DisplayToast(L("tianshudengjiguodi"));
                return;
            }
            Show(bookDetailPanel, false);
            Show(popHideButton, false);
            Show(bgButton, true);
            Show(bookResetPanel, true);
            UpdateBookResetPanel();
        });
}

// Both refusals come before any change, the VIP level first and the price second, so a refused
// purchase leaves gold and book untouched.
void GameControllerCore::OnClickBuyBookButton(int id) {
    const BookInfo& book = G::T->bookInfos.at(id);
    CharacterSave& s = G::P->S;
    if (s.mVipLevel < book.vipLevel) {
        DisplayToast(L("vipdengjimeiyou"));
        return;
    }
    if (s.mGold < book.gold) {
        DisplayToast(L("zhuanshibuzu"));
        return;
    }
    SpendGold(book.gold);
    G::D->SetBookEnhance(id, 0);
    // Owned at level 0, not worn: the player chooses it on its row.
    eng::Node* row = bookPanel ? bookPanel->TryFind(std::string(kListContent) + "/" + IntToText(id)) : nullptr;
    // The purchase is already made here; without a row there is simply nothing to redraw.
    if (!row) return;
    Show(row->Find("BuyButton"), false);
    if (auto* toggle = row->Get<eng::Toggle>()) toggle->SetInteractable(true);
}

// Opened from a list row, isEquip is false and the popup only informs. The three buttons appear
// only when it is true, since they work on the worn book.
void GameControllerCore::OnClickBookItemButton(int id, bool isEquip) {
    if (!bookDetailPanel) return;
    const BookInfo& book = G::T->bookInfos.at(id);
    eng::Node* d = bookDetailPanel;
    Show(bgButton, true);
    Show(d, true);
    for (const char* button : {"EnhanceButton", "EquipButton", "ResetButton"}) Show(d->Find(button), isEquip);

    const int e = G::D->GetBookEnhance(id);
    SetText(d, "NameText", BookNameLine(id, e));
    SetText(d, "MainText", BookMainText(id, e));
    if (auto* img = d->Get<eng::Image>("ItemImage")) img->SetSprite(loadItemImage(book.image));
    if (auto* img = d->Get<eng::Image>("ItemImage/ColorImage"))
        img->SetSprite(app.GetResources().LoadSprite("Sprites/Colors/" + book.color));

    std::string detail;
    // The property list ends at the first "n" or after ten entries.
    for (int i = 0; i < 10 && book.property[i] != "n"; ++i) {
        const int t = BookUnlockLevel(i);
        // At level 7, slots 0 to 2 (levels 1, 4 and 7) are open and slot 3 is grey until 10. A
        // book not bought has level -1, so even the first slot is locked.
        const bool locked = e < t;
        const SecondProperty& p = G::T->secondPInfos.at(book.property[i]);
        if (locked) detail += "<color=#808080ff>";
        detail += "[" + IntToText(i + 1) + "]" + WordGap() + p.name + Mark("+") + IntToText(book.value[i]) + (p.isRate ? "%" : "");
        // The closing tag here pairs with the grey tag opened before the line, so both must depend
        // on the same locked flag.
        if (locked) detail += WordGap() + "(+" + IntToText(t) + " " + L("jihuo") + ")</color>";
        detail += "\n";
    }
    SetText(d, "DetailText", detail);
}
