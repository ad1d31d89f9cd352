// Achievements, titles and achievement gifts: reaching and claiming, the title conditions and
// the achievement panel's lists. Nothing here saves; the next full save stores claims and titles.
#include <array>
#include <string>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/progression/panel_rows.h"
#include "game/shell/game_controller.h"

using rows::SetShown;
using rows::SetText;

namespace {

// The eight achievement lists: the first achievement id of each and its header text key.
struct AhList {
    // OnStartAhPanel adds the list's header and switches to its content when it meets exactly this
    // id, so ahInfos must hold an entry for it.
    int firstId;
    // A text key, passed through L() when the panel is built, so the table itself holds no
    // translated text.
    const char* headerKey;
};
// Must stay sorted by firstId, because AhListOf lets the last match win. Position i also selects
// AhScrollView and AhToggle number i + 1 and the mark NEW_TYPE::Ah1 + i, so moving an entry moves
// all of these.
constexpr std::array<AhList, 8> kAhLists{{{1, "YeWai"},
                                          {10, "WuJiang"},
                                          {25, "JueSe"},
                                          {37, "DiaoLuo"},
                                          {55, "ZhuangBei"},
                                          {79, "ZhanDou"},
                                          {97, "MiGong"},
                                          {106, "JiNeng"}}};

// List number (1 to 8) holding an achievement: that of the last header not above its id.
int AhListOf(int ahId) {
    // Id 30 passes the headers 1, 10 and 25 but not 37, so it belongs to list 3. An id below 1
    // stays in list 1.
    int list = 1;
    for (size_t i = 0; i < kAhLists.size(); ++i)
        if (kAhLists[i].firstId <= ahId) list = static_cast<int>(i) + 1;
    return list;
}

std::string AhListName(int list) { return "AhScrollView" + std::to_string(list); }

// The rows' parent of one achievement list, or null.
eng::Node* AhContent(eng::Node* panel, int list) {
    return panel ? panel->TryFind(AhListName(list) + "/Viewport/Content") : nullptr;
}

const char* const kTitleContent = "TitleScrollView/Viewport/Content";
const char* const kAhGiftContent = "AhGiftScrollView/Viewport/Content";

std::string TitleName(const TitleInfo& t) {
    return ColorText(G::T->colorInfos.at(t.color).colorStr, t.name);
}

// The first condition value selects the rule: -2 is unconditional, -1 compares the achievement
// points with the second value, and otherwise the values are achievement ids that must all be
// claimed, not merely reached. Values of 0 or less are empty slots in that last form.
bool TitleUnlocked(const TitleInfo& t) {
    if (t.condition[0] == -2) return true;
    if (t.condition[0] == -1) return G::P->S.mAhPoint >= t.condition[1];
    for (int ahId : t.condition)
        if (ahId > 0 && !G::D->IsAhPointDone(ahId)) return false;
    return true;
}

// A value of 5 gives "+5%" for a rate and "+5" otherwise. The code is looked up with at(), so the
// "n" that marks an absent second property has to be filtered out by the caller.
std::string PropertyPart(const std::string& code, int value) {
    const SecondProperty& p = G::T->secondPInfos.at(code);
    return p.name + " +" + IntToText(value) + (p.isRate ? "%" : "");
}

}  // namespace

// Relies on OnStartAhPanel having named each row after its id and put it in the list that AhListOf
// computes. The result is null while the panel or the row does not exist, so callers test it.
eng::Node* GameControllerCore::AhRow(int ahId) {
    eng::Node* content = AhContent(ahPanel, AhListOf(ahId));
    return content ? content->TryFind(IntToText(ahId)) : nullptr;
}

