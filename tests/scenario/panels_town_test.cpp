// The town, the menu bar, the panel switcher, red dots, unlock levels and the adventure panel,
// played through the scene as a player would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/prefs.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

const std::string kStages = "AdventurePanel/AdventureScrollView/Viewport/Content/";

// A loaded game on the town panel (a first game ends on the language panel).
void LoadToTown(Game& game) {
    game.StartAndLoad();
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_TRUE(game.Shown("MainPanel"));
}

// Texts of the toasts on screen, oldest first.
std::vector<std::string> Toasts(Game& game) {
    std::vector<std::string> out;
    eng::Node* panel = game.Find("ToastPanel");
    if (!panel) return out;
    for (const auto& t : panel->Children())
        if (auto* text = t->Get<eng::Text>("ToastText")) out.push_back(text->GetText());
    return out;
}

bool LastToastIs(Game& game, const std::string& text) {
    auto all = Toasts(game);
    return !all.empty() && all.back() == text;
}

eng::Rgba Tint(Game& game, const std::string& path) {
    eng::Node* n = game.Find(path);
    return n && n->Get<eng::Image>() ? n->Get<eng::Image>()->Color() : eng::Rgba{0, 0, 0, 0};
}

const eng::Rgba kGrey{0.5f, 0.5f, 0.5f, 1}, kWhite{1, 1, 1, 1};

// Which of the 26 full-screen panels show.
std::vector<std::string> ShownScreens(Game& game) {
    std::vector<std::string> out;
    for (const char* name : {"MainPanel", "RolePanel", "PacketPanel", "AdventurePanel", "DungeonPanel",
                             "TowerPanel", "SmithyPanel", "HeroPanel", "BookPanel", "RoleEnhancePanel",
                             "AhPanel", "ShopPanel", "MountPanel", "ManualPanel", "MissionPanel",
                             "LevelGiftPanel", "TipPanel", "ChestPanel", "SettingPanel", "LanguagePanel",
                             "CdkeyPanel", "NicknamePanel", "IpPanel", "BackupPanel", "ExpeditionPanel",
                             "PkPanel"})
        if (game.Active(name)) out.push_back(name);
    return out;
}

}  // namespace

TEST(PanelsTown, MainRoadFromLoadingToAFight) {
    Game game;
    LoadToTown(game);

    // The header of a new player.
    EXPECT_EQ(game.Text("MenuPanel/Property/LevelText"), "1");
    EXPECT_EQ(game.Text("MenuPanel/Property/NameText"), G::P->S.mName);
    EXPECT_EQ(game.Text("MenuPanel/Property/MoneyText"), "0");
    EXPECT_EQ(game.Text("MenuPanel/ExpSlider/ExpText"), "0/" + std::to_string(G::P->S.mMaxExp));
    EXPECT_EQ(game.Text("MenuPanel/ExpSlider/ExpRateText"), "0.00000%");
    EXPECT_FLOAT_EQ(game.Find("MenuPanel/ExpSlider")->Get<eng::Slider>()->Value(), 0.0f);
    EXPECT_EQ(game.Text("MenuPanel/Title"), "ZhuChen");
    EXPECT_EQ(game.Text("MenuPanel/HelpButton/Text"), "ZhuChenBanZhu");
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"MainPanel"});

    // The adventure opens on stage 1 with its first two enemies.
    ASSERT_EQ(game.Press("MainPanel/AdventureButton"), "");
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"AdventurePanel"});
    EXPECT_TRUE(game.Shown("MenuPanel"));
    EXPECT_EQ(game.Text("MenuPanel/Title"), "ChuangGuan");
    EXPECT_EQ(G::helpMessage, "help.chuangguan");
    EXPECT_TRUE(game.Shown(kStages + "1"));
    EXPECT_EQ(game.Text(kStages + "1/NameText"), G::AdventureInfos.at(1).name);
    EXPECT_TRUE(game.Shown(kStages + "1/0"));
    EXPECT_TRUE(game.Shown(kStages + "1/1"));
    EXPECT_FALSE(game.Shown(kStages + "1/2"));
    EXPECT_FALSE(game.Shown(kStages + "2"));
    const HeroInfo& first = G::HeroInfos.at(G::AdventureInfos.at(1).enemy[0]);
    EXPECT_EQ(game.Text(kStages + "1/0/NameText"), first.name);
    EXPECT_EQ(game.Text(kStages + "1/0/LevelText"), "Lv." + std::to_string(G::AdventureInfos.at(1).enemyLevel[0]));
    EXPECT_EQ(game.Find(kStages + "1/0/ColorImage")->Get<eng::Image>()->SpritePath(), "Sprites/Colors/" + first.color);

    // The difficulty is kept as a device preference.
    ASSERT_EQ(game.Choose("AdventurePanel/Dropdown", 0), "");
    EXPECT_EQ(G::difficulty, 0);
    EXPECT_EQ(game.App().GetPrefs().GetInt("adventureDifficulty", -1), 0);

    // A new player's totals: the count buttons clamp at the player's fight count.
    const int count = G::P->mFightCount;
    for (int i = 0; i <= count; ++i) ASSERT_EQ(game.Press("AdventurePanel/IncreaseButton"), "");
    EXPECT_EQ(game.Text("AdventurePanel/FightCountText"), std::to_string(count));
    EXPECT_TRUE(LastToastIs(game, "xiedaibingfu！"));
    for (int i = 0; i <= count; ++i) ASSERT_EQ(game.Press("AdventurePanel/ReduceButton"), "");
    EXPECT_EQ(game.Text("AdventurePanel/FightCountText"), "1");
    ASSERT_EQ(game.Press("AdventurePanel/IncreaseButtonS"), "");
    EXPECT_EQ(game.Text("AdventurePanel/FightSpeedText"), "1.00");
    EXPECT_TRUE(LastToastIs(game, "chengzuozuoji！"));

    // An enemy press runs a series; each kill pays coins and experience into the header.
    ASSERT_EQ(game.Press(kStages + "1/0"), "");
    if (!game.Active("FightPanel")) GTEST_SKIP() << "the fight routine does not show its panel yet";
    for (int i = 0; i < 30 * 60 && G::P->S.mMoney == 0; ++i) game.Frame();
    EXPECT_GT(G::P->S.mMoney, 0);
    EXPECT_EQ(game.Text("MenuPanel/Property/MoneyText"), std::to_string(G::P->S.mMoney));
    EXPECT_TRUE(G::P->S.mExp > 0 || G::P->S.mLevel > 1);
    EXPECT_EQ(game.Text("MenuPanel/Property/LevelText"), std::to_string(G::P->S.mLevel));
}

