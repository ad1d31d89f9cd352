// A drop from the first adventure stage played through the bag as a player would: inspect it,
// wear it, enhance it, decompose the rest one by one and in a batch, then restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

eng::Random& R() { return eng::Random::Instance(); }

const std::string kRows = "PacketPanel/EquipmentScrollView/Viewport/Content/";

int KillAmount(int level, int rate, float u) {
    float b = u * 10.0f + static_cast<float>(level * 10) * (static_cast<float>(rate) / 100.0f);
    int v = TruncToInt(b);
    return v < 2 ? 1 : v;
}

// One adventure kill of stage 1's enemy in `slot`: one stone and one food drop, and the enemy's
// item `give` (0: none) drops at quality "b". Every draw is forced.
void Kill(GameController& c, int slot, int give) {
    auto& s = G::P->S;
    const AdventureInfo& stage = G::AdventureInfos.at(1);
    const Enemy enemy(stage.enemyLevel[slot], stage.enemy[slot]);
    const int exp = KillAmount(enemy.levelOrItemId, G::P->mExpRate, 0.5f);
    R().ForceValue(0.5f);
    R().ForceValue(0.5f);
    if (s.mExp + exp >= s.mMaxExp) R().ForceRange(3);
    for (float u : {0.0f, 0.0f, 1.0f, 1.0f}) R().ForceValue(u);
    for (int id : G::HeroInfos.at(enemy.index).item) {
        if (id <= 0) continue;
        R().ForceValue(id == give ? 0.0f : 1.0f);
        if (id == give)
            for (float u : {0.05f, 0.5f, 0.9f}) R().ForceValue(u);
    }
    R().ForceValue(0.9f);  // no new missions
    R().ForceValue(0.5f);  // the merchant check
    c.FightWinOne(enemy, false);
    ASSERT_FALSE(R().HasForced());
}

std::vector<int> Owned(int itemId) {
    std::vector<int> ids;
    for (const auto& [id, item] : G::Items)
        if (item->mItemId == itemId) ids.push_back(id);
    return ids;
}

// The role panel's lines as the player sees them after the frame.
std::vector<std::string> RoleLines(Game& game) {
    std::vector<std::string> out;
    for (const auto& n : game.Find("RolePanel/ScrollView/Viewport/Content")->Children())
        if (!n->MarkedForDestroy()) out.push_back(n->Get<eng::Text>()->GetText());
    return out;
}

std::string LastToast(Game& game) {
    std::string last;
    for (const auto& t : game.Find("ToastPanel")->Children())
        if (!t->MarkedForDestroy())
            if (auto* text = t->Get<eng::Text>("ToastText")) last = text->GetText();
    return last;
}

std::string Arrow(int v) { return "\t\t<color=#00ff00ff><size=20>" + IntToText(v) + "↑</size></color>"; }

}  // namespace