// Compares one counter with the target of every achievement of the type that is still pending. The
// loop does not stop at the first hit: with targets 10 and 50, a counter that jumps from 5 to 60
// reaches both in one call.
void GameControllerCore::CheckAh(int type) {
    const AhTypeInfo& t = G::T->ahTypeInfos.at(type);
    const int counter = G::P->S.GetInt(t.field);
    const auto ofType = G::T->ahIdsOfType.find(type);
    if (ofType == G::T->ahIdsOfType.end()) return;
    // A type's achievements sit in one or two lists: each list's content is looked up once.
    int list = 0;
    eng::Node* content = nullptr;
    for (int id : ofType->second) {
        if (G::D->IsAhDone(id)) continue;
        // Comes before the row's text is set: once the achievement is marked done, GetAhName
        // returns the plain target instead of the red progress.
        if (counter >= G::T->ahInfos.at(id).count) DoneAh(id);
        // Without a panel the achievements are still reached; only the row texts are skipped.
        if (!ahPanel) continue;
        // The list starts at 0, a number AhListOf never returns, so the first pending achievement
        // always triggers a lookup.
        if (AhListOf(id) != list) {
            list = AhListOf(id);
            content = AhContent(ahPanel, list);
        }
        if (eng::Node* row = content ? content->TryFind(IntToText(id)) : nullptr)
            SetText(row, "NameText", GetAhName(id, false));
    }
}

// Marks an achievement as reached and announces it. The reward is not paid here; that waits for
// DoneAhPoint, which the row's button calls. The guard keeps the toast and the log line to one per
// achievement.
void GameControllerCore::DoneAh(int ahId) {
    if (G::D->IsAhDone(ahId)) return;
    G::D->DoneAh(ahId);
    if (eng::Node* row = AhRow(ahId)) {
        eng::Node* done = row->TryFind("DoneText");
        eng::Node* button = row->TryFind("Button");
        if (done && button) {
            done->SetActive(true);
            button->SetActive(true);
            // List 1 maps to Ah1 and list 8 to Ah1 + 7, so the eight NEW_TYPE values must stay
            // consecutive and in list order. DoneAhPoint uses the same mapping.
            CheckNew(NEW_TYPE::Ah1 + AhListOf(ahId) - 1);
        }
    }
    const std::string text = L("xinchenjiu") + WordGap() + Mark("【") + GetAhName(ahId, true) + Mark("】");
    DisplayToast(text);
    FightLog(Red(text));
}

// Claims the reward of one achievement. The claim is recorded before anything is paid, and the
// guard turns a repeated call for the same id into a no-op.
void GameControllerCore::DoneAhPoint(int ahId) {
    if (G::D->IsAhPointDone(ahId)) return;
    G::D->DoneAhPoint(ahId);
    const int gold = G::T->ahInfos.at(ahId).gold;
    // One amount pays twice: a gold value of 20 adds 20 diamonds and 20 achievement points.
    // GainGoldAh counts into mGoldAh, which GetVipExp does not read, so a claim leaves the VIP
    // level alone.
    GainGoldAh(gold);
    G::P->S.mAhPoint += gold;
    SetText(ahPanel, "CountText", IntToText(G::P->S.mAhPoint));
    DisplayToast(WithCount(L("zhuanshi"), gold) + " " + WithCount(L("chenjiudianshu"), gold));
    if (eng::Node* row = AhRow(ahId)) {
        if (eng::Node* button = row->TryFind("Button")) {
            button->SetActive(false);
            CheckNew(NEW_TYPE::Ah1 + AhListOf(ahId) - 1);
        }
    }
    // Runs after both the claim and the points are stored, since a title can depend on either.
    // Passing false lets a newly unlocked title announce itself.
    CheckTitle(false);
    UpdateAhGiftPanel();
}