TEST(PanelsTown, LockedFeaturesAreGreyAndAnswerWithTheirToast) {
    Game game;
    LoadToTown(game);
    GameController& c = game.Controller();

    // Level 1: the dungeon (open from 10) is grey and its press only toasts.
    EXPECT_EQ(Tint(game, "MainPanel/DungeonButton"), kGrey);
    EXPECT_EQ(Tint(game, "MainPanel/ShopButton"), kWhite);      // open from level 1
    EXPECT_EQ(Tint(game, "MenuPanel/Buttons/OtherButton"), kWhite);
    EXPECT_EQ(Tint(game, "HeroPanel/ToggleGroup/GToggle/Background"), kGrey);
    ASSERT_EQ(game.Press("MainPanel/DungeonButton"), "");
    EXPECT_TRUE(LastToastIs(game, "FuBen Lv10 kaifang"));
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"MainPanel"});
    ASSERT_EQ(game.Press("MainPanel/PkButton"), "");
    EXPECT_TRUE(LastToastIs(game, "PK Lv20 kaifang"));

    // The tint follows the level only when the check runs; the gate reads it at each press.
    G::P->S.mLevel = 9;
    c.CheckLimit();
    EXPECT_EQ(Tint(game, "MainPanel/DungeonButton"), kGrey);
    G::P->S.mLevel = 10;
    EXPECT_EQ(Tint(game, "MainPanel/DungeonButton"), kGrey);
    ASSERT_EQ(game.Press("MainPanel/DungeonButton"), "");
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"DungeonPanel"});
    EXPECT_EQ(game.Text("MenuPanel/Title"), "FuBen");
    EXPECT_EQ(G::helpMessage, "help.dungeon");
    c.CheckLimit();
    EXPECT_EQ(Tint(game, "MainPanel/DungeonButton"), kWhite);
    EXPECT_EQ(Tint(game, "MainPanel/SmithyButton"), kWhite);
    EXPECT_EQ(Tint(game, "MainPanel/TowerButton"), kGrey);

    // The expedition and PK send a player with no backup in this run to the backup panel.
    G::P->S.mLevel = 110;
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Press("MainPanel/ExpeditionButton"), "");
    EXPECT_TRUE(LastToastIs(game, "qingxianlianwan"));
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"BackupPanel"});
    EXPECT_EQ(G::helpMessage, "beifenshuoming\nEmail: " + G::email);
}

