// Every text the game asks for on the main road exists in each shipped language: start, load,
// the town, the adventure and a few fights, then a restart.
#include <gtest/gtest.h>

#include <string>

#include "engine/localizer.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

namespace {

class TextsRoad : public ::testing::TestWithParam<const char*> {};

TEST_P(TextsRoad, NoTextIsMissingOnTheMainRoad) {
    gametest::Game game({.deviceLanguage = GetParam(), .keysAsTexts = false});
    game.StartAndLoad();
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Press("MainPanel/AdventureButton"), "");
    ASSERT_EQ(game.Press("AdventurePanel/AdventureScrollView/Viewport/Content/1/1"), "");
    game.Advance(60);
    ASSERT_NE(game.Field("mMoney"), "0");  // the fights ran and paid
    game.Press("FightPanel/ExitButton");
    game.Press("MainPanel/DungeonButton");  // locked: its toast
    game.Restart(/*load=*/true);

    const auto& missing = game.App().GetLocalizer().AskedWithoutText();
    std::string list;
    for (const auto& k : missing) list += " " + k;
    EXPECT_TRUE(missing.empty()) << "keys without a text in " << GetParam() << ":" << list;
}

// Texts joined from several keys read as words in English and stay unspaced in Chinese.
TEST_P(TextsRoad, JoinedTextsAreSpacedOnlyWhereTheLanguageSpacesWords) {
    gametest::Game game({.deviceLanguage = GetParam(), .keysAsTexts = false});
    game.StartAndLoad();
    GameController& c = game.Controller();
    const bool en = std::string(GetParam()) == "en";
    const std::string gap = en ? " " : "";

    // A sword offered to the first hero, who fights with another weapon type.
    const HeroInfo& hero = G::HeroInfos.at(G::P->S.mHero);
    int swordId = 0;
    for (const auto& [id, info] : G::ItemInfos)
        if (info.type == "w" && info.wType != hero.wType && info.level <= G::P->S.mLevel) {
            swordId = id;
            break;
        }
    ASSERT_NE(swordId, 0);
    auto sword = c.CreateItem(swordId, 1, 1, "b");
    c.PacketAddItem(sword);
    ASSERT_EQ(game.Press("MenuPanel/Buttons/PacketButton"), "");
    ASSERT_EQ(game.Toggle("PacketPanel/EquipmentScrollView/Viewport/Content/" + IntToText(sword->mId), true), "");
    ASSERT_EQ(game.Press("EDetailPanel/Buttons/EquipButton"), "");
    const std::string refusal =
        hero.name + gap + L(en ? "equip.onlyUses" : "ShiYong") + gap + G::T->wTypeInfos.at(hero.wType).name;
    EXPECT_EQ(game.Toasts().back(), GameController::Red(refusal));
    if (en) {
        EXPECT_EQ(refusal.find("  "), std::string::npos);
    }

    // A count followed by its unit.
    EXPECT_EQ(game.Text("ShopPanel/VipScrollView/GoldPayText"), L("leijichongzhi") + ": 0" + gap + L("zhuanshi"));
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsRoad, ::testing::Values("en", "zh"));

TEST(Texts, ShippedLanguagesCarryTheSameKeys) {
    eng::Localizer l;
    l.Load(TH_SOURCE_DIR "/assets/lang");
    std::string list;
    for (const auto& m : l.MissingKeys()) list += "\n" + m;
    EXPECT_TRUE(l.MissingKeys().empty()) << list;
}

}  // namespace