// Builds the name in one of two forms. With a target of 50 and a counter of 12, a pending
// achievement shows a red "12/50", while a finished one, or any one asked for with isOther, shows
// just "50". Toasts and title conditions use the plain form, panel rows the other.
std::string GameControllerCore::GetAhName(int ahId, bool isOther) {
    const AhInfo& a = G::T->ahInfos.at(ahId);
    const AhTypeInfo& t = G::T->ahTypeInfos.at(a.type);
    // Built in one buffer: every pending achievement's name is rebuilt at each check.
    std::string name;
    // The 48 covers the colour tags (17 and 8 characters), the slash, two spaces and two numbers
    // of ten digits. It is only a reservation; a longer name still fits by growing.
    name.reserve(t.name.size() + t.nameAfter.size() + 48);
    name += t.name;
    name += ' ';
    // In English a name with no words after its count ends at the count.
    const bool gapAfter = !t.nameAfter.empty() || WordGap().empty();
    if (isOther || G::D->IsAhDone(ahId)) {
        name += IntToText(a.count);
    } else {
        name += "<color=#ff0000ff>";
        name += IntToText(G::P->S.GetInt(t.field));
        name += '/';
        name += IntToText(a.count);
        name += "</color>";
    }
    if (gapAfter) name += ' ';
    name += t.nameAfter;
    return name;
}

void GameControllerCore::AddAhTypeImage(eng::Node* ahContent, const std::string& typeStr) {
    if (!ahContent || !ahTypeImageP) return;
    eng::Node* header = app.GetScene().Instantiate(*ahTypeImageP, ahContent);
    header->localScale = {1, 1, 1};
    SetText(header, "NameText", typeStr);
}

// Opens the row of every title whose condition holds; it never locks one again. The rows must
// already exist, so OnStartAhPanel calls it after creating them, with isStart true to keep titles
// earned earlier from being announced.
void GameControllerCore::CheckTitle(bool isStart) {
    if (!ahPanel) return;
    eng::Node* content = ahPanel->Find(kTitleContent);
    for (const auto& [id, t] : G::T->titleInfos) {
        eng::Node* row = content ? content->TryFind(IntToText(id)) : nullptr;
        if (!row || !TitleUnlocked(t)) continue;
        auto* toggle = row->Get<eng::Toggle>();
        // The toggle's interactable state serves as the memory of what was unlocked before. It has
        // to be read before it is switched on below, or no title would ever count as new.
        if (!isStart && toggle && !toggle->Interactable()) {
            ShowNew(NEW_TYPE::AhTitle, true);
            DisplayToast(L("xinchenghao") + Mark("：") + t.name);
        }
        if (toggle) toggle->SetInteractable(true);
        row->SetActive(true);
    }
}

void GameControllerCore::UpdateAhGiftPanel() {
    if (!ahPanel) return;
    eng::Node* content = ahPanel->Find(kAhGiftContent);
    for (const auto& [id, gift] : G::T->ahGiftInfos) {
        // Reaching the threshold exactly is enough: a gift at 100 points opens with 100. Claimed
        // gifts are skipped because they have no row any more.
        if (G::D->IsAhGiftDone(id) || gift.point > G::P->S.mAhPoint) continue;
        if (eng::Node* button = content->TryFind(IntToText(id) + "/Button")) button->SetActive(true);
    }
    CheckNew(NEW_TYPE::AhGift);
}

eng::Node* GameControllerCore::InitRewardToggle(eng::Node* row, int itemId, int count, float scale,
                                                float x) {
    // This item exists for display and has a count of 1, so the real count is written into
    // CountText below. The item the player receives is created separately in AddGiftRow.
    eng::Node* w = InitItemToggle(CreateItem(itemId, 1, 0, "n"), PANEL_TYPE::Other, row);
    if (!w) return nullptr;
    w->localScale = {scale, scale, scale};
    w->localPosition = {x, 0, 0};
    if (eng::Node* countText = w->TryFind("CountText")) {
        countText->SetActive(true);
        if (auto* t = countText->Get<eng::Text>()) t->SetText("x" + IntToText(count));
    }
    return w;
}

bool GameControllerCore::PacketHasFreeEquipmentRow() {
    // The comparison is strict: with a limit of 100, 99 used rows leave room and 100 do not.
    return PacketEquipmentRows() < G::COMMON->PacketLimit;
}