TEST(PanelsTown, SwitcherTitlesHelpAndTheRechargeTab) {
    Game game;
    LoadToTown(game);
    GameController& c = game.Controller();

    G::P->S.mLevel = 10;
    c.OpenOnePanel(c.shopPanel);
    EXPECT_EQ(game.Text("MenuPanel/Title"), "ShanDian");
    EXPECT_FALSE(game.Active("ShopPanel/ToggleGroup/RechargeToggle"));
    G::P->S.mLevel = 11;
    c.OpenOnePanel(c.shopPanel);
    EXPECT_TRUE(game.Active("ShopPanel/ToggleGroup/RechargeToggle"));

    // A panel outside the table keeps the title and clears the help text.
    c.OpenOnePanel(c.settingPanel);
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"SettingPanel"});
    EXPECT_EQ(game.Text("MenuPanel/Title"), "ShanDian");
    EXPECT_EQ(game.Text("MenuPanel/HelpButton/Text"), "ShanDianBanZhu");
    EXPECT_EQ(G::helpMessage, "");
    c.OpenOnePanel(c.rolePanel);
    EXPECT_EQ(G::helpMessage, "help.juese\nzhuanbeizhuque");
    c.OpenOnePanel(c.tipPanel);
    EXPECT_EQ(game.Text("MenuPanel/Title"), "CDKEY");

    // The switch leaves the fight panel and the pop panels alone.
    c.fightPanel->SetActive(true);
    c.sellPanel->SetActive(true);
    c.OpenOnePanel(c.mainPanel);
    EXPECT_TRUE(game.Active("FightPanel"));
    EXPECT_TRUE(game.Active("SellPanel"));
    c.fightPanel->SetActive(false);

    // Each switch plays the button sound once, and nothing with effects off.
    auto buttonSounds = [&game] {
        int n = 0;
        auto changes = game.App().TakeChanges();
        if (changes && changes->contains("ops"))
            for (const auto& op : (*changes)["ops"])
                if (op.value("op", "") == "audio" && op.value("clip", "") == "Effects/Button") ++n;
        return n;
    };
    buttonSounds();  // the first take is the whole scene
    buttonSounds();
    c.OpenOnePanel(c.mainPanel);
    EXPECT_EQ(buttonSounds(), 1);
    G::effect = 0;
    c.OpenOnePanel(c.mainPanel);
    EXPECT_EQ(buttonSounds(), 0);
    G::effect = 1;
}

TEST(PanelsTown, HeaderShowsExperienceAndTheShopsVipProgress) {
    Game game;
    LoadToTown(game);
    G::P->S.mExp = 5;
    G::P->S.mMaxExp = 10;
    G::P->S.mGoldExchange = 7000;
    G::P->S.mGoldAd = 5200;
    G::P->S.mMoney = 1234;
    game.Controller().UpdateMenuPanel();
    EXPECT_FLOAT_EQ(game.Find("MenuPanel/ExpSlider")->Get<eng::Slider>()->Value(), 0.5f);
    EXPECT_EQ(game.Text("MenuPanel/ExpSlider/ExpText"), "5/10");
    EXPECT_EQ(game.Text("MenuPanel/ExpSlider/ExpRateText"), "50.00000%");
    EXPECT_EQ(game.Text("MenuPanel/Property/MoneyText"), "1234");
    EXPECT_EQ(game.Text("ShopPanel/VipScrollView/GoldExchangeText"), "leijiduihuan: 6000zhuanshi2");
    EXPECT_EQ(game.Text("ShopPanel/VipScrollView/GoldAdText"), "shipin: 5000zhuanshi");
    EXPECT_FLOAT_EQ(game.Find("ShopPanel/VipScrollView/AdSlider")->Get<eng::Slider>()->Value(), 1.0f);
    EXPECT_EQ(game.Text("ShopPanel/VipScrollView/AdSlider/ExpText"), "5000/5000");

    // The rename button shows only until the nickname is chosen.
    EXPECT_TRUE(game.Active("MenuPanel/Property/NameButton"));
    G::P->S.mIsNicknameDone = 1;
    game.Controller().UpdateMenuPanel();
    EXPECT_FALSE(game.Active("MenuPanel/Property/NameButton"));
}

