// Reward videos and interstitials: when to fetch, show and reward. What a video pays is kept
// by the next full save (the town tab), as the reward message says.
#include "engine/log.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/online/ad_manager.h"
#include "game/shell/game_controller.h"

namespace {
// Compared with mGoldAd, the running total of diamonds from videos, so it limits the lifetime sum
// and not a single day.
constexpr int kVideoGoldCap = 5000;
constexpr int64_t kVideoCooldownSeconds = 301;
constexpr int kMaxVipWithVideoMarkers = 14;
}  // namespace

void AdManager::FetchRewardAd() {
    if (service_) service_->Fetch();
}

// Without a service the && stops early and the answer is false.
bool AdManager::IsRewardAdReady() { return service_ && service_->Ready(); }

void AdManager::ShowRewardAd(const std::string& type) {
    // The type is stored before the video starts, because the finish handler set in ADStart reads
    // it to decide whether to pay.
    rewardAdType = type;
    if (service_)
        service_->Show([this] {
            // Calling an empty std::function throws, hence the test.
            if (mDelegateOnAdFinish) mDelegateOnAdFinish();
        });
}

void AdManager::StopAd() {
    if (service_) service_->Dispose();
}

void GameControllerCore::ADStart() {
    am.mDelegateOnAdFinish = [this] {
        if (am.rewardAdType == "vipad") RewardVideo_OnRewarded();
    };
    ADFetchRewardVideo();
}

void GameControllerCore::ADFetchRewardVideo() {
    // At the cap no further video could be shown, so none is fetched.
    if (G::P->S.mGoldAd < kVideoGoldCap) am.FetchRewardAd();
}

void GameControllerCore::ADCheckIsRewardVideoReady() {
    const bool ready = am.IsRewardAdReady();
    if (ready) {
        eng::Log("CheckIsVideoReady: YES");
    } else {
        eng::Log("CheckIsVideoReady: NO");
        // A missing video is requested here even when the markers are switched off, because the
        // fetch comes before that test.
        ADFetchRewardVideo();
    }
    if (!G::ifCanShowVideoStatus) {
        eng::Log("高等级才提示视频可看状态,现在不提示");
        return;
    }
    // From VIP level 15 on, both markers are left as they are.
    if (G::P->S.mVipLevel <= kMaxVipWithVideoMarkers) {
        ShowNew(NEW_TYPE::Video1, ready);
        ShowNew(NEW_TYPE::Video2, ready);
    }
}

void GameControllerCore::ADShowRewardVideo() {
    // The checks run in the order cap, video ready, cooldown. The time is stored only after all
    // three pass, so a refused attempt does not restart the wait.
    if (G::P->S.mGoldAd >= kVideoGoldCap) {
        DisplayToast(L("视频达到上限5000无法继续看"));
        return;
    }
    if (!am.IsRewardAdReady()) {
        ShowMessage(L("zanshimeiyoushipin"));
        am.FetchRewardAd();
        return;
    }
    const int64_t now = G::DateTimeToUnixTimestamp(DateTime::Now());
    const int64_t elapsed = now - G::lastShowVideoTimestamp;
    // With 100 seconds gone the message names 301 - 1 - 100 = 200.
    if (elapsed < kVideoCooldownSeconds) {
        // The wait it names is one short: at exactly 300 seconds it says 0.
        ShowMessage(std::to_string(kVideoCooldownSeconds - 1 - elapsed) + " " + L("秒后才能观看下一个视频"));
        return;
    }
    // The cooldown counts from the start of the video, whether or not it is watched to its reward.
    G::lastShowVideoTimestamp = now;
    // Kept as a single-precision float, as the preference has always held it.
    app.GetPrefs().SetFloat("lastShowVideoTimestamp", static_cast<float>(now));
    app.GetPrefs().Flush();
    am.ShowRewardAd("vipad");
}

void GameControllerCore::RewardVideo_OnRewarded() {
    eng::Log("RewardVideo_OnRewarded");
    const int count = G::COMMON->VideoRewardCount;
    GainGoldAd(count);
    ShowMessage(L("shipin") + " " + WithCount(L("zhuanshi"), count) + "\n" +
                L("jidequzhuyebaocun") + "\n" + L("(点击一下主城按钮就会保存)"));
    // The next video is requested after the diamonds are added, so the cap test in
    // ADFetchRewardVideo sees the new total.
    ADFetchRewardVideo();
}

void GameControllerCore::ADFetchInterstitial() {}

void GameControllerCore::ADShowInterstitial() {
    eng::Log(G::interstitial != 0 ? "插屏还没有准备好" : "插屏设置关闭，不显示");
}

void GameControllerCore::Interstitial_OnClosed() {
    eng::Log("Interstitial_OnClosed");
    if (!G::ifCanRewardInterstitial) {
        eng::Log("not reward");
        return;
    }
    eng::Log("reward");
    // Clearing the flag before paying means that one permission gives one reward, even if another
    // close is reported.
    G::ifCanRewardInterstitial = false;
    const int count = G::COMMON->InterstitialRewardCount;
    DisplayToast(L("faxianyigechapinguanggao") + " " + IntToText(count) + " " + L("zhuanshi"));
    GainGoldAh(count);
}
