// Level gifts and recharge gifts: their lists, the refresh of their claim buttons and the claims.
// A level gift claim is stored by the next full save; a recharge gift claim saves at once.
#include <charconv>
#include <cstdint>
#include <string>

#include "engine/components.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/progression/panel_rows.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"

using rows::SetShown;
using rows::SetText;

namespace {

// Rows under this node are looked up by the decimal text of their gift id, so gift 7 has its
// button at "7/Button".
const char* const kLevelGiftContent = "ScrollView/Viewport/Content";
const char* const kRechargeGiftContent = "GiftScrollView/Viewport/Content";

// Diamonds that count for a recharge gift: purchases only, or purchases, exchanges and videos
// (summed wide: each part may be near the int maximum).
int64_t ReceivedGold(const GiftInfo& gift) {
    const CharacterSave& s = G::P->S;
    // The braces widen the first operand, so both additions run in 64 bits: 2,000,000,000 +
    // 200,000,000 stays 2,200,000,000 instead of overflowing a 32-bit int.
    return gift.ifOnlyPay ? s.mGoldPay : int64_t{s.mGoldPay} + s.mGoldExchange + s.mGoldAd;
}

// Both the list row and the payout take the item from here, so the name shown and the item granted
// agree for either kind of gift.
int PieceItemId(const GiftInfo& gift) {
    return gift.ifOnlyPay ? ITEMID::Tear : ITEMID::ArtifactPiece;
}

std::string ItemName(int itemId) {
    auto it = G::ItemInfos.find(itemId);
    return it == G::ItemInfos.end() ? std::string() : it->second.name;
}

// An id missing from the table gives false, so callers treat it like equipment and ask for a free
// bag row.
bool IsProp(int itemId) {
    auto it = G::ItemInfos.find(itemId);
    return it != G::ItemInfos.end() && it->second.type == "p";
}

}  // namespace

// Claimed gifts get no row. The rest are handed to AddGiftRow as data plus callbacks, and the
// closing update reveals the buttons of those already earned.
void GameControllerCore::OnStartLevelGiftPanel() {
    if (!levelGiftPanel) return;
    eng::Node* content = levelGiftPanel->Find(kLevelGiftContent);
    for (const auto& [id, gift] : G::T->levelGiftInfos) {
        if (G::D->IsLevelGiftDone(id)) continue;
        const int need = gift.level;
        // The callbacks hold their own copies of id and need, so they stay usable after this
        // iteration ends. mLevel is read when reached is called, so levels gained after the row
        // was built count.
        AddGiftRow(content, {.id = id,
                             .itemId = gift.itemId,
                             .count = gift.count,
                             .newType = NEW_TYPE::LevelGift,
                             .thresholdText = L("dengjidadao") + IntToText(need),
                             .belowThreshold = L("dengjibuzu"),
                             .reached = [need] { return G::P->S.mLevel >= need; },
                             .isDone = [id = id] { return G::D->IsLevelGiftDone(id); },
                             .markDone = [id = id] { G::D->DoneLevelGift(id); },
                             .needsFreeRow = !IsProp(gift.itemId)});
    }
    UpdateLevelGiftPanel();
}

void GameControllerCore::UpdateLevelGiftPanel() {
    if (!levelGiftPanel) return;
    eng::Node* content = levelGiftPanel->Find(kLevelGiftContent);
    for (const auto& [id, gift] : G::T->levelGiftInfos) {
        // Reaching the level exactly is enough, as in the row's reached callback: a gift for level
        // 10 is skipped at 9 and shown at 10.
        if (G::D->IsLevelGiftDone(id) || gift.level > G::P->S.mLevel) continue;
        SetShown(content, IntToText(id) + "/Button", true);
    }
    CheckNew(NEW_TYPE::LevelGift);
}