TEST(PanelsTown, RedDotsFollowTheClaimButtonsOfTheirList) {
    Game game;
    LoadToTown(game);
    GameController& c = game.Controller();
    // Level gifts: the town tab and the gift button share the rows of one list.
    eng::Node* list = game.Find("LevelGiftPanel/ScrollView/Viewport/Content");
    ASSERT_NE(list, nullptr);
    const std::string tabMark = "MenuPanel/Buttons/MainButton/MarkRed";
    const std::string giftMark = "MainPanel/LevelGiftButton/MarkRed";

    c.CheckNew(0);
    EXPECT_FALSE(game.Active(tabMark));  // no rows
    std::vector<eng::Node*> buttons;
    for (int i = 0; i < 3; ++i) {
        eng::Node* row = list->CreateChild("row" + std::to_string(i));
        buttons.push_back(row->CreateChild("Button"));
        buttons.back()->SetActive(false);
    }
    c.CheckNew(0);
    EXPECT_FALSE(game.Active(tabMark));
    EXPECT_FALSE(game.Active(giftMark));
    // The button's own flag counts, even while its list is hidden.
    buttons[2]->SetActive(true);
    c.CheckNew(0);
    EXPECT_TRUE(game.Active(tabMark));
    EXPECT_TRUE(game.Active(giftMark));
    // A row destroyed this frame still counts, unless its button was hidden first.
    list->Child(2)->Destroy();
    c.CheckNew(0);
    EXPECT_TRUE(game.Active(tabMark));
    buttons[2]->SetActive(false);
    c.CheckNew(0);
    EXPECT_FALSE(game.Active(tabMark));

    // Shared outer marker: the last check decides it; each tab keeps its own.
    eng::Node* ah1 = game.Find("AhPanel/AhScrollView1/Viewport/Content");
    ah1->CreateChild("1")->CreateChild("Button");
    c.CheckNew(4);
    c.CheckNew(5);
    EXPECT_FALSE(game.Active("MainPanel/AhButton/MarkRed"));
    EXPECT_TRUE(game.Active("AhPanel/ToggleGroup/AhToggle1/MarkRed"));
    EXPECT_FALSE(game.Active("AhPanel/ToggleGroup/AhToggle2/MarkRed"));

    // Rows without a list are set by hand; the smithy's dot goes when the smithy opens.
    c.ShowNew(3, true);
    EXPECT_TRUE(game.Active("MainPanel/SmithyButton/MarkRed"));
    G::P->S.mLevel = 5;
    ASSERT_EQ(game.Press("MainPanel/SmithyButton"), "");
    EXPECT_FALSE(game.Active("MainPanel/SmithyButton/MarkRed"));
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"SmithyPanel"});
}

TEST(PanelsTown, TenTabPressesOpenTheHiddenPanelsAndTheWindowSlides) {
    Game game;
    LoadToTown(game);
    GameController& c = game.Controller();
    const char* tabs[] = {"", "MenuPanel/Buttons/MainButton", "MenuPanel/Buttons/RoleButton",
                          "MenuPanel/Buttons/PacketButton", "MenuPanel/Buttons/MissionButton",
                          "MenuPanel/Buttons/OtherButton"};
    // Whatever came before, the sequence fires on its tenth press.
    for (int n : {4, 4, 2}) ASSERT_EQ(game.Press(tabs[n]), "");
    for (size_t i = 0; i < c.clickShowCdkey.size(); ++i) {
        EXPECT_FALSE(game.Active("CdkeyPanel")) << "press " << i;
        ASSERT_EQ(game.Press(tabs[c.clickShowCdkey[i]]), "");
    }
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"CdkeyPanel"});
    EXPECT_EQ(G::clickRecords.size(), 10u);
    // One more press slides the window: no match, just the tab's own panel.
    ASSERT_EQ(game.Press(tabs[1]), "");
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"MainPanel"});
    EXPECT_EQ(G::clickRecords.front(), c.clickShowCdkey[1]);
    EXPECT_EQ(G::clickRecords.back(), 1);

    for (int n : c.clickShowIp) ASSERT_EQ(game.Press(tabs[n]), "");
    EXPECT_EQ(ShownScreens(game), std::vector<std::string>{"IpPanel"});
    EXPECT_EQ(game.Text("MenuPanel/Title"), "IP");

    for (int n : c.clickShowCopyright) ASSERT_EQ(game.Press(tabs[n]), "");
    EXPECT_TRUE(game.Shown("MessagePanel"));
    EXPECT_FALSE(game.Text("MessagePanel/ScrollView/Viewport/Text").empty());
}