// Shared by the achievement gifts and the hero gifts. The callbacks in GiftRow carry what differs
// between them: the threshold, the claimed flag and how it is set. The result is null when the
// list or the row template is absent.
eng::Node* GameControllerCore::AddGiftRow(eng::Node* content, GiftRow gift) {
    if (!content || !ahGiftImageP) return nullptr;
    eng::Node* row = app.GetScene().Instantiate(*ahGiftImageP, content);
    row->localScale = {1, 1, 1};
    // The update methods of both gift panels find the claim button through this name, as the id
    // followed by "/Button".
    row->SetName(IntToText(gift.id));
    SetText(row, "AhPointText", gift.thresholdText);
    InitRewardToggle(row, gift.itemId, gift.count, 0.8f, -230);
    SetText(row, "Button/Text", L("linqu"));
    if (auto* b = row->Get<eng::Button>("Button"))
        b->AddOnClick([this, gift, row] {
            // Evaluated at the click, not when the row was built, so progress made in between
            // counts. The refusals are tested in order, and none of them changes any state.
            if (!gift.reached()) {
                DisplayToast(gift.belowThreshold);
            } else if (gift.isDone()) {
                DisplayToast(L("yijinlinquguo"));
            } else if (gift.needsFreeRow && !PacketHasFreeEquipmentRow()) {
                DisplayToast(L("beibaoyimanwufa"));
            } else {
                // The gift is marked before the item is handed over, so a further click on this
                // row would end in the already-claimed branch.
                gift.markDone();
                SetShown(row, "Button", false);
                auto item = CreateItem(gift.itemId, gift.count, 0, "n");
                PacketAddItem(item);
                row->Destroy();
                DisplayItemToast(*item);
                CheckNew(gift.newType);
            }
        });
    return row;
}

