// Start-up: the controller's fixed values, the global state, the save store, the language and
// the sound settings, the loading panel, the built-in tables and the loading routine.
#include <memory>

#include "engine/log.h"
#include "engine/prefs.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/online/keys.h"
#include "game/save/db_controller.h"
#include "game/save/fatal_stop.h"
#include "game/save/save_folders.h"
#include "game/shell/custom_audio.h"
#include "game/shell/game_app.h"
#include "game/shell/game_controller.h"

GameControllerCore::GameControllerCore(eng::App& app) : app(app) {
    // What the scene data gives every controller: the canvas and the row templates.
    eng::Scene& scene = app.GetScene();
    mainCanvas = scene.Root();
    itemToggleP = scene.Template("itemToggleP");
    toastP = scene.Template("toastP");
    fightTextP = scene.Template("fightTextP");
    attackP = scene.Template("attackP");
    enemyScrollViewP = scene.Template("enemyScrollViewP");
    enemyButtonP = scene.Template("enemyButtonP");
    logTextP = scene.Template("logTextP");
    dungeonItemScrollViewP = scene.Template("dungeonItemScrollViewP");
    ExpeditionItemP = scene.Template("ExpeditionItemP");
    vipImageP = scene.Template("vipImageP");
    rechargeButtonP = scene.Template("rechargeButtonP");
    giftImageP = scene.Template("giftImageP");
    ahImageP = scene.Template("ahImageP");
    ahTypeImageP = scene.Template("ahTypeImageP");
    missionImageP = scene.Template("missionImageP");
    exchangeImageP = scene.Template("exchangeImageP");
    titleToggleP = scene.Template("titleToggleP");
    ahGiftImageP = scene.Template("ahGiftImageP");
    bookToggleP = scene.Template("bookToggleP");
    heroButtonP = scene.Template("heroButtonP");
    chestImageP = scene.Template("chestImageP");
    languageToggleP = scene.Template("languageToggleP");
}

GameController::GameController(eng::App& app) : GameControllerCore(app) {}

GameController::~GameController() {
    // A reload makes them again at once; after the app is gone nothing may reach them.
    if (G::L.get() == &app.GetLocalizer()) G::L.reset();
    G::A.reset();
}

void GameController::OnStart() {
    // A start is a new run: a stop of an earlier run in this process no longer holds.
    ResetFatalStop();
    eng::Localizer& localizer = app.GetLocalizer();

    eng::Log("Start");
    // The engine runs at a fixed 30 frames per second with one pointer; logging goes on.
    eng::SetLogEnabled(true);
    {
        auto device = localizer.DeviceLanguageIfSupported();
        eng::Log("systemLanguage=" + (device ? device->englishName : localizer.DeviceLanguageCode()));
    }

    // No phone host here: G::android stays empty and every host call is skipped.

    SaveFolders::persistentData = app.GetFolders().data;
    SaveFolders::assets = app.GetFolders().assets;
    LoadAppSettings(app.GetFolders().assets);
    G::D = std::make_shared<DbController>();
    G::D->SetPsw(GetKey(Key::Db));
    G::D->onSaveFailed = [this](const std::string& key) {
        saveFailureMessage = G::L->Text(key);
        ShowMessage(saveFailureMessage);
    };

    G::A = std::make_shared<CustomAudio>(app);
    // The app owns its localiser; G shares it without owning it.
    G::L = std::shared_ptr<eng::Localizer>(std::shared_ptr<void>(), &localizer);

    if (G::D->IfFirstPlay()) {
        G::D->CopyDb();
        std::string code;
        if (auto device = localizer.DeviceLanguageIfSupported()) {
            eng::Log("englishName=" + device->englishName);
            eng::Log("languageCode=" + device->code);
            code = device->code;
        } else {
            eng::Log("The device language is not available in the current application. Loading default.");
            eng::Log("default englishName=" + localizer.Current().englishName);
            eng::Log("default languageCode=" + localizer.Current().code);
            code = "en";
        }
        G::language = code;
        G::D->Save("language", G::language);
    }

    // The limits, the owned collections, the heroes, the done flags, the player and the enemy,
    // the empty data tables and enemy queue, the two selections.
    G::CreateState();

    G::D->FixTables();
    G::D->LoadTables();

    G::language = G::D->LoadString("language");
    eng::Log("languageCode=" + G::language);
    localizer.SwitchTo(G::language);

    G::music = G::D->LoadInt("music");
    G::effect = G::D->LoadInt("effect");
    G::battleEffect = G::D->LoadInt("battleEffect");
    G::rating = G::D->LoadInt("rating");
    G::interstitial = G::D->LoadInt("interstitial");

    G::lastShowVideoTimestamp = TruncToInt64(app.GetPrefs().GetFloat("lastShowVideoTimestamp", 0));

    G::A->PlayMusic("bg");

    mainCanvas->Get<eng::Text>("LoadingPanel/Image/EmailText")->SetText("Email: " + G::email);
    mainCanvas->Find("LoadingPanel")->SetActive(true);

    G::loadProgress = 0;

    // After the language switch: the tables keep texts of the chosen language.
    G::T = std::make_shared<GameTable>();

    app.GetRoutines().Start(loading());
}
