// The main panel (the town's feature buttons) and the menu bar above every full-screen panel.
#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/common.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/online/keys.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// A path without a slider is skipped, but parent is used unchecked and must not be null. Callers
// pass a ratio, where 1 stands for a full bar.
void SetSlider(eng::Node* parent, const char* path, float value) {
    if (auto* s = parent->Get<eng::Slider>(path)) s->SetValue(value);
}

}  // namespace

// Attaches one handler to each feature button. Handlers capture only the controller and read
// panels, counts and flags at the moment of the press, so nothing has to be wired again when the
// player's state changes.
void GameControllerCore::OnStartMainPanel() {
    eng::Node* m = mainPanel;
    // Gated buttons do nothing but show their row's toast while locked.
    auto gated = [this](int limitKey, std::function<void()> open) {
        // Key and action are captured by value because the handler outlives this method. The level
        // is compared on every press: with a row level of 10, a press at level 9 shows the toast,
        // and the same button opens its panel once level 10 is reached.
        return [this, limitKey, open = std::move(open)] {
            if (CheckLimitOpen(limitKey)) open();
        };
    };

    OnClick(m, "AdventureButton", [this] { OpenOnePanel(adventurePanel); });
    OnClick(m, "DungeonButton", gated(3, [this] {
                // Refreshed before the panel is shown, so it does not open with the figures of the
                // last visit.
                UpdateDungeonPanelTickCount();
                OpenOnePanel(dungeonPanel);
            }));
    OnClick(m, "TowerButton", gated(6, [this] {
                UpdateTowerPanel();
                OpenOnePanel(towerPanel);
            }));
    OnClick(m, "ShopButton", gated(13, [this] {
                // A detail view left open on the last visit is closed first, so the shop opens on
                // its list. shopPanel itself must exist here.
                if (eng::Node* detail = shopPanel->Find("DetailPanel")) detail->SetActive(false);
                OpenOnePanel(shopPanel);
            }));
    OnClick(m, "AhButton", gated(14, [this] { OpenOnePanel(ahPanel); }));
    // This button sits on the role panel, not on the main panel, so rolePanel must have been
    // looked up as well.
    OnClick(rolePanel, "RoleEnhanceButton", gated(5, [this] {
                UpdateRoleEnhancePanel();
                OpenOnePanel(roleEnhancePanel);
            }));
    OnClick(m, "SmithyButton", gated(1, [this] {
                // Entering the smithy puts out the red dots of type 3, whatever its list still
                // holds; a later CheckNew(3) can light them again.
                ShowNew(3, false);
                if (eng::Node* detail = smithyPanel->Find("DetailPanel")) detail->SetActive(false);
                OpenOnePanel(smithyPanel);
            }));
    OnClick(m, "MountButton", gated(2, [this] {
                // Looked up on each press so the count is current. A null result means none in the
                // packet and shows as "x0".
                std::shared_ptr<Item> food = PacketGetItem(39);
                SetText(mountPanel, "Food/CountText", "x" + IntToText(food ? food->mCount : 0));
                ShowNew(14, false);
                OpenOnePanel(mountPanel);
            }));
    OnClick(m, "ManualButton", gated(15, [this] { OpenOnePanel(manualPanel); }));
    OnClick(m, "NoticeButton", [this] { HttpPost(1, nlohmann::json::object()); });
    OnClick(m, "TipButton", [this] { OpenOnePanel(tipPanel); });
    OnClick(m, "MoreButton", [this] { OpenOnePanel(settingPanel); });
    OnClick(m, "LevelGiftButton", [this] { OpenOnePanel(levelGiftPanel); });
    OnClick(m, "ChestButton", gated(4, [this] { OpenOnePanel(chestPanel); }));
    OnClick(m, "ExpeditionButton", gated(17, [this] {
                // A second condition behind the level gate. Without a successful backup the player
                // lands on the backup panel, and the early return leaves the red dot of type 34
                // lit, because the expedition has not been visited.
                if (!G::ifBackupSuccess) {
                    DisplayToast(L("qingxianlianwan"));
                    OpenOnePanel(backupPanel);
                    return;
                }
                UpdateExpeditionPanelTickCount();
                ShowNew(34, false);
                OpenOnePanel(expeditionPanel);
            }));
    OnClick(m, "PkButton", gated(18, [this] {
                // The same backup condition as for the expedition. The request goes out only on
                // this branch, so a player without a backup sends nothing.
                if (G::ifBackupSuccess) {
                    HttpPost(8, nlohmann::json{{"pkVersion", G::COMMON->pkVersion}});
                    OpenOnePanel(pkPanel);
                } else {
                    DisplayToast(L("beifencainengpk"));
                    OpenOnePanel(backupPanel);
                }
            }));
}

