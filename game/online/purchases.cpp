// Purchases: paid diamonds arrive only through the server (orders and "vip" gift codes); the
// shop's recharge buttons send the player to customer service. The credit saves at once.

#include "engine/log.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"

namespace {

constexpr const char* kRechargeMessage =
    "请添加微信公众号：<color=red>Orvendal游戏</color> 留言找客服充值。\n谢谢！";

// The host's purchase failures and what the message panel shows for each (nullptr: nothing).
struct PayFailure {
    const char* errorStr;
    const char* key;   // a text key, or
    const char* text;  // a fixed text
};
constexpr PayFailure kPayFailures[] = {
    {"Can not make payments", "appneigoumaixiangmubeizhijin", nullptr},
    {"Google billing not supported", nullptr,
     "Can not make payments! \nPlease make sure your network is connected, keep your Google Play account "
     "login.\nAnd then restart the game!"},
    {"user cancelled the request", nullptr, nullptr},
};

}  // namespace

void GameControllerCore::GainGoldPay(int gold) {
    if (!CreditGold(gold, G::P->S.mGoldPay)) return;
    VipGoldGained();
    G::D->SaveTables();
}

// Only the phone host finishes store purchases; this platform has none.
void GameControllerCore::AppPayFinish(const std::string&) {}

void GameControllerCore::PaySucessSelector(const std::string& receipt) {
    eng::Log("PaySucessSelector");
    HttpPost(Code::CheckReceipt, {{"receipt", receipt}});
}

void GameControllerCore::PayFailSelector(const std::string& errorStr) {
    eng::Log("PayFailSelector");
    const PayFailure* match = nullptr;
    for (const PayFailure& f : kPayFailures)
        if (errorStr == f.errorStr) match = &f;
    if (!match)
        ShowMessage(L("zhifushibai") + " : " + errorStr);
    else if (match->key)
        ShowMessage(L(match->key));
    else if (match->text)
        ShowMessage(match->text);
    if (httpPanel) httpPanel->SetActive(false);
}

void GameControllerCore::OnClickRechargeButton(const std::string&) { ShowMessage(L(kRechargeMessage)); }

// No store purchase on this platform (neither phone host nor the development editor).
void GameControllerCore::AppPay(int) {}
