#pragma once
// The advert manager: the game's one way to an advertising service. This platform has none:
// without a service the manager never has a video ready, shows nothing and never calls back.
// A service can be plugged in (the tests plug in one that has a video ready).
#include <functional>
#include <memory>
#include <string>

class AdManager {
public:
    using DelegateOnAdFinish = std::function<void()>;

    // What an advertising service provides.
    class Service {
    public:
        virtual ~Service() = default;
        virtual void Fetch() = 0;
        virtual bool Ready() = 0;
        // Plays a video; calls rewarded once it has been watched to its reward.
        virtual void Show(std::function<void()> rewarded) = 0;
        virtual void Dispose() = 0;
    };

    std::string rewardAdType;
    // The network's placement id of the rewarded video; no network, so none.
    std::string mPlacementId_rewardvideo_all;
    DelegateOnAdFinish mDelegateOnAdFinish;

    void Init(DelegateOnAdFinish dlg) { mDelegateOnAdFinish = std::move(dlg); }
    void FetchRewardAd();
    bool IsRewardAdReady();
    void ShowRewardAd(const std::string& type);
    void StopAd();
    // Variants that no routine calls.
    void t_LoadRewardAd() {}
    bool t_IsRewardAdReady() { return false; }
    void t_ShowRewardAd() {}
    void t_DisposeAds() {}

    void SetService(std::shared_ptr<Service> service) { service_ = std::move(service); }

private:
    std::shared_ptr<Service> service_;
};