TEST(ItemsRoad, InspectWearEnhanceDecomposeAndBatchThenRestart) {
    Game game;
    game.StartAndLoad();
    R().ClearForced();
    G::fightType = FIGHT_TYPE::Adventure;
    G::difficulty = DIFFICULTY::Easy;
    GameController& c = game.Controller();
    // The smithy's rows of the first levels are made now, so the level-ups below draw nothing
    // for them.
    G::P->S.mLevel = 10;
    c.UpdateSmithyPanel(true);
    G::P->S.mLevel = 1;

    game.Find("FightPanel")->SetActive(true);
    Kill(c, 0, 232);  // a spear for the player's hero
    Kill(c, 1, 231);  // a sword the hero cannot use
    Kill(c, 2, 232);  // a second spear
    Kill(c, 3, 235);  // a helmet
    game.Find("FightPanel")->SetActive(false);
    ASSERT_EQ(Owned(232).size(), 2u);
    const int spear = Owned(232)[0], spare = Owned(232)[1];
    const int sword = Owned(231)[0], helmet = Owned(235)[0];
    ASSERT_EQ(c.PacketGetItem(ITEMID::EnhanceStone1)->mCount, 4);

    ASSERT_EQ(game.Press("MenuPanel/Buttons/PacketButton"), "");
    ASSERT_EQ(game.Press("PacketPanel/SortButton"), "");
    game.Frame();

    // The spear's popup: name line, quality, base line against nothing worn, details.
    ASSERT_EQ(game.Toggle(kRows + IntToText(spear), true), "");
    ASSERT_TRUE(game.Shown("EDetailPanel"));
    EXPECT_TRUE(game.Shown("PopHideButton"));
    const ItemInfo& info = G::ItemInfos.at(232);
    EXPECT_EQ(game.Text("EDetailPanel/NameText"),
              "<color=#ffffffff>" + G::T->colorInfos.at("w").name + ":" + info.name + "</color>");
    EXPECT_EQ(game.Text("EDetailPanel/QualityText"), G::T->qualityInfos.at("b").name);
    const std::string atkName = G::T->mainPInfos.at("w").name;
    const int e = GameController::GetBasePropertyEnhanceValue(232, spear);
    const int b = GameController::GetBasePropertyValue(232);
    EXPECT_EQ(game.Text("EDetailPanel/BasePropertyText"), atkName + ":" + IntToText(e) + Arrow(e) + "\n" +
                                                              "<color=#808080ff>" + atkName + ":" + IntToText(b) +
                                                              "</color>" + Arrow(b));
    const int extra = GameController::GetPopertyValue(info, info.value[0], info.property[0], 0);
    EXPECT_EQ(game.Text("EDetailPanel/DetailText"),
              "【jiben】\n   " + G::T->secondPInfos.at(info.property[0]).name + "+" + IntToText(extra) + "\n");
    EXPECT_EQ(game.Text("EDetailPanel/Buttons/EquipButton/Text"), "ZhuangBei");
    EXPECT_TRUE(game.Shown("EDetailPanel/Buttons/DecomposeButton"));
    EXPECT_FALSE(game.Shown("EDetailPanel/Buttons/ArtifactButton"));

    // Wearing it: the row's mark, the weapon slot and the attack line.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/RoleButton"), "");
    game.Frame();
    const std::string atkBefore = RoleLines(game).at(1);
    ASSERT_EQ(atkBefore, "gongji:" + IntToText(G::P->mAtk));
    const int atk = G::P->mAtk;
    ASSERT_EQ(game.Press("MenuPanel/Buttons/PacketButton"), "");
    // The row is still selected: the player picks another row, then the spear again.
    ASSERT_EQ(game.Toggle(kRows + IntToText(helmet), true), "");
    ASSERT_EQ(game.Press("PopHideButton"), "");
    ASSERT_EQ(game.Toggle(kRows + IntToText(spear), true), "");
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    EXPECT_FALSE(game.Shown("EDetailPanel"));
    EXPECT_EQ(G::P->S.mWeapon, spear);
    EXPECT_TRUE(game.Active(kRows + IntToText(spear) + "/EquipText"));
    EXPECT_FALSE(game.Active(kRows + IntToText(spare) + "/EquipText"));
    ASSERT_EQ(game.Press("MenuPanel/Buttons/RoleButton"), "");
    game.Frame();
    EXPECT_TRUE(game.Shown("RolePanel/w/EquipToggle"));
    EXPECT_EQ(game.Text("RolePanel/w/EquipToggle/EnhanceText"), "+0");
    // The attack rises by the base line's and the detail line's values.
    EXPECT_EQ(RoleLines(game).at(1), "gongji:" + IntToText(atk + e + extra));

    // Enhance from the slot's popup: the price is owned/needed, a forced success gives +1.
    ASSERT_EQ(game.Toggle("RolePanel/w/EquipToggle", true), "");
    ASSERT_TRUE(game.Shown("EDetailPanel/Buttons"));
    EXPECT_EQ(game.Text("EDetailPanel/Buttons/EquipButton/Text"), "xiexia");
    EXPECT_FALSE(game.Shown("EDetailPanel/Buttons/DecomposeButton"));
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EnhanceButton"), "");
    ASSERT_TRUE(game.Shown("EnhancePanel"));
    EXPECT_TRUE(game.Shown("BgButton"));
    EXPECT_FALSE(game.Shown("EDetailPanel"));
    EXPECT_EQ(game.Text("EnhancePanel/StuffCountText"), "<color=#7FFF00ff>4</color>/1");
    EXPECT_EQ(game.Text("EnhancePanel/Level2Text"), "Lv1");
    R().ForceValue(0.5f);
    ASSERT_EQ(game.Press("EnhancePanel/EnhanceButton"), "");
    EXPECT_EQ(LastToast(game), "<color=#7FFF00ff>chengong+1</color>");
    EXPECT_EQ(G::Items.at(spear)->mEnhance, 1);
    EXPECT_EQ(c.PacketGetItem(ITEMID::EnhanceStone1)->mCount, 3);
    EXPECT_EQ(G::P->S.mEnhanceCount, 1);
    EXPECT_EQ(game.Text("EnhancePanel/NameText"), "<color=#ffffffff>" + G::T->colorInfos.at("w").name + ":" +
                                                      info.name + " +1</color>");
    EXPECT_EQ(game.Text("EnhancePanel/StuffCountText"), "<color=#7FFF00ff>3</color>/2");
    game.Frame();
    EXPECT_EQ(game.Text("RolePanel/w/EquipToggle/EnhanceText"), "+1");
    ASSERT_EQ(game.Press("BgButton"), "");
    EXPECT_FALSE(game.Shown("EnhancePanel"));

    // The sword decomposes at once for its coins (the table's price).
    ASSERT_EQ(game.Press("MenuPanel/Buttons/PacketButton"), "");
    const int money = G::P->S.mMoney;
    ASSERT_EQ(game.Toggle(kRows + IntToText(sword), true), "");
    ASSERT_EQ(G::ItemInfos.at(231).money, 5);
    EXPECT_EQ(game.Text("EDetailPanel/MoneyText"), "5");
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/DecomposeButton"), "");
    EXPECT_EQ(G::P->S.mMoney, money + 5);
    EXPECT_EQ(LastToast(game), "fenjiechenggong");
    EXPECT_FALSE(game.Shown("PopHideButton"));
    EXPECT_FALSE(G::Items.contains(sword));

    // The batch of white items takes the spare spear and the helmet, not the worn spear.
    ASSERT_EQ(game.Press("PacketPanel/DecomposeButton"), "");
    ASSERT_TRUE(game.Shown("BatchDecomposePanel"));
    ASSERT_EQ(game.Toggle("BatchDecomposePanel/WToggle", true), "");
    EXPECT_EQ(game.App().GetPrefs().GetInt("batchW"), 1);
    ASSERT_EQ(game.Press("BatchDecomposePanel/ConfirmButton"), "");
    EXPECT_FALSE(game.Shown("BatchDecomposePanel"));
    EXPECT_FALSE(game.Shown("BgButton"));
    EXPECT_FALSE(G::Items.contains(spare));
    EXPECT_FALSE(G::Items.contains(helmet));
    EXPECT_TRUE(G::Items.contains(spear));
    EXPECT_EQ(G::P->S.mMoney, money + 15);
    game.Frame();
    EXPECT_EQ(game.Find(kRows.substr(0, kRows.size() - 1))->ChildCount(), 1);

    // The enhance saved the worn +1 spear; the coins of the decomposes ride on the town's save.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    game.Restart();
    EXPECT_EQ(G::P->S.mWeapon, spear);
    EXPECT_EQ(G::Items.at(spear)->mEnhance, 1);
    EXPECT_EQ(G::P->S.mMoney, money + 15);
    EXPECT_TRUE(game.Active(kRows + IntToText(spear) + "/EquipText"));
    EXPECT_TRUE(game.Find("BatchDecomposePanel/WToggle")->Get<eng::Toggle>()->IsOn());
    EXPECT_EQ(game.Text("RolePanel/w/EquipToggle/EnhanceText"), "+1");
}