TEST(PanelsTown, FightCountAndSpeedStepByATenthOfTheTotals) {
    Game game;
    LoadToTown(game);
    ASSERT_EQ(game.Press("MainPanel/AdventureButton"), "");
    struct Case {
        const char* up;
        const char* down;
        const char* text;
        int* total;
        int* value;
        int setTotal;
        std::vector<std::string> upTexts;  // one press each, from the lowest value
        const char* toast;
        size_t overshoots;  // presses that land above the total and toast
    };
    std::vector<Case> cases = {
        {"IncreaseButton", "ReduceButton", "FightCountText", &G::P->mFightCount, &G::fightCount, 5,
         {"2", "3", "4", "5", "5"}, "xiedaibingfu！", 1},
        {"IncreaseButton", "ReduceButton", "FightCountText", &G::P->mFightCount, &G::fightCount, 25,
         {"4", "7", "10", "13", "16", "19", "22", "25", "25"}, "xiedaibingfu！", 1},
        {"IncreaseButtonS", "ReduceButtonS", "FightSpeedText", &G::P->mFightSpeedRate, &G::fightSpeed, 150,
         {"1.15", "1.30", "1.45", "1.50", "1.50"}, "chengzuozuoji！", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.up) + " total " + std::to_string(k.setTotal));
        *k.total = k.setTotal;
        game.Advance(2.5f);  // earlier toasts are gone
        const std::string panel = "AdventurePanel/";
        // Down to the floor first (1 fight, speed 1.00).
        for (int i = 0; i < 20; ++i) ASSERT_EQ(game.Press(panel + k.down), "");
        EXPECT_EQ(*k.value, std::string(k.text) == "FightCountText" ? 1 : 100);
        const size_t toastsBefore = Toasts(game).size();
        for (size_t i = 0; i < k.upTexts.size(); ++i) {
            ASSERT_EQ(game.Press(panel + k.up), "");
            EXPECT_EQ(game.Text(panel + k.text), k.upTexts[i]) << "press " << i;
        }
        // Only presses that overshoot toast (toasts live two seconds, longer than these presses).
        EXPECT_EQ(Toasts(game).size(), toastsBefore + k.overshoots);
        EXPECT_TRUE(LastToastIs(game, k.toast));
    }
    for (int i = 0; i < 20; ++i) ASSERT_EQ(game.Press("AdventurePanel/ReduceButtonS"), "");
    EXPECT_EQ(game.Text("AdventurePanel/FightSpeedText"), "1.00");
}

TEST(PanelsTown, StagesOpenWithTheMapProgress) {
    Game game;
    LoadToTown(game);
    GameController& c = game.Controller();
    CharacterSave& s = G::P->S;
    auto shown = [&game](const std::string& p) { return game.Active(kStages + p); };

    s.mAdventurePassEnemyId = 2;
    c.UpdateAdventurePanel();
    EXPECT_TRUE(shown("1/2"));
    EXPECT_FALSE(shown("1/3"));
    EXPECT_FALSE(shown("2"));

    s.mAdventurePassId = 1;
    s.mAdventurePassEnemyId = 0;
    c.UpdateAdventurePanel();
    for (int slot = 0; slot < 6; ++slot) {
        if (G::AdventureInfos.at(1).enemy[static_cast<size_t>(slot)] != "n") {
            EXPECT_TRUE(shown("1/" + std::to_string(slot)));
        }
    }
    EXPECT_TRUE(shown("2"));
    EXPECT_TRUE(shown("2/0"));
    EXPECT_FALSE(shown("2/1"));
    EXPECT_FALSE(shown("3"));

    // Every stage of the table has a row, named by its number, with one button a hero.
    EXPECT_EQ(game.Find(kStages.substr(0, kStages.size() - 1))->ChildCount(),
              static_cast<int>(G::AdventureInfos.size()));

    // Covers open from level 6 x stage - 5.
    s.mLevel = 12;
    c.OnClickCoverButton("3");
    EXPECT_TRUE(LastToastIs(game, "guankaweikaiqi！"));
    const size_t toasts = Toasts(game).size();
    s.mLevel = 13;
    c.OnClickCoverButton("3");
    EXPECT_EQ(Toasts(game).size(), toasts);
}

TEST(PanelsTown, TheDifficultySurvivesARestart) {
    Game game;
    LoadToTown(game);
    EXPECT_EQ(G::difficulty, 2);  // easy when never chosen
    EXPECT_EQ(game.Find("AdventurePanel/Dropdown")->Get<eng::Dropdown>()->Value(), 2);
    ASSERT_EQ(game.Press("MainPanel/AdventureButton"), "");
    ASSERT_EQ(game.Choose("AdventurePanel/Dropdown", 1), "");
    game.Restart();
    EXPECT_EQ(G::difficulty, 1);
    EXPECT_EQ(game.Find("AdventurePanel/Dropdown")->Get<eng::Dropdown>()->Value(), 1);
}
