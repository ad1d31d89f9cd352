// The panel switcher and the two backdrops.
#include <optional>
#include <string>
#include <utility>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/shell/custom_audio.h"
#include "game/shell/game_controller.h"

namespace {


// Accepts null, so the lists below can name panels that were not found in the scene or not looked
// up yet.
void Hide(eng::Node* n) {
    if (n) n->SetActive(false);
}

}  // namespace

// Keeps at most one of the listed full-screen panels visible: it hides them all, shows the target,
// then sets the menu bar's title and the help text for it. A null target leaves just the menu bar,
// with title and help unchanged.
void GameControllerCore::OpenOnePanel(eng::Node* targetPanel) {
    if (G::A) G::A->PlayEffect("Button", false);

    // Only the full-screen panels: the fight panel and the pop panels keep their state.
    for (eng::Node* p : {mainPanel, rolePanel, packetPanel, adventurePanel, dungeonPanel, towerPanel,
                         smithyPanel, heroPanel, bookPanel, roleEnhancePanel, ahPanel, shopPanel,
                         mountPanel, manualPanel, missionPanel, levelGiftPanel, tipPanel, chestPanel,
                         settingPanel, languagePanel, cdkeyPanel, nicknamePanel, ipPanel, backupPanel,
                         expeditionPanel, pkPanel})
        Hide(p);

    // Done before the null test, so the tabs stay reachable even when no panel is opened.
    if (menuPanel) menuPanel->SetActive(true);
    if (!targetPanel) return;
    targetPanel->SetActive(true);

    // Title (nullopt: keep the current one) and help text by the target's name.
    const std::string& name = targetPanel->Name();
    // The branches compare the scene object's name, not the pointer, so renaming an object in the
    // scene silently drops its title and help. SettingPanel and PkPanel have no branch: they keep
    // the title of the panel before them and get an empty help text.
    std::optional<std::string> title;
    std::string help;
    if (name == "MainPanel") {
        // The comma joins two full assignments, so both title and help are set in this one
        // statement.
        title = L("ZhuChen"), help = L("help.zhuchen");
    } else if (name == "RolePanel") {
        title = L("JueSe"), help = L("help.juese") + "\n" + L("zhuanbeizhuque");
    } else if (name == "PacketPanel") {
        title = L("BeiBao"), help = L("help.beibao");
    } else if (name == "AdventurePanel") {
        title = L("ChuangGuan"), help = L("help.chuangguan");
    } else if (name == "DungeonPanel") {
        title = L("FuBen"), help = L("help.dungeon");
    } else if (name == "TowerPanel") {
        title = L("MiGong"), help = L("help.migong");
    } else if (name == "SmithyPanel") {
        title = L("TieJianPu"), help = L("help.tiejianpu");
    } else if (name == "HeroPanel") {
        title = L("WuJiang"), help = L("help.wujiang");
    } else if (name == "BookPanel") {
        title = L("TianShu"), help = L("help.tianshu");
    } else if (name == "RoleEnhancePanel") {
        title = L("XiuLian"), help = L("help.xiulian");
    } else if (name == "AhPanel") {
        title = L("ChenJiu"), help = L("help.chenjiu");
    } else if (name == "ShopPanel") {
        title = L("ShanDian"), help = L("help.shandian");
        // Decided again each time the shop opens: hidden up to level 10, shown from level 11.
        if (eng::Node* recharge = targetPanel->Find("ToggleGroup/RechargeToggle"))
            recharge->SetActive(G::P->S.mLevel > 10);
    } else if (name == "MountPanel") {
        title = L("YeWai"), help = L("help.yewai");
    } else if (name == "ManualPanel") {
        title = L("TuJian"), help = L("help.tujian");
    } else if (name == "MissionPanel") {
        title = L("RenWu"), help = L("help.renwu");
    } else if (name == "LevelGiftPanel") {
        title = L("ChenZhangLiBao"), help = L("help.chengzhanglibao");
    } else if (name == "TipPanel") {
        title = std::string("CDKEY"), help = L("help.cdkey");
    } else if (name == "ChestPanel") {
        title = L("LianJin"), help = L("help.lianjin");
    } else if (name == "LanguagePanel") {
        title = L("yuyan");
    } else if (name == "CdkeyPanel") {
        title = std::string("CDKEY");
    } else if (name == "NicknamePanel") {
        title = L("xiugainicheng");
    } else if (name == "IpPanel") {
        title = std::string("IP");
    } else if (name == "ExpeditionPanel") {
        title = L("yuanzheng"), help = L("yuanzhengshuoming");
    } else if (name == "BackupPanel") {
        title = L("beifen"), help = L("beifenshuoming") + "\nEmail: " + G::email;
    }
    // Replaced on every opening, even by an empty text, so the help button cannot show the help of
    // an earlier panel. It happens before the menu tests below, so it holds without a menu bar
    // too.
    G::helpMessage = std::move(help);

    if (!menuPanel) return;
    auto* titleText = menuPanel->Get<eng::Text>("Title");
    if (!titleText) return;
    // Must come before the help label is set, because in languages without a gap between words
    // that label is built from the title text read back from here.
    if (title) titleText->SetText(*title);
    if (auto* helpText = menuPanel->Get<eng::Text>("HelpButton/Text"))
        // "Town Help" would read as a title of its own beside "Town": English says "Help".
        helpText->SetText(WordGap().empty() ? titleText->GetText() + L("BanZhu") : L("BanZhu"));
}

// Closes this backdrop together with the pop panels that belong to it. Panels that are already
// hidden or null are no problem, so it need not know which one was open.
void GameControllerCore::OnClickBgButton() {
    for (eng::Node* p : {bgButton, sellPanel, batchDecomposePanel, enhancePanel, qualityPanel,
                         enchantPanel, starPanel, bookDetailPanel, bookEnhancePanel, bookResetPanel,
                         messagePanel, treasureEnhancePanel})
        Hide(p);
}

// The counterpart for the detail panels and the decompose confirmation. sellPanel is in both
// lists, so either backdrop closes it.
void GameControllerCore::OnClickPopHideButton() {
    for (eng::Node* p : {popHideButton, tDetailPanel, pDetailPanel, eDetailPanel, sellPanel,
                         confirmDecomposePanel})
        Hide(p);
}

// Gives the scene names it can call for its buttons. The first two methods ignore the argument
// they are handed. The handlers hold a plain pointer to this controller, which must therefore
// outlive their use by the scene.
void GameControllerCore::RegisterPanelMethods() {
    eng::Scene& scene = app.GetScene();
    scene.RegisterMethod("OnClickBgButton", [this](const std::string&) { OnClickBgButton(); });
    scene.RegisterMethod("OnClickPopHideButton", [this](const std::string&) { OnClickPopHideButton(); });
    // Stage covers pass their row's name.
    scene.RegisterMethod("OnClickCoverButton", [this](const std::string& arg) { OnClickCoverButton(arg); });
}
