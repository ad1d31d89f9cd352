// Role enhance: one training shifts one of the player's five saved base stats up or down by a
// random amount, within caps that grow with the reborn break-throughs. A training saves.
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/inventory/forge_panels.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Used for the check, the payment and the printed price, so the three cannot drift apart.
constexpr int kStuffCount = 10;  // of each material per training

// Node holding the material widgets; a widget is looked up below it by its item id as text.
const char* const kContent = "ScrollView/Viewport/Content";

}  // namespace

// The id is ignored because every material costs the same. The parameter stays so that the
// function fits the price callback EnoughMaterials expects.
int GameControllerCore::GetRoleEnhanceStuff(int) { return kStuffCount; }

// Wires the panel once and fills it. The coin price is written here alone, as updates change only
// the stats and the material counts.
void GameControllerCore::OnStartRoleEnhancePanel() {
    if (!roleEnhancePanel) return;
    if (eng::Node* content = roleEnhancePanel->Find(kContent))
        for (int id : roleStuffItemIds) InitStuffToggle(id, content, 0.8f, true);
    SetText(roleEnhancePanel, "MoneyText", IntToText(G::COMMON->RoleEnhanceMoney));
    if (auto* b = roleEnhancePanel->Get<eng::Button>("Button")) b->AddOnClick([this] { OnClickRoleEnhanceButton(); });
    UpdateRoleEnhancePanel();
}

void GameControllerCore::UpdateRoleEnhancePanel() {
    eng::Node* p = roleEnhancePanel;
    if (!p) return;
    const CharacterSave& s = G::P->S;
    SetText(p, "PropertyText",
            L("shenming") + Mark("：") + IntToText(s.mLife) + "\n" + L("gongji") + Mark("：") + IntToText(s.mAtk) + "\n" +
                L("fanyu") + Mark("：") + IntToText(s.mDef) + "\n" + L("baoji") + Mark("：") + IntToText(s.mCrt) + "\n" +
                L("baosan") + Mark("：") + IntToText(s.mCrtDamage));

    eng::Node* content = p->Find(kContent);
    if (!content) return;
    const std::string price = "/" + IntToText(kStuffCount);
    // Every count starts at a red zero, since a material with no stack is not met in the bag loop
    // below.
    for (int id : roleStuffItemIds) {
        eng::Node* w = content->Find(IntToText(id));
        if (!w) continue;
        SetText(w, "CountText", Red("0") + price);
        w->SetActive(true);
    }
    // Later stacks of the same id overwrite earlier ones, matching the stack EnoughMaterials
    // tests.
    for (const auto& [rid, item] : G::Items)
        for (int id : roleStuffItemIds) {
            if (item->mItemId != id) continue;
            const std::string owned = IntToText(item->mCount);
            if (eng::Node* w = content->Find(IntToText(id)))
                SetText(w, "CountText", (item->mCount > kStuffCount - 1 ? Green(owned) : Red(owned)) + price);
        }
}

// Runs all refusals first (treasure, materials, coins, caps), so that nothing is paid unless a
// stat can be trained. After payment the training may still lower the stat.
void GameControllerCore::OnClickRoleEnhanceButton() {
    CharacterSave& s = G::P->S;
    auto treasure = GetEquipItem("t");
    // The required treasure has to be worn; owning it in the bag is not enough.
    if (!treasure || treasure->mItemId != ITEMID::ShenSouMiJi) {
        DisplayToast(L("xuyaoxiedaibaowu") + Mark("：") + Red(L("shensoumiji")));
        return;
    }
    if (!forge::EnoughMaterials(*this, roleStuffItemIds, GetRoleEnhanceStuff)) return;
    const int money = G::COMMON->RoleEnhanceMoney;
    if (s.mMoney < money) {
        DisplayToast(L("jinbibuzu") + Mark("！"));
        return;
    }
    // Rows 1 to 5 take part until their stat reaches its cap.
    const auto& rows = G::T->roleEnhanceInfos;
    // Holds one weight per row in row order, so index 0 stands for row 1.
    std::vector<float> weights;
    bool any = false;
    for (int k = 1; k <= 5; ++k) {
        const RoleEnhanceInfo& r = rows.at(k);
        // The cap is the row's limit times the break-throughs plus one: limit 100 with two
        // break-throughs gives 300. A stat at 299 still takes part, one at 300 does not.
        const bool open = s.GetInt(r.field) < r.limit * (s.mRebornUpCount + 1);
        weights.push_back(open ? 100.0f : 0.0f);
        any = any || open;
    }
    // Needed before the draw: with all weights 0 ChooseByProbs still returns the last index, and a
    // capped stat would be trained.
    if (!any) {
        DisplayToast(L("quanbudadaoshanxian") + Mark("！"));
        return;
    }

    // Paid before the outcome is drawn, so a failed training costs as much as a successful one.
    SpendMoney(money);
    for (int id : roleStuffItemIds) PacketReduceItem(id, GetRoleEnhanceStuff(id), 0);

    // The + 1 turns the weight index back into the row key, which starts at 1.
    const RoleEnhanceInfo& r = rows.at(ChooseByProbs(weights) + 1);
    eng::Random& random = eng::Random::Instance();
    const int d = random.Range(r.min, r.max + 1);
    const int stat = s.GetInt(r.field);
    // The rate is a percentage: at 60 a draw below 0.6 raises the stat.
    if (random.Value01() < static_cast<float>(G::P->mRoleEnhanceRate) / 100.0f) {
        // Only a stat already at its cap is left out, so a success may pass the cap.
        s.SetInt(r.field, stat + d);
        DisplayToast(Green(r.name + Mark("+") + IntToText(d)));
    } else {
        // A loss stops at zero: a stat of 3 with a shift of 5 becomes 0, not -2.
        s.SetInt(r.field, stat > d ? stat - d : 0);
        DisplayToast(Red(r.name + "-" + IntToText(d)));
    }

    // The totals must take in the changed base stat before the panels are redrawn from them;
    // saving last keeps payment and result in one save.
    UpdateProperty(TARGET::Player);
    UpdateRolePanel();
    UpdateRoleEnhancePanel();
    AddOneAndCheckAh(AH_TYPE::mRoleEnhance);
    G::D->SaveTables();
}
