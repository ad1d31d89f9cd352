// The loading routine: one step per resumption, from the panel lookups to the main panel.
// Every step waits intervalTime before the next, except the error display (a fixed 0.1 s per
// step of the bar) and the last checks (0.5 s).
#include <exception>
#include <string>

#include "engine/localizer.h"
#include "engine/log.h"
#include "game/data/constants.h"
#include "game/data/data_tables.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/save/resource_texts.h"
#include "game/save/save_check.h"
#include "game/shell/game_controller.h"

namespace {
}  // namespace

// The routine is a coroutine: the code between two waits runs in one go, and each co_await hands
// control back until it is resumed. Every stretch sets G::loadProgress before it waits, so the
// figure covers work already done. There are two early exits, for a stored error and for
// unreadable data tables, and both leave loadingPanel standing; the last step alone destroys it
// and opens the main panel.
eng::Routine GameController::loading() {
    // ---- step 0: runs inside start-up ----
    float intervalTime = 0.1f;
    // Kept across the waits because step 3 sets it and the very last line reads it. The stored
    // flag is already back to 0 by then, so reading it again at the end would not do.
    bool isFirstGame = false;
    int i = 0;

    // UpdateRolePanel returns at once while propertyTextP is null, and AddPText copies that prefab
    // for every property line, so the prefabs are fetched before any panel is wired.
    eng::Scene& scene = app.GetScene();
    skillImageP = scene.Prefab("Prefabs/SkillImage");
    propertyTextP = scene.Prefab("Prefabs/PropertyText");

    // All lookups come before the OnStart methods, which use these members directly:
    // OnStartMainPanel, for one, attaches its buttons to mainPanel and rolePanel.
    rolePanel = mainCanvas->Find("RolePanel");
    loadingPanel = mainCanvas->Find("LoadingPanel");
    mainPanel = mainCanvas->Find("MainPanel");
    bgButton = mainCanvas->Find("BgButton");
    popHideButton = mainCanvas->Find("PopHideButton");
    menuPanel = mainCanvas->Find("MenuPanel");
    confirmDecomposePanel = mainCanvas->Find("ConfirmDecomposePanel");
    batchDecomposePanel = mainCanvas->Find("BatchDecomposePanel");
    packetPanel = mainCanvas->Find("PacketPanel");
    // These paths are relative to packetPanel. Without that panel the four members keep the value
    // they had.
    if (packetPanel) {
        equipmentToggle = packetPanel->Find("PacketToggleGroup/EquipmentToggle");
        decomposeButton = packetPanel->Find("DecomposeButton");
        equipmentScrollView = packetPanel->Find("EquipmentScrollView");
        propScrollView = packetPanel->Find("PropScrollView");
    }
    tDetailPanel = mainCanvas->Find("TDetailPanel");
    pDetailPanel = mainCanvas->Find("PDetailPanel");
    eDetailPanel = mainCanvas->Find("EDetailPanel");
    sellPanel = mainCanvas->Find("SellPanel");
    toastPanel = mainCanvas->Find("ToastPanel");
    enhancePanel = mainCanvas->Find("EnhancePanel");
    qualityPanel = mainCanvas->Find("QualityPanel");
    enchantPanel = mainCanvas->Find("EnchantPanel");
    starPanel = mainCanvas->Find("StarPanel");
    fightPanel = mainCanvas->Find("FightPanel");
    adventurePanel = mainCanvas->Find("AdventurePanel");
    dungeonPanel = mainCanvas->Find("DungeonPanel");
    towerPanel = mainCanvas->Find("TowerPanel");
    smithyPanel = mainCanvas->Find("SmithyPanel");
    shopPanel = mainCanvas->Find("ShopPanel");
    ahPanel = mainCanvas->Find("AhPanel");
    missionPanel = mainCanvas->Find("MissionPanel");
    bookPanel = mainCanvas->Find("BookPanel");
    bookDetailPanel = mainCanvas->Find("BookDetailPanel");
    messagePanel = mainCanvas->Find("MessagePanel");
    bookEnhancePanel = mainCanvas->Find("BookEnhancePanel");
    bookResetPanel = mainCanvas->Find("BookResetPanel");
    roleEnhancePanel = mainCanvas->Find("RoleEnhancePanel");
    treasureEnhancePanel = mainCanvas->Find("TreasureEnhancePanel");
    heroPanel = mainCanvas->Find("HeroPanel");
    mountPanel = mainCanvas->Find("MountPanel");
    manualPanel = mainCanvas->Find("ManualPanel");
    levelGiftPanel = mainCanvas->Find("LevelGiftPanel");
    tipPanel = mainCanvas->Find("TipPanel");
    chestPanel = mainCanvas->Find("ChestPanel");
    settingPanel = mainCanvas->Find("SettingPanel");
    languagePanel = mainCanvas->Find("LanguagePanel");
    cdkeyPanel = mainCanvas->Find("CdkeyPanel");
    pkPanel = mainCanvas->Find("PkPanel");
    backupPanel = mainCanvas->Find("BackupPanel");
    nicknamePanel = mainCanvas->Find("NicknamePanel");
    httpPanel = mainCanvas->Find("HttpPanel");
    ipPanel = mainCanvas->Find("IpPanel");
    ratingPanel = mainCanvas->Find("RatingPanel");
    expeditionPanel = mainCanvas->Find("ExpeditionPanel");
    quitPanel = mainCanvas->Find("QuitPanel");
    antiRobotPanel = mainCanvas->Find("AntiRobotPanel");

    // Called ahead of every path that can end the routine early, so it has run even when a stored
    // error or a data failure stops the loading.
    OnStartQuitPanel();
    // The server's notice; its answer is handled whenever it arrives.
    HttpPost(Code::Notice, nlohmann::json::object());
    G::loadProgress = 1;
    co_await eng::Wait(intervalTime);

    // ---- step 1 ----
    if (!G::D->LoadString("error").empty()) {
        // ---- steps 1 and 2: the message of the last fatal stop, once the bar is full ----
        i = 1;
        G::loadProgress = 1;
        co_await eng::Wait(0.1f);
        // The bar is walked up for show. With the wait above, i goes from 1 to 100 in 100 waits of
        // 0.1 s, so the message appears after about ten seconds. Progress reaches 100 here
        // although nothing has been loaded.
        for (i += 1; i <= 100; i += 1) {
            G::loadProgress = i;
            co_await eng::Wait(0.1f);
        }
        ShowMessage(L("ShangCiTuiChuCuoWu") + G::email + ")" + Mark("：") + "\n\n" + Red(G::D->LoadString("error")));
        // Cleared only after the message has been built from it. The next start then finds an
        // empty text and loads normally, so one stop is reported once.
        G::D->Save("error", "");
        // Nothing more loads: the message stays over the loading panel until the app closes.
        co_return;
    }
    {
        // Carries the text out of the handler, because the exception object is gone once the catch
        // block ends.
        std::string failure;
        try {
            // The source has to be set before LoadJsons runs. isLoadEncrypt chooses between the
            // encrypted resource and the plain data folder under assets.
            SetDataSource(isLoadEncrypt ? EncryptedResourceDataSource()
                                        : FolderDataSource(app.GetFolders().assets / "data"));
            LoadJsons();
        } catch (const eng::FatalStop&) {
            // Placed before the general handler so that a fatal stop leaves the routine as it is
            // and is not turned into the data error message below.
            throw;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            // A damaged install: say so and go no further; nothing is saved.
            eng::Log("Loading stopped, the data tables cannot be read: " + failure);
            ShowMessage(L("loading.dataError"));
            // Leaving here keeps progress at 1 and skips all the wiring, which needs the tables.
            co_return;
        }
    }
    // A save that names what the data does not hold would fail deep inside a rule: it stops
    // here instead, saying what.
    if (std::string fault = SavedDataFault(G::P->S, G::Items, G::Heros); !fault.empty())
        G::Freeze("the save holds what this game does not know: " + fault);
    G::loadProgress = 5;
    co_await eng::Wait(intervalTime);

    // ---- step 3: the first game stores the player's identifier ----
    isFirstGame = G::D->LoadInt("firstGame") == 1;
    if (isFirstGame) {
        std::string uid = G::D->SetUidToKeychain();
        // An empty identifier counts as a failure and is caught before it can be written into the
        // save.
        if (uid.empty()) G::Freeze("Set Uid To Keychain false");
        // Has to be in place before OnStartMenuPanel, which copies mUID into the menu's IdText;
        // UpdateMenuPanel does not refresh that text.
        G::P->S.mUID = uid;
        G::D->CharacterUpdate();
        G::D->SaveTables();
        // Cleared last. A stop anywhere earlier in this block leaves the stored flag at 1, and the
        // next start goes through the block again.
        G::D->Save("firstGame", 0);
        eng::Log("Set uid sucess");
    }
    G::loadProgress = 10;
    co_await eng::Wait(intervalTime);

    // ---- steps 4 to 33: every panel's wiring, in a fixed order ----
    UpdateVipLevel();
    if (toastPanel) toastPanel->SetActive(true);
    // shopPanel is already looked up, so the UpdateMenuPanel call inside can fill the shop's VIP
    // lines as well as the menu bar.
    OnStartMenuPanel();
    G::loadProgress = 13;
    co_await eng::Wait(intervalTime);

    // The handlers read the panel members when a button is pressed, so it does no harm that
    // adventurePanel or dungeonPanel are wired in later steps.
    OnStartMainPanel();
    G::loadProgress = 15;
    co_await eng::Wait(intervalTime);

    // Needs the line prefab from step 0 and the tables from step 1, because it ends by building
    // the whole property list.
    OnStartRolePanel();
    G::loadProgress = 18;
    co_await eng::Wait(intervalTime);

    OnStartPacketPanel();
    G::loadProgress = 20;
    co_await eng::Wait(intervalTime);

    OnStartPopPanels();
    G::loadProgress = 25;
    co_await eng::Wait(intervalTime);

    OnStartEnhancePanel();
    G::loadProgress = 30;
    co_await eng::Wait(intervalTime);

    OnStartQualityPanel();
    G::loadProgress = 33;
    co_await eng::Wait(intervalTime);

    OnStartEnchantPanel();
    G::loadProgress = 36;
    co_await eng::Wait(intervalTime);

    OnStartStarPanel();
    G::loadProgress = 40;
    co_await eng::Wait(intervalTime);

    OnStartFightPanel();
    G::loadProgress = 43;
    co_await eng::Wait(intervalTime);

    OnStartAdventurePanel();
    G::loadProgress = 46;
    co_await eng::Wait(intervalTime);

    OnStartDungeonPanel();
    G::loadProgress = 50;
    co_await eng::Wait(intervalTime);

    OnStartTowerPanel();
    G::loadProgress = 53;
    co_await eng::Wait(intervalTime);

    OnStartSmithyPanel();
    G::loadProgress = 56;
    co_await eng::Wait(intervalTime);

    OnStartShopPanel();
    G::loadProgress = 60;
    co_await eng::Wait(intervalTime);

    OnStartAhPanel();
    G::loadProgress = 63;
    co_await eng::Wait(intervalTime);

    OnStartMissionPanel();
    G::loadProgress = 66;
    co_await eng::Wait(intervalTime);

    OnStartBookPanel();
    G::loadProgress = 70;
    co_await eng::Wait(intervalTime);

    OnStartBookEnhancePanel();
    G::loadProgress = 73;
    co_await eng::Wait(intervalTime);

    OnStartBookResetPanel();
    G::loadProgress = 76;
    co_await eng::Wait(intervalTime);

    OnStartRoleEnhancePanel();
    G::loadProgress = 80;
    co_await eng::Wait(intervalTime);

    OnStartTreasureEnhancePanel();
    G::loadProgress = 83;
    co_await eng::Wait(intervalTime);

    OnStartHeroPanel();
    G::loadProgress = 86;
    co_await eng::Wait(intervalTime);

    OnStartMountPanel();
    G::loadProgress = 90;
    co_await eng::Wait(intervalTime);

    OnStartManualPanel();
    G::loadProgress = 93;
    co_await eng::Wait(intervalTime);

    OnStartLevelGiftPanel();
    G::loadProgress = 94;
    co_await eng::Wait(intervalTime);

    OnStartChestPanel();
    G::loadProgress = 95;
    co_await eng::Wait(intervalTime);

    OnStartSettingPanel();
    G::loadProgress = 96;
    co_await eng::Wait(intervalTime);

    // Six panels share this resumption and one progress point, from 96 to 97.
    OnStartLanguagePanel();
    OnStartNicknamePanel();
    OnStartCdkeyPanel();
    OnStartPkPanel();
    OnStartBackupPanel();
    OnStartExpeditionPanel();
    G::loadProgress = 97;
    co_await eng::Wait(intervalTime);

    OnStartIpPanel();
    OnStartRatingPanel();
    OnStartAntiRobotPanel();
    G::loadProgress = 98;
    co_await eng::Wait(intervalTime);

    // ---- step 34: totals, panels and every check, now that every panel exists ----
    UpdateProperty("Player");
    UpdateRolePanel();
    UpdateMenuPanel();
    ResetAdventureFightSettings();
    for (int t = AH_TYPE::mLevel; t <= AH_TYPE::mDefUpCount; ++t) CheckAh(t);
    // Both ends are included. CheckNew fetches each number with at(), so every value in the range
    // needs a row in newTypeInfos, and a type numbered after Expedition would not be checked here.
    for (int t = NEW_TYPE::LevelGift; t <= NEW_TYPE::Expedition; ++t) CheckNew(t);
    // Sets the button colours once from the current level: with a row level of 10, a level 9
    // player sees grey and a level 10 player sees white.
    CheckLimit();
    G::loadProgress = 99;
    co_await eng::Wait(0.5f);

    // ---- step 35 ----
    G::loadProgress = 100;
    if (loadingPanel) loadingPanel->Destroy();
    // Cleared so that later tests of the member find no panel instead of a destroyed one.
    loadingPanel = nullptr;
    if (menuPanel) menuPanel->SetActive(true);
    OpenOnePanel(mainPanel);
    AfterLoading();
    G::mathTime = G::DateTimeToUnixTimestamp(DateTime::Now());
    // Level 10 leaves the flag alone and level 11 sets it, the same threshold OpenOnePanel uses
    // for the shop's RechargeToggle.
    if (G::P->S.mLevel > 10) G::ifCanShowVideoStatus = true;
    ADStart();
    ADCheckIsRewardVideoReady();
    // Comes after the main panel was opened, because each OpenOnePanel call hides the other
    // full-screen panels. In the opposite order the main panel would cover the language choice of
    // a first game.
    if (isFirstGame) OpenOnePanel(languagePanel);
}

// The loading routine calls this in its last step and its early exits do not, so ifAfterLoading
// marks a completed load, which a progress of 100 does not.
void GameController::AfterLoading() {
    // Only the phone host hears of it; there is none here.
    G::ifAfterLoading = true;
}