// Needs shopPanel to be set. Builds one row per unclaimed gift, then lets UpdateRechargeGiftPanel
// decide which buttons appear.
void GameControllerCore::BuildRechargeGiftList() {
    eng::Node* content = shopPanel->Find(kRechargeGiftContent);
    for (const auto& [id, gift] : G::T->giftInfos) {
        if (G::D->IsGiftDone(id) || !giftImageP) continue;
        eng::Node* row = app.GetScene().Instantiate(*giftImageP, content);
        row->localScale = {1, 1, 1};
        // This name ties the row to its gift: the update finds the button through it, and the
        // click handler parses it back into the id.
        const std::string name = IntToText(id);
        row->SetName(name);
        SetText(row, "GoldPayText", rows::PaidAtLeast(gift.ifOnlyPay, gift.goldPay));
        SetText(row, "GoldAhText", WithCount(L("zhuanshi"), gift.goldAh));
        SetText(row, "BloodStoneText",
                WithCount(ItemName(ITEMID::BloodStone), gift.bloodStone));
        SetText(row, "ArtifactPieceText",
                WithCount(ItemName(PieceItemId(gift)), gift.artifactPiece));
        SetText(row, "ArtifactText", "");
        if (gift.artifactId > 0) {
            // This item only feeds the row's icon and never enters the bag; the claim creates a
            // separate one with its own arguments.
            auto item = CreateItem(gift.artifactId, 1, 0, "n");
            if (eng::Node* w = InitItemToggle(item, PANEL_TYPE::Other, row)) {
                auto info = G::ItemInfos.find(gift.artifactId);
                if (info != G::ItemInfos.end() && info->second.type != "t")
                    for (int s = 1; s <= 4; ++s) SetShown(w, "mStar" + std::to_string(s), true);
                auto quality = G::T->qualityInfos.find("b");
                if (quality != G::T->qualityInfos.end())
                    SetText(w, "LevelText", quality->second.name);
                w->localScale = {0.8f, 0.8f, 0};
                w->localPosition = {0, -8, 0};
            }
        }
        // The handler copies name, because the local string is gone once this iteration ends.
        if (auto* b = row->Get<eng::Button>("Button"))
            b->AddOnClick([this, name] { OnClickGiftButton(name); });
    }
    UpdateRechargeGiftPanel();
}

void GameControllerCore::UpdateRechargeGiftPanel() {
    if (!shopPanel) return;
    eng::Node* content = shopPanel->Find(kRechargeGiftContent);
    for (const auto& [id, gift] : G::T->giftInfos) {
        // With goldPay 600, 500 purchased and 200 from videos, a purchases-only gift compares 500
        // and is skipped, while the other kind compares 700 and shows its button.
        if (G::D->IsGiftDone(id) || ReceivedGold(gift) < gift.goldPay) continue;
        SetShown(content, IntToText(id) + "/Button", true);
    }
}

// Every refusal comes before the first change, so a rejected click leaves the flag, the diamonds
// and the bag as they were.
void GameControllerCore::OnClickGiftButton(const std::string& giftId) {
    int id = 0;
    // Text without a leading number leaves id at 0, which then goes through the same table lookup
    // as any other id.
    std::from_chars(giftId.data(), giftId.data() + giftId.size(), id);
    auto found = G::T->giftInfos.find(id);
    if (found == G::T->giftInfos.end()) return;
    const GiftInfo& gift = found->second;
    if (G::D->IsGiftDone(id)) {
        DisplayToast(L("yijinlinquguo"));
        return;
    }
    if (ReceivedGold(gift) < gift.goldPay) {
        DisplayToast(L("tiaojianweimanzu"));
        return;
    }
    // The gift's equipment needs a free bag row before the gift is marked claimed.
    if (gift.artifactId > 0 && !IsProp(gift.artifactId) && !PacketHasFreeEquipmentRow()) {
        DisplayToast(L("beibaoyimanwufa"));
        return;
    }
    // The flag is set ahead of the payout, so a further click on this gift stops at the claimed
    // check above.
    G::D->DoneGift(id);
    DisplayToast(L("lingquchenggong") + Mark("！"));
    GainGoldAh(gift.goldAh);
    PacketAddItem(CreateItem(ITEMID::BloodStone, gift.bloodStone, 0, "n"));
    PacketAddItem(CreateItem(PieceItemId(gift), gift.artifactPiece, 0, "n"));
    if (gift.artifactId > 0) PacketAddItem(CreateItem(gift.artifactId, 1, 4, "b"));
    // The claimed flag and what it paid are stored together, whatever the gift holds.
    G::D->SaveTables();
    eng::Node* content = shopPanel->Find(kRechargeGiftContent);
    SetShown(content, giftId + "/Button", false);
    // By now the claim is stored; a row that cannot be found only skips this removal.
    if (eng::Node* row = content->TryFind(giftId)) row->Destroy();
    CheckNew(NEW_TYPE::RechargeGift);
}
