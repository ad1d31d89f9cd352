// Experience and levels: the requirement curve, the held bar and the level-up.
#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"

namespace {


// Steepness of the requirement curve by the level just reached.
float RequirementFactor(int level) {
    if (level <= 19) return 0.15f;
    if (level <= 24) return 0.2f;
    if (level <= 29) return 0.3f;
    if (level <= 34) return 0.4f;
    if (level <= 39) return 0.5f;
    if (level <= 44) return 0.6f;
    if (level <= 49) return 0.7f;
    if (level <= 54) return 0.8f;
    if (level <= 59) return 0.9f;
    if (level <= 130) return 1.0f;
    if (level <= 140) return 2.0f;
    if (level <= 150) return 4.0f;
    if (level <= 160) return 6.0f;
    if (level <= 170) return 10.0f;
    if (level <= 180) return 12.0f;
    return 15.0f;
}

}  // namespace

void GameControllerCore::GainExp(int exp) {
    if (exp < 0) G::Freeze(L("bunenghuoqufujinyan"));
    auto& s = G::P->S;
    const Common& c = *G::COMMON;
    int64_t sum = static_cast<int64_t>(s.mExp) + exp;
    if (sum < 0 || sum > INT32_MAX) return;
    s.mExp = static_cast<int>(sum);

    bool levelUp = false;
    if (s.mExp >= s.mMaxExp) {
        const int lv = s.mLevel;
        const int chestLevel = G::T->limitInfos.at(LIMIT::Chest).level;
        const bool held = (lv >= chestLevel && lv < c.LevelLimit &&
                           s.mChestMissionCount < c.ChestMissionLimit && G::autoLevelUp == 0) ||
                          lv >= c.LevelLimit;
        if (held) {
            s.mExp = s.mMaxExp;
            if (s.mLevel > c.LevelLimit) s.mLevel = c.LevelLimit;
            ShowNew(NEW_TYPE::Chest, true);
            if (s.mLevel <= 19) DisplayToast(Red(L("jinyanmanle")));
        } else {
            // One level per call, however full the bar; the rest waits for the next call.
            s.mExp -= s.mMaxExp;
            s.mLevel += 1;
            const int newLevel = s.mLevel;
            s.mChestMissionCount = 0;
            UpdateChestPanel();
            DisplayToast(Orange("Level Up!"));
            const int cube = newLevel * newLevel * newLevel * 10;  // wraps as the curve always did
            s.mMaxExp = TruncToInt(static_cast<float>(cube) * RequirementFactor(newLevel));
            s.mMaxExp += eng::Random::Instance().Range(1, s.mMaxExp / newLevel);
            if (s.mMaxExp < 0) s.mMaxExp = 2000000000;
            levelUp = true;
        }
    }

    UpdateMenuPanel();
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
    UpdateSmithyPanel(false);
    if (!levelUp) return;

    const int lv = s.mLevel;
    if (lv >= 10 && lv <= 100 && lv % 5 == 0) {
        ShowNew(NEW_TYPE::DungeonNormal, true);
        if (lv >= 30) ShowNew(NEW_TYPE::DungeonHard, true);
        UpdateDungeonPanel();
    }
    if (lv >= 110 && lv <= 180 && lv % 10 == 0) {
        ShowNew(NEW_TYPE::Expedition, true);
        UpdateExpeditionPanel();
        UpdateDungeonPanel();
    }
    UpdateLevelGiftPanel();
    CheckAh(AH_TYPE::mLevel);
    CheckLimit();
    if (lv >= 25) ShowRating();
    if (lv >= 11) G::ifCanShowVideoStatus = true;

    // The mission reward follows the requirement, so the open rows show the new amount.
    if (missionPanel) {
        if (auto* content = missionPanel->TryFind("AScrollView/Viewport/Content")) {
            const std::string text = "EXP" + Mark(":") + IntToText(GetMissionExp(0));
            for (const auto& row : content->Children())
                if (auto* t = row->Get<eng::Text>("ExpText")) t->SetText(text);
        }
    }
}

int GameControllerCore::GetMissionExp(int type) {
    (void)type;
    const auto& s = G::P->S;
    // Integer division; a level of -1 (a corrupt record) counts as a divisor of 1.
    const int divisor = s.mLevel + 1 == 0 ? 1 : s.mLevel + 1;
    return s.mMaxExp / divisor;
}
