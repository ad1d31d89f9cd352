// The hooks outside any panel: the loading bar and the reward-video timer every frame, the
// pause notice, the end of the scene, the back key and the quit panel it opens.
#include "engine/components.h"
#include "engine/log.h"
#include "game/save/db_controller.h"
#include "game/data/numbers.h"
#include "game/shell/game_controller.h"

void GameController::OnFrame(float dt) {
    if (G::loadProgress < 100) {
        if (auto* t = mainCanvas->Get<eng::Text>("LoadingPanel/ProgressText"))
            t->SetText(IntToText(G::loadProgress) + "%");
        if (auto* s = mainCanvas->Get<eng::Slider>("LoadingPanel/Slider"))
            s->SetValue(static_cast<float>(G::loadProgress) / 100.0f);
    }
    if (!saveFailureMessage.empty() && messagePanel) {
        if (!G::D->SavesFailing()) {
            saveFailureMessage.clear();
        } else if (!messagePanel->ActiveSelf()) {
            // The panel closed on another message, or another one replaced the failure.
            auto* t = messagePanel->Get<eng::Text>("ScrollView/Viewport/Text");
            if (t && t->GetText() != saveFailureMessage) ShowMessage(saveFailureMessage);
        }
    }
    videoCount += dt;
    if (videoCount > 60.0f) {
        // The overshoot is dropped: the next check is a full minute away.
        videoCount = 0;
        ADCheckIsRewardVideoReady();
    }
}

void GameController::OnPause(bool toBackground) {
    if (!toBackground) eng::Log("从后台返回前台");
}

void GameController::OnDestroyed() { am.StopAd(); }

void GameController::onBackPressed() {
    eng::Log("Back key click");
    if (quitPanel) quitPanel->SetActive(true);
}

void GameController::OnStartQuitPanel() {
    if (!quitPanel) return;
    if (auto* b = quitPanel->Get<eng::Button>("CancelButton")) b->AddOnClick([this] { quitPanel->SetActive(false); });
    // Quitting saves nothing: progress since the last full save is lost.
    if (auto* b = quitPanel->Get<eng::Button>("ConfirmButton")) b->AddOnClick([this] { app.Quit(); });
}