void GameControllerCore::OnStartMenuPanel() {
    // The backdrops' scene bindings; start-up may have registered them already (the same
    // methods again change nothing).
    RegisterPanelMethods();
    UpdateMenuPanel();
    eng::Node* m = menuPanel;
    // Every tab opens its panel first and records the press second. If the press completes a
    // sequence, CheckClickRecord opens its own panel, which the tab's OpenOnePanel would hide
    // again in the opposite order.
    OnClick(m, "Buttons/MainButton", [this] {
        // The town tab is the player's way to save.
        G::D->SaveTables();
        OpenOnePanel(mainPanel);
        CheckClickRecord(1);
    });
    OnClick(m, "Buttons/RoleButton", [this] {
        OpenOnePanel(rolePanel);
        CheckClickRecord(2);
    });
    OnClick(m, "Buttons/PacketButton", [this] {
        OpenOnePanel(packetPanel);
        CheckClickRecord(3);
    });
    OnClick(m, "Buttons/MissionButton", [this] {
        OpenOnePanel(missionPanel);
        CheckClickRecord(4);
    });
    OnClick(m, "Buttons/OtherButton", [this] {
        // A locked press is not a tab press: it leaves the click record alone.
        if (!CheckLimitOpen(7)) return;
        OpenOnePanel(heroPanel);
        CheckClickRecord(5);
    });
    // Read at the press, so it shows the help text OpenOnePanel stored for the panel opened last.
    OnClick(m, "HelpButton", [this] { ShowMessage(G::helpMessage); });
    OnClick(m, "Property/NameButton", [this] { OpenOnePanel(nicknamePanel); });
    // Written once here, so mUID must already be set by this time.
    SetText(m, "Property/IdText", G::P->S.mUID);
}

// Refreshes two separate places from the save: the menu bar, then the VIP view inside the shop.
// The second half is skipped when the shop or its view is not there.
void GameControllerCore::UpdateMenuPanel() {
    // Wallet and experience changes may come before the scene's panels are looked up.
    if (!menuPanel) return;
    const CharacterSave& s = G::P->S;
    eng::Node* m = menuPanel;
    SetText(m, "Property/LevelText", IntToText(s.mLevel));
    SetText(m, "Property/NameText", s.mName);
    // The rename button stays visible only while mIsNicknameDone is 0.
    if (eng::Node* nameButton = m->Find("Property/NameButton")) nameButton->SetActive(s.mIsNicknameDone == 0);
    SetText(m, "Property/MoneyText", IntToText(s.mMoney));
    SetText(m, "Property/GoldText", IntToText(s.mGold));

    // The casts keep the fraction: 50 of 200 gives 0.25, where whole-number division would give 0.
    // mMaxExp is the divisor here and in the rate text, so it must be above zero.
    SetSlider(m, "ExpSlider", static_cast<float>(s.mExp) / static_cast<float>(s.mMaxExp));
    SetText(m, "ExpSlider/ExpText", IntToText(s.mExp) + "/" + IntToText(s.mMaxExp));
    SetText(m, "ExpSlider/ExpRateText", F5(s.mExp * 100.0 / s.mMaxExp) + "%");

    // The shop's VIP progress: exchanges count up to 6000 diamonds, videos up to 5000.
    eng::Node* vip = shopPanel ? shopPanel->Find("VipScrollView") : nullptr;
    if (!vip) return;
    // The capped copies feed both texts and bars, while the save keeps the full totals: 7200
    // exchanged shows as 6000. mGoldPay is shown without a cap.
    const int ex = std::min(s.mGoldExchange, 6000);
    const int ad = std::min(s.mGoldAd, 5000);
    SetText(vip, "GoldPayText", L("leijichongzhi") + ": " + IntToText(s.mGoldPay) + WordGap() + L("zhuanshi"));
    SetText(vip, "GoldExchangeText", L("leijiduihuan") + ": " + IntToText(ex) + L("zhuanshi2"));
    SetText(vip, "GoldAdText", L("shipin") + ": " + IntToText(ad) + WordGap() + L("zhuanshi"));

    const int remain = GetRemainVipExp();
    const int maxExp = GetVipMaxExp();
    SetSlider(vip, "VipExpSlider", static_cast<float>(remain) / static_cast<float>(maxExp));
    SetText(vip, "VipExpSlider/ExpText", IntToText(remain) + "/" + IntToText(maxExp));

    auto row = G::T->vipInfos.find(s.mVipLevel);
    const int exchangeCount = row == G::T->vipInfos.end() ? 0 : row->second.exchangeCount;
    SetSlider(vip, "ExchangeSlider", static_cast<float>(ex) / static_cast<float>(exchangeCount));
    SetText(vip, "ExchangeSlider/ExpText", IntToText(ex) + "/" + IntToText(exchangeCount));
    // The divisor and the text below repeat the cap applied to ad above, so the three must change
    // together. 2500 fills half the bar.
    SetSlider(vip, "AdSlider", static_cast<float>(ad) / 5000.0f);
    SetText(vip, "AdSlider/ExpText", IntToText(ad) + "/" + "5000");
}

// Keeps the last ten tab presses in G::clickRecords and compares them, oldest first, with fixed
// sequences of ten. The numbers are those the menu tabs pass, 1 to 5.
void GameControllerCore::CheckClickRecord(int num) {
    std::vector<int>& rec = G::clickRecords;
    rec.push_back(num);
    // The eleventh press pushes out the oldest, so the record never stays longer than ten.
    if (rec.size() > 10) rec.erase(rec.begin());
    // The comparison below reads ten entries from rec, so a shorter record must not reach it.
    if (rec.size() < 10) return;
    // The record is kept after a match: the next press slides the window by one.
    auto matches = [&rec](const std::array<int, 10>& seq) { return std::equal(seq.begin(), seq.end(), rec.begin()); };
    if (matches(clickShowCopyright)) ShowMessage(LoadKeyResourceText("manual"));
    if (matches(clickShowCdkey)) OpenOnePanel(cdkeyPanel);
    if (matches(clickShowIp)) OpenOnePanel(ipPanel);
    (void)matches(clickShowFPS);  // compared, no action
}