// Builds the whole panel once: tabs first, then the achievement, title and gift rows. CheckTitle
// and UpdateAhGiftPanel look rows up by name, so each runs after its rows are created.
void GameControllerCore::OnStartAhPanel() {
    if (!ahPanel) return;
    eng::Node* p = ahPanel;
    // The ten lists, in tab order: eight achievement lists, the titles, the gifts.
    std::array<eng::Node*, 10> lists{};
    for (int i = 1; i <= 8; ++i) lists[i - 1] = p->Find(AhListName(i));
    lists[8] = p->Find("TitleScrollView");
    lists[9] = p->Find("AhGiftScrollView");
    for (size_t k = 0; k < lists.size(); ++k) lists[k]->SetActive(k == 0);

    // Captures the array of pointers by value, because the handlers that hold this function
    // outlive the local array.
    auto showOnly = [lists](size_t shown) {
        for (size_t k = 0; k < lists.size(); ++k) lists[k]->SetActive(k == shown);
    };
    for (int i = 1; i <= 8; ++i)
        if (auto* t = p->Get<eng::Toggle>("ToggleGroup/AhToggle" + std::to_string(i)))
            t->AddOnValueChanged([showOnly, i](bool) { showOnly(static_cast<size_t>(i - 1)); });
    if (auto* t = p->Get<eng::Toggle>("ToggleGroup/AhGiftToggle"))
        t->AddOnValueChanged([showOnly](bool) { showOnly(9); });
    if (auto* t = p->Get<eng::Toggle>("ToggleGroup/TitleToggle"))
        t->AddOnValueChanged([this, showOnly](bool on) {
            // Only opening the tab clears the new-title mark; the event for leaving it is ignored.
            if (!on) return;
            showOnly(8);
            ShowNew(NEW_TYPE::AhTitle, false);
        });

    SetText(p, "CountText", IntToText(G::P->S.mAhPoint));

    // Achievement rows, each list opened by its header.
    eng::Node* content = nullptr;
    // Needs the ids in ascending order, since each row goes under the latest header met: 1 to 9
    // into the first list, 10 to 24 into the second. AhListOf must give the same answer, or AhRow
    // would search the wrong list.
    for (const auto& [id, a] : G::T->ahInfos) {
        for (size_t i = 0; i < kAhLists.size(); ++i) {
            if (kAhLists[i].firstId != id) continue;
            content = lists[i]->Find("Viewport/Content");
            AddAhTypeImage(content, L(kAhLists[i].headerKey));
        }
        if (!content || !ahImageP) continue;
        eng::Node* row = app.GetScene().Instantiate(*ahImageP, content);
        row->localScale = {1, 1, 1};
        row->SetName(IntToText(id));
        SetText(row, "PointText", IntToText(a.gold));
        SetText(row, "Button/Text", L("linqu"));
        if (auto* b = row->Get<eng::Button>("Button")) b->AddOnClick([this, id] { DoneAhPoint(id); });
        SetText(row, "DoneText", L("yidachen"));
        const bool reached = G::D->IsAhDone(id);
        SetShown(row, "DoneText", reached);
        // A row has three states: pending shows neither node, reached but unclaimed shows DoneText
        // and the button, and claimed shows DoneText alone.
        if (reached && !G::D->IsAhPointDone(id)) SetShown(row, "Button", true);
        SetText(row, "NameText", GetAhName(id, false));
    }

    // The default heading; the title loop below replaces it if a title is equipped.
    SetText(menuPanel, "Property/TitleText", L("ChengHao"));

    // Title rows.
    eng::Node* titles = p->Find(kTitleContent);
    auto* titleGroup = titles->Get<eng::ToggleGroup>();
    for (const auto& [id, t] : G::T->titleInfos) {
        if (!titleToggleP) break;
        eng::Node* row = app.GetScene().Instantiate(*titleToggleP, titles);
        row->localScale = {1, 1, 1};
        row->SetName(IntToText(id));
        auto* toggle = row->Get<eng::Toggle>();
        if (toggle) {
            toggle->SetGroup(titleGroup);
            toggle->AddOnValueChanged([this, id = id](bool on) {
                if (!on) return;
                SetText(menuPanel, "Property/TitleText", TitleName(G::T->titleInfos.at(id)));
                // Stored before the updates that follow, so that they work with the new title.
                G::P->S.mTitle = id;
                G::D->CharacterUpdate();
                UpdateProperty(TARGET::Player);
                UpdateRolePanel();
            });
            if (G::P->S.mTitle == id) {
                toggle->SetIsOn(true);
                SetText(menuPanel, "Property/TitleText", TitleName(t));
            }
        }
        SetText(row, "NameText", TitleName(t));
        std::string condition;
        // Follows the same three forms as TitleUnlocked; a new kind of condition has to be added
        // in both places.
        if (t.condition[0] == -1) {
            condition = L("chenjiudianshu") + IntToText(t.condition[1]);
        } else if (t.condition[0] == -2) {
            condition = t.extDetail;
        } else {
            condition = GetAhName(t.condition[0], true) + "\n";
            if (t.condition[1] > 0) condition += GetAhName(t.condition[1], true) + "\n";
            if (t.condition[2] > 0) condition += GetAhName(t.condition[2], true);
        }
        SetText(row, "ConditionText", condition);
        SetText(row, "MarkText", L("yizhuanbei"));
        std::string property = PropertyPart(t.property[0], t.value[0]) + "\n";
        if (t.property[1] != "n") property += PropertyPart(t.property[1], t.value[1]);
        SetText(row, "PropertyText", property);
    }
    CheckTitle(true);

    // Gift rows still to claim.
    eng::Node* gifts = p->Find(kAhGiftContent);
    for (const auto& [id, gift] : G::T->ahGiftInfos) {
        if (G::D->IsAhGiftDone(id)) continue;
        const int need = gift.point;
        AddGiftRow(gifts, {.id = id,
                           .itemId = gift.itemId,
                           .count = gift.count,
                           .newType = NEW_TYPE::AhGift,
                           .thresholdText = L("chenjiudianshudadao") + IntToText(need),
                           .belowThreshold = L("chenjiudianshubuzu"),
                           .reached = [need] { return G::P->S.mAhPoint >= need; },
                           .isDone = [id = id] { return G::D->IsAhGiftDone(id); },
                           .markDone = [id = id] { G::D->DoneAhGift(id); }});
    }
    UpdateAhGiftPanel();
}
