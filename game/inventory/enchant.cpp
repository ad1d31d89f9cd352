// Enchant: coins (grades D to S) or diamonds (grades B to SSS) replace the selected item's
// enchantment with a random one. Refusals pay nothing; an enchant refreshes and saves.
#include <vector>

#include "engine/random.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/inventory/forge_panels.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Grades each payment kind can give (inclusive).
struct GradeRange {
    const char* payment;
    int low;
    int high;
};
// The payment strings must match those the two buttons pass to OnClickEnchantButton.
constexpr GradeRange kGrades[] = {{"money", 1, 5}, {"gold", 3, 7}};
constexpr int kTopGrade = 7;
constexpr int kCoinsPerLevelSquare = 10;
constexpr float kDiamondsPerLevelSquare = 0.01f;
// No stat is enchanted with a treasure's key.
constexpr const char* kNoEnchantKey = "t";

// Both prices need a selected item whose colour is in the table; at() throws otherwise.
int ColourIndex() { return G::T->colorInfos.at(G::CS->itemInfo.color).index; }

}  // namespace

// The price grows with the square of the level: colour index 3 at level 20 costs 3 * 20 * 20 * 10
// = 12000 coins.
int GameControllerCore::GetEnchantMoneyCount() {
    const int lv = G::CS->itemInfo.level;
    return ColourIndex() * lv * lv * kCoinsPerLevelSquare;
}

// Fractions round up, so colour index 3 at level 25 gives 18.75 and costs 19 diamonds, and a level
// 1 item still costs 1.
int GameControllerCore::GetEnchantGoldCount() {
    const float lv = static_cast<float>(G::CS->itemInfo.level);
    return CeilToInt(static_cast<float>(ColourIndex()) * kDiamondsPerLevelSquare * lv * lv);
}

// The draw excludes its upper bound, hence high + 1 to let the top grade come up. An unknown
// payment gives grade 1.
int GameControllerCore::RandomEnchantLevel(const std::string& typeStr) {
    for (const auto& g : kGrades)
        if (typeStr == g.payment) return eng::Random::Instance().Range(g.low, g.high + 1);
    return 1;
}

// All keys weigh the same and a drawn "t" is thrown again, so the others stay equally likely. The
// table must hold at least one key besides "t" for the loop to end.
std::string GameControllerCore::RandomEnchantType() {
    std::vector<std::string> keys;
    for (const auto& [key, property] : G::T->mainPInfos) keys.push_back(key);
    const std::vector<float> weights(keys.size(), 10.0f);
    std::string key;
    do {
        key = keys[ChooseByProbs(weights)];
    } while (key == kNoEnchantKey);
    return key;
}

void GameControllerCore::OnStartEnchantPanel() {
    if (auto* b = enchantPanel->Get<eng::Button>("MoneyEnchantButton"))
        b->AddOnClick([this] { OnClickEnchantButton("money"); });
    if (auto* b = enchantPanel->Get<eng::Button>("GoldEnchantButton"))
        b->AddOnClick([this] { OnClickEnchantButton("gold"); });
}

void GameControllerCore::UpdateEnchantPanel() {
    std::shared_ptr<Item> item = G::CS->item;
    if (!item) return;
    forge::ShowItemHeader(*this, enchantPanel, G::CS->itemInfo, true);
    auto grade = G::T->enchantLInfos.find(item->mEnchantLevel);
    SetText(enchantPanel, "EnchantTypeText",
            grade == G::T->enchantLInfos.end() ? "" : grade->second.colorStr);
    // "n" marks an item without enchantment and is tested first, because at() would throw on a key
    // that is not in the table.
    SetText(enchantPanel, "PopertyText",
            item->mEnchantType == "n"
                ? L("无")
                : G::T->mainPInfos.at(item->mEnchantType).name + Mark("+") + IntToText(GetEnchantValue(*item)));
    const int coins = GetEnchantMoneyCount();
    const int diamonds = GetEnchantGoldCount();
    // Red means the click would be refused; a balance equal to the price is enough and shows
    // green.
    SetText(enchantPanel, "MoneyEnchantButton/Text",
            GetStr(IntToText(coins), G::P->S.mMoney < coins ? "r" : "g"));
    SetText(enchantPanel, "GoldEnchantButton/Text",
            GetStr(IntToText(diamonds), G::P->S.mGold < diamonds ? "r" : "g"));
}

void GameControllerCore::OnClickEnchantButton(const std::string& enchantUse) {
    std::shared_ptr<Item> item = G::CS->item;
    if (!item) return;
    auto& s = G::P->S;
    // The price is worked out again at the click. It depends only on the item's table data, which
    // an enchant does not change, so it matches the one on the button.
    if (enchantUse == "money" && s.mMoney >= GetEnchantMoneyCount()) {
        SpendMoney(GetEnchantMoneyCount());
    } else if (enchantUse == "gold" && s.mGold >= GetEnchantGoldCount()) {
        SpendGold(GetEnchantGoldCount());
    } else {
        DisplayToast(L(enchantUse == "money" ? "jinbibuzu" : "zhuanshibuzu") + Mark("！"));
        return;
    }
    // The old type and grade are overwritten even when the new roll is lower. The item may be
    // worn, so the player's properties are refreshed afterwards.
    item->mEnchantType = RandomEnchantType();
    item->mEnchantLevel = RandomEnchantLevel(enchantUse);
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
    UpdateEnchantPanel();
    // Coins end at grade 5, so only a diamond enchant can reach the top grade.
    if (enchantUse == "gold" && item->mEnchantLevel == kTopGrade) AddOneAndCheckAh(AH_TYPE::mEnchantSSS);
    AddOneAndCheckAh(AH_TYPE::mEnchantCount);
    // The save comes last so that it holds the payment, the new enchantment and both counters.
    G::D->SaveTables();
}
