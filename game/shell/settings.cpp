// The settings area: the settings panel's switches and buttons, the language, nickname and
// rating panels. Each setting is saved the moment it changes; the gift-code and server-address
// panels' own buttons belong to the online requests.
#include <functional>

#include "engine/components.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/components.h"
#include "game/shell/custom_audio.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Switches the toggle on for a stored 1 (a 0 leaves the scene's off), before any listener
// exists, then listens for the player's changes.
void BindSetting(eng::Node* panel, const char* path, int stored, std::function<void(bool)> onChange) {
    auto* toggle = panel->Get<eng::Toggle>(path);
    if (!toggle) return;
    if (stored == 1) toggle->SetIsOn(true);
    toggle->AddOnValueChanged(std::move(onChange));
}

}  // namespace

void GameControllerCore::ApplyBattleEffect(bool on) {
    if (!fightPanel) return;
    // Without the animations nothing would bring a hidden fighter back.
    if (!on) {
        if (eng::Node* n = fightPanel->Find("Player")) n->SetActive(true);
        if (eng::Node* n = fightPanel->Find("Enemy")) n->SetActive(true);
    }
    for (const char* path : {"Player/HeroImage", "Player/ColorImage", "Enemy/HeroImage", "Enemy/ColorImage"})
        if (auto* image = fightPanel->Get<eng::Image>(path)) image->SetAnimatorEnabled(on);
}

void GameControllerCore::OnStartSettingPanel() {
    eng::Node* p = settingPanel;
    if (!p) return;
    BindSetting(p, "MusicToggle", G::music, [](bool on) {
        G::music = on ? 1 : 0;
        if (on)
            G::A->PlayMusic("bg");
        else
            G::A->StopMusic();
        G::D->Save("music", G::music);
    });
    BindSetting(p, "EffectToggle", G::effect, [](bool on) {
        G::effect = on ? 1 : 0;
        G::D->Save("effect", G::effect);
    });
    BindSetting(p, "BattleEffectToggle", G::battleEffect, [this](bool on) {
        G::battleEffect = on ? 1 : 0;
        ApplyBattleEffect(on);
        G::D->Save("battleEffect", G::battleEffect);
    });
    // The scene starts with the fighters hidden, for the animations to bring in: stored off,
    // they are shown from the start as the switch would show them.
    if (G::battleEffect != 1) ApplyBattleEffect(false);
    BindSetting(p, "InterstitialToggle", G::interstitial, [](bool on) {
        G::interstitial = on ? 1 : 0;
        G::D->Save("interstitial", G::interstitial);
    });
    OnClick(p, "LanguageButton", [this] { OpenOnePanel(languagePanel); });
    OnClick(p, "CdkeyButton", [this] { OpenOnePanel(cdkeyPanel); });
    OnClick(p, "VideoButton", [this] { ADShowRewardVideo(); });
    // Shown on every platform here: this is no phone.
    OnClick(p, "CleanButton", [] { XFunction::DeleteAllFilesInCachesFolder(); });
    if (auto* t = p->Get<eng::Text>("EmailText")) t->SetText("Email: " + G::email);
    OnClick(p, "BackupButton", [this] { OpenOnePanel(backupPanel); });
}

void GameControllerCore::OnStartLanguagePanel() {
    eng::Node* content = languagePanel ? languagePanel->Find("ScrollView/Viewport/Content") : nullptr;
    if (!content || !languageToggleP) return;
    auto* group = content->Get<eng::ToggleGroup>();
    for (const eng::Language& language : G::L->Supported()) {
        eng::Node* row = app.GetScene().Instantiate(*languageToggleP, content);
        if (!row) continue;
        row->localScale = {1, 1, 1};
        row->SetName(language.code);
        if (auto* label = row->Get<eng::Text>("Label")) label->SetText(language.nativeName);
        auto* toggle = row->Get<eng::Toggle>();
        if (!toggle) continue;
        toggle->SetGroup(group);
        if (language.code == G::language) toggle->SetIsOn(true);
        const std::string code = language.code;
        toggle->AddOnValueChanged([this, code](bool on) {
            if (!on) return;
            G::language = code;
            G::D->Save("language", G::language);
            G::L->SwitchTo(G::language);
            ShowMessage(L("shezhichenggongqingchognqi"));
            app.RequestReload();
        });
    }
}

void GameControllerCore::OnStartNicknamePanel() {
    eng::Node* p = nicknamePanel;
    if (!p) return;
    OnClick(p, "Button", [this, p] {
        auto* input = p->Get<eng::Text>("InputField/Text");
        const std::string name = input ? input->GetText() : std::string();
        if (name.empty()) {
            ShowMessage(L("bunengweikong"));
            return;
        }
        if (G::P->S.mIsNicknameDone != 0) return;
        G::P->S.mName = name;
        G::P->S.mIsNicknameDone = 1;
        G::D->CharacterUpdate();
        UpdateMenuPanel();
        OpenOnePanel(mainPanel);
    });
}

void GameControllerCore::OnStartRatingPanel() {
    eng::Node* p = ratingPanel;
    if (!p) return;
    OnClick(p, "CancelButton", [p] { p->SetActive(false); });
    OnClick(p, "ConfirmButton", [this, p] {
        p->SetActive(false);
        G::D->Save("rating", 1);
        G::rating = 1;
        Rating();
        GainGoldAh(100);
        // The reward can never be earned again, so it is kept at once.
        G::D->SaveTables();
        ShowMessage(Green(WithCount(L("zhuanshi"), 100)));
    });
}

void GameControllerCore::ShowRating() {
    if (G::rating == 0 && ratingPanel) ratingPanel->SetActive(true);
}

// Opens the store's rating page through the phone host; there is no such page here.
void GameControllerCore::Rating() {}
