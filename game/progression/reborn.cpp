// Reborn: a level-70 player in the full Vermilion Bird set goes back to level 15 for a
// lasting life bonus and a chance to raise the role-enhance caps. It saves.
#include <string>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/data/constants.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"

namespace {

constexpr int kRebornLevel = 70;
constexpr int kRebornToLevel = 15;
constexpr int kMaxRebornUpCount = 9;
constexpr int kSealZhuQue = 407;
constexpr int kHelmetZhuQue = 408;
constexpr int kArmorZhuQue = 409;
constexpr int kSpearRed60 = 448;

// The set worn for a reborn, by slot letter, in the order the requirements are tested.
struct SlotRequirement {
    const char* slot;
    int itemId;
};
constexpr SlotRequirement kRequiredSet[] = {
    {"m", ITEMID::MountZhuQue}, {"s", kSealZhuQue}, {"h", kHelmetZhuQue}, {"a", kArmorZhuQue}, {"w", kSpearRed60},
};

}  // namespace

// Nothing changes until the level and the whole set have passed. After that no step refuses, and
// the save follows the roll so that it stores the new level, the cleared missions and both counts
// together.
void GameControllerCore::OnClickRebornButton() {
    CharacterSave& s = G::P->S;
    bool ready = s.mLevel >= kRebornLevel;
    for (const SlotRequirement& r : kRequiredSet) {
        if (!ready) break;
        auto worn = GetEquipItem(r.slot);
        // An empty slot gives a null item and fails the test just as a wrong item does.
        ready = worn && worn->mItemId == r.itemId;
    }
    if (!ready) {
        ShowMessage(L("zhuanbeizhuque") + "\n" + L("每次重生增加100点生命，上限加10000点。") + "\n" +
                    L("重生低概率突破修炼上限，最高9重，突破概率受物品掉落概率加成。"));
        return;
    }

    s.mLevel = kRebornToLevel;
    s.mExp = 0;
    // Level cubed, times 10, times 0.3: 15 * 15 * 15 * 10 is 33750, which gives 10125.
    s.mMaxExp = TruncToInt(static_cast<float>(kRebornToLevel * kRebornToLevel * kRebornToLevel * 10) * 0.3f);
    GainExp(0);

    ResetAdventureFightSettings();

    eng::Node* missions = missionPanel ? missionPanel->TryFind("AScrollView/Viewport/Content") : nullptr;
    for (const auto& [id, mission] : G::Missions) {
        eng::Node* row = missions ? missions->TryFind(IntToText(mission->mId)) : nullptr;
        if (!row) continue;
        // Destroy takes effect when the frame ends, so the button is hidden at once. Rows are
        // found by mission id, so this loop must run before G::Missions is cleared.
        if (eng::Node* button = row->TryFind("Button")) button->SetActive(false);
        row->Destroy();
    }
    G::Missions.clear();

    DisplayToast(L("chongsheng"));
    s.mRebornCount += 1;

    // A drop rate of 100 gives 0.05, a 5% chance; a rate of 250 gives 0.125.
    const float rate = static_cast<float>(G::P->mItemDropRate) / 100.0f * 0.05f;
    const float draw = eng::Random::Instance().Value01();
    eng::Log("rebornRate = " + FloatToText(rate) + ", tmpRate= " + FloatToText(draw));
    // The last raise takes the count from 8 to 9; at 9 the draw is still made but changes nothing.
    if (s.mRebornUpCount < kMaxRebornUpCount && draw < rate) {
        s.mRebornUpCount += 1;
        ShowMessage(L("突破达到修炼上限：") + IntToText(s.mRebornUpCount) + L("重"));
    }

    G::D->SaveTables();
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
}
