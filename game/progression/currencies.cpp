// The wallet: coins and diamonds, the diamond source counters and the VIP level. Nothing here
// saves; the caller decides when the full save runs.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"

namespace {


// A sum that leaves the int range (or a stored value already below 0) is refused whole.
bool AddFits(int value, int amount, int& result) {
    int64_t s = static_cast<int64_t>(value) + amount;
    if (s < 0 || s > INT_MAX) return false;
    result = static_cast<int>(s);
    return true;
}

int SpendClamped(int balance, int amount) {
    int64_t s = static_cast<int64_t>(balance) - amount;
    return s < 0 ? 0 : static_cast<int>(s);
}

}  // namespace

void GameControllerCore::GainMoney(int money) {
    if (money < 0) G::Freeze(L("BuNengHuoQuFuJinBi"));
    auto& s = G::P->S;
    if (!AddFits(s.mMoney, money, s.mMoney)) return;
    UpdateMenuPanel();
    CheckAh(AH_TYPE::mMoney);
}

void GameControllerCore::SpendMoney(int money) {
    if (money < 0) G::Freeze(L("BuNengHuaFeiFuJinBi"));
    G::P->S.mMoney = SpendClamped(G::P->S.mMoney, money);
    UpdateMenuPanel();
}

bool GameControllerCore::CreditGold(int gold, int& counter) {
    if (gold < 0) G::Freeze(L("bunenghuoqufuzhuanshi"));
    auto& s = G::P->S;
    if (!AddFits(s.mGold, gold, s.mGold)) return false;
    // A counter that would overflow stops growing; the balance is credited all the same.
    AddFits(counter, gold, counter);
    return true;
}

void GameControllerCore::GainGoldAh(int gold) {
    if (!CreditGold(gold, G::P->S.mGoldAh)) return;
    UpdateMenuPanel();
}

void GameControllerCore::GainGoldExchange(int gold) {
    auto& s = G::P->S;
    if (!CreditGold(gold, s.mGoldExchange)) return;
    // The cap of the level held before this gain.
    auto row = G::T->vipInfos.find(s.mVipLevel);
    if (row != G::T->vipInfos.end() && s.mGoldExchange > row->second.exchangeCount)
        s.mGoldExchange = row->second.exchangeCount;
    VipGoldGained();
}

void GameControllerCore::GainGoldAd(int gold) {
    if (!CreditGold(gold, G::P->S.mGoldAd)) return;
    VipGoldGained();
}

void GameControllerCore::VipGoldGained() {
    UpdateVipLevel();
    UpdateProperty(TARGET::Player);
    UpdateMenuPanel();
    UpdateRolePanel();
    UpdateRechargeGiftPanel();
    CheckNew(NEW_TYPE::RechargeGift);
}

void GameControllerCore::SpendGold(int gold) {
    if (gold < 0) G::Freeze(L("bunenghuafeifuzhuanshi"));
    G::P->S.mGold = SpendClamped(G::P->S.mGold, gold);
    UpdateMenuPanel();
}

int GameControllerCore::GetVipExp() {
    const auto& s = G::P->S;
    // Saturates instead of wrapping, so the biggest buyer never drops back to level 0.
    int64_t e = static_cast<int64_t>(std::min(s.mGoldAd, 5000)) + std::min(s.mGoldExchange, 6000) +
                s.mGoldPay;
    return static_cast<int>(std::clamp<int64_t>(e, INT_MIN, INT_MAX));
}

void GameControllerCore::UpdateVipLevel() {
    const int e = GetVipExp();
    const auto& vip = G::T->vipInfos;
    const int count = static_cast<int>(vip.size());
    int level = count - 1;
    for (int k = 1; k < count; ++k) {
        if (vip.at(k).gold > e) {
            level = k - 1;
            break;
        }
    }
    if (level < 0) level = 0;
    G::P->S.mVipLevel = level;
    if (menuPanel)
        if (auto* t = menuPanel->Get<eng::Text>("Property/VipLevelText")) t->SetText(IntToText(level));
    CheckAh(AH_TYPE::mVipLevel);
}

int GameControllerCore::GetRemainVipExp() {
    const auto& vip = G::T->vipInfos;
    const int top = static_cast<int>(vip.size()) - 1;
    const int l = std::clamp(G::P->S.mVipLevel, 0, top);
    const int e = GetVipExp();
    if (l < top || l == 0) return e - vip.at(l).gold;
    return e - vip.at(l - 1).gold;
}

int GameControllerCore::GetVipMaxExp() {
    const auto& vip = G::T->vipInfos;
    const int top = static_cast<int>(vip.size()) - 1;
    const int l = std::clamp(G::P->S.mVipLevel, 0, top);
    if (top <= 0) return 0;
    if (l < top) return vip.at(l + 1).gold - vip.at(l).gold;
    return vip.at(l).gold - vip.at(l - 1).gold;
}
