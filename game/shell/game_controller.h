#pragma once
// The game's one controller. Its routines are split into one source file per section, in the
// subsystem folders (combat/fight_routine.cpp, inventory/bag.cpp, ...); this header declares
// them all, section by section. Each section's block below is edited only with its section.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "game/data/g.h"
#include "game/online/ad_manager.h"

class GameControllerCore : public eng::Controller {
public:
    explicit GameControllerCore(eng::App& app);

    eng::App& app;

    // ---- start-up fields and scene references (shell) ----
    // The root canvas; every panel and control is found by path under it.
    eng::Node* mainCanvas = nullptr;
    // The advert manager (no advertising service on this platform).
    AdManager am;
    // Row, widget and effect templates of the scene (copied under a parent).
    const eng::Node* itemToggleP = nullptr;
    const eng::Node* toastP = nullptr;
    const eng::Node* fightTextP = nullptr;
    const eng::Node* attackP = nullptr;
    const eng::Node* enemyScrollViewP = nullptr;
    const eng::Node* enemyButtonP = nullptr;
    const eng::Node* logTextP = nullptr;
    const eng::Node* dungeonItemScrollViewP = nullptr;
    const eng::Node* ExpeditionItemP = nullptr;
    const eng::Node* vipImageP = nullptr;
    const eng::Node* rechargeButtonP = nullptr;
    const eng::Node* giftImageP = nullptr;
    const eng::Node* ahImageP = nullptr;
    const eng::Node* ahTypeImageP = nullptr;
    const eng::Node* missionImageP = nullptr;
    const eng::Node* exchangeImageP = nullptr;
    const eng::Node* titleToggleP = nullptr;
    const eng::Node* ahGiftImageP = nullptr;
    const eng::Node* bookToggleP = nullptr;
    const eng::Node* heroButtonP = nullptr;
    const eng::Node* chestImageP = nullptr;
    const eng::Node* languageToggleP = nullptr;
    // Loaded from resources by the first loading step.
    const eng::Node* skillImageP = nullptr;
    const eng::Node* propertyTextP = nullptr;
    // Looked up under mainCanvas by the first loading step (null before it). The packet
    // panel and its four controls are declared with the bag.
    eng::Node* rolePanel = nullptr;
    eng::Node* loadingPanel = nullptr;  // null again once destroyed at the end of loading
    eng::Node* mainPanel = nullptr;
    eng::Node* bgButton = nullptr;
    eng::Node* popHideButton = nullptr;
    eng::Node* menuPanel = nullptr;
    eng::Node* confirmDecomposePanel = nullptr;
    eng::Node* batchDecomposePanel = nullptr;
    eng::Node* tDetailPanel = nullptr;
    eng::Node* pDetailPanel = nullptr;
    eng::Node* eDetailPanel = nullptr;
    eng::Node* sellPanel = nullptr;
    eng::Node* toastPanel = nullptr;
    eng::Node* enhancePanel = nullptr;
    eng::Node* qualityPanel = nullptr;
    eng::Node* enchantPanel = nullptr;
    eng::Node* starPanel = nullptr;
    eng::Node* fightPanel = nullptr;
    eng::Node* adventurePanel = nullptr;
    eng::Node* dungeonPanel = nullptr;
    eng::Node* towerPanel = nullptr;
    eng::Node* smithyPanel = nullptr;
    eng::Node* shopPanel = nullptr;
    eng::Node* ahPanel = nullptr;
    eng::Node* missionPanel = nullptr;
    eng::Node* bookPanel = nullptr;
    eng::Node* bookDetailPanel = nullptr;
    eng::Node* messagePanel = nullptr;
    eng::Node* bookEnhancePanel = nullptr;
    eng::Node* bookResetPanel = nullptr;
    eng::Node* roleEnhancePanel = nullptr;
    eng::Node* treasureEnhancePanel = nullptr;
    eng::Node* heroPanel = nullptr;
    eng::Node* mountPanel = nullptr;
    eng::Node* manualPanel = nullptr;
    eng::Node* levelGiftPanel = nullptr;
    eng::Node* tipPanel = nullptr;
    eng::Node* chestPanel = nullptr;
    eng::Node* settingPanel = nullptr;
    eng::Node* languagePanel = nullptr;
    eng::Node* cdkeyPanel = nullptr;
    eng::Node* pkPanel = nullptr;
    eng::Node* backupPanel = nullptr;
    eng::Node* nicknamePanel = nullptr;
    eng::Node* httpPanel = nullptr;
    eng::Node* ipPanel = nullptr;
    eng::Node* ratingPanel = nullptr;
    eng::Node* expeditionPanel = nullptr;
    eng::Node* quitPanel = nullptr;
    eng::Node* antiRobotPanel = nullptr;
    // Fixed values of every controller (activeRate is declared with the formulas).
    std::array<int, 10> clickShowCopyright{2, 1, 4, 1, 3, 2, 1, 3, 5, 4};
    std::array<int, 10> clickShowCdkey{3, 5, 1, 4, 2, 4, 1, 5, 3, 2};
    std::array<int, 10> clickShowIp{1, 5, 2, 5, 1, 2, 1, 4, 5, 1};
    std::array<int, 10> clickShowFPS{3, 1, 3, 4, 2, 3, 5, 1, 3, 3};
    std::array<int, 5> starStuffItemIds{52, 65, 33, 31, 51};
    std::array<int, 5> bookStuffItemIds{29, 30, 67, 52, 32};
    std::array<int, 20> roleStuffItemIds{29, 48, 45, 46, 47, 49, 50, 54, 55, 58,
                                         59, 60, 61, 62, 63, 64, 68, 51, 56, 57};
    std::array<int, 8> treasureStuffItemIds{53, 48, 56, 57, 52, 51, 66, 65};
    // The hidden heroes by tier 1 to 20; entry 0 is empty.
    std::array<std::string, 21> redHeroIndexs{
        "",             "ShenGuoJia",     "ShenZhangFei",  "ShenXiaoQiao",  "ShenHuangZhong",
        "ShenJiangWei", "ShenXuCu",       "ShenSiMaYi",    "ShenGanNing",   "ShenPanTong",
        "ShenXiaHouYuan", "ShenLiuBei",   "ShenGuanYu",    "ShenDianWei",   "ShenDiaoCan",
        "ShenZhuGeLiang", "ShenSunQuan",  "ShenCaoCao",    "ShenZhouYu",    "ShenZhaoYun",
        "ShenLvBu"};
    bool isLoadEncrypt = true;

    // ---- wiring and checks of panels not built yet: seams in game/seams.cpp (shell) ----
    void OnStartRolePanel();
    void OnStartEnhancePanel();
    void OnStartDungeonPanel();
    void OnStartTowerPanel();
    void OnStartShopPanel();
    void OnStartBookPanel();
    void OnStartBookEnhancePanel();
    void OnStartBookResetPanel();
    void OnStartRoleEnhancePanel();
    void OnStartMountPanel();
    void OnStartManualPanel();
    void OnStartLevelGiftPanel();
    void OnStartChestPanel();
    void OnStartSettingPanel();
    // The fight panel as the battle-effects switch leaves it: fighters shown when off, animators
    // running only when on.
    void ApplyBattleEffect(bool on);
    void OnStartLanguagePanel();
    void OnStartNicknamePanel();
    void OnStartExpeditionPanel();
    void OnStartRatingPanel();
    void OnStartAntiRobotPanel();
    void ADStart();
    void ADCheckIsRewardVideoReady();

    // ---- property computation and formulas (model) ----
    // A fighter's totals rebuilt from scratch: "Player" (G::P) or "Enemy" (G::E).
    void UpdateProperty(const std::string& targetName);
    // The item worn in a slot ("a", "h", "m", "s", "t", "w"), or null.
    static std::shared_ptr<Item> GetEquipItem(const std::string& equipType);
    // Share of an item's full main value that its base value gives.
    static inline float activeRate = 0.6f;
    static int GetPopertyValue(const ItemInfo& info, int initValue, const std::string& propertyName,
                               int enhanceLevel);
    static int GetBasePropertyValue(int itemId, int id = 0);
    static int GetBasePropertyEnhanceValue(int itemId, int id);
    static int GetEnchantValue(const Item& item);
    static int GetBookMainProperty(int id, int bookEnhance);
    static float FormulaLevel(int level);
    static float FormulaEnhance(int level);
    static float FormulaEnchant(int level);
    // One normal hit before criticals and skills: finite and never negative.
    static int FormulaDamage(const Character& atker, const Character& defer);

    // ---- messages, toasts, coloured text, audio glue (shell) ----
    void ShowMessage(const std::string& message);
    void DisplayToast(const std::string& toast);
    void DisplayItemToast(const Item& item);
    // Rich-text colour runs by code: "w","g","b","p","o","r" (grade letters), "y","black","gray".
    static std::string GetStr(const std::string& str, const std::string& color);
    static std::string Green(const std::string& str);
    static std::string Red(const std::string& str);
    static std::string Purple(const std::string& str);
    static std::string Orange(const std::string& str);
    static std::string Blue(const std::string& str);
    static std::string White(const std::string& str);
    static std::string Yellow(const std::string& str);
    static std::string Black(const std::string& str);
    static std::string Gray(const std::string& str);
    // Hides the loading panel (nothing calls it).
    void StartGame();

    // ---- panel switcher, markers, unlock levels (shell) ----
    // One full-screen panel at a time under the menu bar; the menu's title and help follow it.
    void OpenOnePanel(eng::Node* targetPanel);
    // The two backdrops, bound by name in the scene data.
    void OnClickBgButton();
    void OnClickPopHideButton();
    // Registers the methods the scene data binds by name (run by start-up, before the scene
    // gets its first input).
    void RegisterPanelMethods();
    // Red dots: a row of newTypeInfos set by hand, or derived from its list's claim buttons.
    void ShowNew(int type, bool isShow);
    void CheckNew(int type);
    // Grey tint on every feature still locked at the player's level, white on the others.
    void CheckLimit();
    // The feature gate of a limitInfos row: true when open; when locked it shows the row's
    // toast and the caller does nothing else.
    bool CheckLimitOpen(int limitKey);

    // ---- later panels the main panel opens: seams in game/seams_panels.cpp (panels) ----
    void UpdateDungeonPanelTickCount();
    void UpdateExpeditionPanelTickCount();
    void UpdateRoleEnhancePanel();

    // ---- main panel and menu (shell) ----
    void OnStartMainPanel();
    void OnStartMenuPanel();
    // The header: level, name, coins, diamonds, experience bar; and the shop's VIP progress.
    void UpdateMenuPanel();
    // One menu-tab press (1 to 5) into G::clickRecords; runs the hidden sequences.
    void CheckClickRecord(int num);

    // ---- fight routine, attacks, enemy set-up, fight panel and log (combat) ----
    // One series of duels over G::Enemys; hand the routine to app.GetRoutines().Start.
    using FightRoutine = eng::Routine;
    FightRoutine StartFight(int fightType);
    void UpdateEnemy(const Enemy& enemy);
    void UpdateFightPanel(int currentFightCount);
    void FightLog(const std::string& log);
    void FightLogClear();
    // The numbered skill animation "Prefabs/Skills/<n>" (61: heal and relive), or null.
    const eng::Node* GetSkillTemplate(int pIndex);
    void BeforeAttack(const std::string& defStr);
    void Attack(const std::string& defStr);
    void UpdateFightEffectText(const std::string& targetType);
    void DisplayFightText(const std::string& target, const std::string& message, eng::Rgba color);
    // The life bar of "Player" or "Enemy" from its fight life.
    void UpdateLifeBar(const std::string& target);
    // Sprites of the item and hero pictures.
    eng::Sprite loadItemImage(const std::string& image);
    eng::Sprite loadHeroImage(const std::string& image);
    // Raises an achievement counter by one (stopping at 2000000000) and checks its achievements.
    void AddOneAndCheckAh(int type);

    // ---- kill rewards, series end, fight panel buttons (combat) ----
    // One kill: experience, coins, drops, progress. The series end: stage rewards, repeat or
    // the victory line. A lost duel. The fight panel's exit and cancel buttons.
    int GetFightExp(int level);
    int GetFightMoney(int level);
    void FightWinOne(const Enemy& enemy, bool isHideHero);
    void FightWinAll();
    void FightLost();
    void OnStartFightPanel();
    void OnClickFightExitButton();
    void OnClickFightCancelButton();

    // ---- adventure (combat) ----
    void OnStartAdventurePanel();
    // A series of G::fightCount copies of one enemy, started at once.
    void OnClickEnemyButton(int level, const std::string& enemy);
    // Stage rows and enemy buttons shown up to the player's progress.
    void UpdateAdventurePanel();
    // Opens a stage row's cover once the player's level allows it (bound by scene data).
    void OnClickCoverButton(const std::string& name);
    // The fight count and speed back to the player's totals, shown on the panel.
    void ResetAdventureFightSettings();

    // ---- dungeons, tower, expeditions, chest panel, unattended-play question (combat) ----
    // The entry handlers, refreshes and wiring are declared with the blocks that call them.
    void OnClickResetTowerButton();
    void OnClickChestButton(int chestKey);
    void OnClickChestLevelUpButton();
    void OnClickAntiRobotButton();

    // ---- mounts (progression) ----
    // Scouts `count` beasts with food; the hunt fights the scouted list.
    void AddMount(int count);
    void OnClickMountAttackButton();
    // The best mount the player's level allows, under mountPanel.
    void UpdateMountPanel();

    // ---- item creation and bag (inventory) ----
    // The one weighted pick: index of the chosen weight; -1 for an empty list.
    static int ChooseByProbs(const std::vector<float>& probs);
    // A new, unstored item (mId 0). star 1..4 and quality "c","g","f","b" ask; others draw.
    std::shared_ptr<Item> CreateItem(int itemId, int count, int star, const std::string& quality);
    std::string RandomQuality();
    int RandomQualityExt(const Item& item);
    std::string RandomStarType(const Item& item);
    int MaxQualityExt(const Item& item);
    // The bag: the only ways in and out.
    void PacketAddItem(const std::shared_ptr<Item>& item);
    void PacketReduceItem(int itemId, int count, int id);
    std::shared_ptr<Item> PacketGetItem(int itemId);
    void SortPacket();
    void OnStartPacketPanel();
    void OnStartPopPanels();
    // An item widget: a copy of itemToggleP made under parent (the engine copies only under a
    // parent); the caller names it and sets its group.
    eng::Node* InitItemToggle(const std::shared_ptr<Item>& item, int panelType, eng::Node* parent);
    // Equipment rows the bag holds (props are not counted).
    int PacketEquipmentRows();
    eng::Node* packetPanel = nullptr;
    eng::Node* equipmentToggle = nullptr;
    eng::Node* decomposeButton = nullptr;
    eng::Node* equipmentScrollView = nullptr;
    eng::Node* propScrollView = nullptr;

    // ---- item widget, detail popups, equip, sell, decompose (inventory) ----
    // Texts of the selection G::CS, as rich text.
    std::string GetNamStr();
    std::string GetQualityStr();
    std::string GetBasePropertyStr();
    std::string GetDetailStr();
    std::string GetItemAdventureEnemyStr();
    // Wear or take off G::CS (also how the hero panel takes off a weapon its hero cannot use).
    void OnClickEquipButton();
    void OnClickDecomposeButton();
    void BatchSell(int count);
    void OnClickConfirmDecomposeButton();
    // Yields of G::CS.
    int DecomposeMoney();
    int DecomposeProp();
    int DecomposeArtifactPiece();

    // ---- enhance (inventory) ----
    int GetEnhanceStoneCount();
    void UpdateEnhancePanel();
    void OnClickEnhanceButton();

    // ---- role panel (shell) ----
    // Type 0: a line with str; 1: an empty line; anything else adds nothing.
    void AddPText(const std::string& str, int type);
    // The lines' labels in the language they were made in (the language changes only with a
    // scene reload, which makes a new controller).
    std::vector<std::string> rolePanelLabels;
    std::string rolePanelLanguage;

    // ---- later panels the popups and the role panel open: seams in game/seams_items.cpp ----

    // ---- currencies, VIP, experience (progression) ----
    // Wallet: the only ways coins and diamonds change. None of these saves.
    void GainMoney(int money);
    void SpendMoney(int money);
    // The shared part of the diamond gains: the balance and the source's counter credited;
    // false when the balance would leave the int range.
    static bool CreditGold(int gold, int& counter);
    void GainGoldAh(int gold);
    void GainGoldExchange(int gold);
    void GainGoldAd(int gold);
    void SpendGold(int gold);
    void UpdateVipLevel();
    // After diamonds that count toward the VIP level: the level, the player's properties, the
    // panels that show them and the recharge gifts' new mark.
    void VipGoldGained();
    int GetVipExp();
    int GetRemainVipExp();
    int GetVipMaxExp();
    // Experience and the level rules.
    void GainExp(int exp);
    int GetMissionExp(int type);

    // ---- server protocol, server messages, online panels, purchases (online) ----
    // One server request: the envelope after the caller's fields (in that order), the body
    // encrypted and posted off the main thread, the answer checked and handed to the handler of
    // the request's code between frames. Starts the request's routine itself.
    void HttpPost(int code, nlohmann::ordered_json fields);
    // A plain GET that only logs its outcome (nothing starts it).
    eng::Routine HttpGet(std::string url);
    // The request's routine: send, then handle its one answer; httpPanel is hidden at its end.
    eng::Routine HttpPostRoutine(int code, nlohmann::ordered_json fields);
    // The panels: wired once by the loading routine.
    void OnStartCdkeyPanel();
    void OnStartIpPanel();
    void OnStartBackupPanel();
    void OnStartPkPanel();
    // Purchases: the one credit of paid diamonds (raises the VIP level, saves at once), the
    // host's callbacks and the shop's recharge buttons.
    void GainGoldPay(int gold);
    void AppPayFinish(const std::string& productId);
    void PaySucessSelector(const std::string& receipt);
    void PayFailSelector(const std::string& errorStr);
    void OnClickRechargeButton(const std::string& rechargeId);
    void AppPay(int rechargeId);

    // ---- books, book enhance and reset, role enhance (inventory), reborn (progression) ----
    // Their wiring routines are declared with the loading sequence's list above.
    void OnClickBuyBookButton(int id);
    // The book detail popup; its three buttons only for the worn book (isEquip).
    void OnClickBookItemButton(int id, bool isEquip);
    // "colour name:book name +level" in the book's colour; the level only from 1.
    static std::string BookNameLine(int id, int level);
    // The main value, once as attack and once as life.
    static std::string BookMainText(int id, int level);
    // The level from which a book's extra property slot (0 to 9) counts.
    static int BookUnlockLevel(int slot);
    static int GetBookEnhanceStuff(int itemId, int targetEnhance);
    int GetBookEnhanceMoney();
    static int GetBookAllEnhanceStuff(int itemId, int targetEnhance);
    void UpdateBookEnhancePanel();
    void OnClickBookEnhanceButton();
    void UpdateBookResetPanel();
    void OnClickBookResetButton();
    // A material's preview widget on a forge panel, named by the item id, its count shown
    // (centred below the picture with countBelow).
    eng::Node* InitStuffToggle(int itemId, eng::Node* parent, float scale, bool countBelow);
    static int GetRoleEnhanceStuff(int itemId);
    void OnClickRoleEnhanceButton();
    // The role panel's "RebornButton".
    void OnClickRebornButton();

    // ---- achievements, titles and achievement gifts (progression) ----
    // Reaches every open achievement of a counter type whose threshold is met; refreshes rows.
    void CheckAh(int type);
    void DoneAh(int ahId);
    // The claim of a reached achievement: diamonds and points, then titles and gifts.
    void DoneAhPoint(int ahId);
    std::string GetAhName(int ahId, bool isOther);
    void AddAhTypeImage(eng::Node* ahContent, const std::string& typeStr);
    void CheckTitle(bool isStart);
    void UpdateAhGiftPanel();
    void OnStartAhPanel();
    // The row of an achievement on the panel, or null.
    eng::Node* AhRow(int ahId);
    // A gift row's preview widget of itemId, its count shown as "x" + count.
    eng::Node* InitRewardToggle(eng::Node* row, int itemId, int count, float scale, float x);
    bool PacketHasFreeEquipmentRow();
    // One gift of a gift list (ahGiftImageP): its threshold, reward and one-time flag. The claim
    // refuses below the threshold, when claimed and with a full bag; else it marks and pays.
    struct GiftRow {
        int id = 0;
        int itemId = 0;
        int count = 0;
        int newType = 0;             // the list's marker
        std::string thresholdText;   // the row's "AhPointText"
        std::string belowThreshold;  // the refusal toast below the threshold
        std::function<bool()> reached;
        std::function<bool()> isDone;
        std::function<void()> markDone;
        bool needsFreeRow = true;    // refused with a full bag (equipment gifts)
    };
    eng::Node* AddGiftRow(eng::Node* content, GiftRow gift);

    // ---- missions and the mission-point exchange (progression) ----
    // Type 0 draws a random mission from the player's level; others take the fields given.
    // True when a mission was added (a duplicate of an open one is dropped).
    bool CreateMission(int type, int targetId, int count, const std::string& heroIndex, int level);
    // Progress: Prop missions follow the bag's stack size, the others count one event.
    void MissionCheck(int type, int targetId, int count, const std::string& heroIndex, int level);
    void MissionCheckProp(int itemId, int count);
    void MissionCheckAdventure(const std::string& heroIndex, int level);
    void MissionCheckDungeon(int dungeonId);
    void MissionCheckHide(const std::string& heroIndex, int level);
    void MissionCheckMount(int itemId);
    void InitMissionItem(const std::shared_ptr<Mission>& mission);
    void OnClickMissionDoneButton(int missionId);
    void OnClickMissionExchangeButton(const std::string& exchangeId);
    void OnStartMissionPanel();
    // The row of an open mission, or null.
    eng::Node* MissionRow(int missionId);

    // ---- heroes and hero gifts (progression) ----
    // One loyalty point for the hero with this key, up to its colour's cap.
    void GainHeroPoint(const std::string& index);
    // Unlock (a locked hero) or property re-roll (an unlocked one) at the cap; saves.
    void OnClickHeroResetButton(const std::string& index);
    std::string RandomHeroProperty(const std::string& index);
    // The choice of the fielded hero; a worn weapon of another type is taken off.
    void OnClickHeroButton(const std::string& index);
    void ClearHeroContent(eng::Node* content);
    void UpdateHeroGiftPanel();
    void OnStartHeroPanel();
    // The row of a hero on the panel, or null.
    eng::Node* HeroRow(const std::string& index);

    // ---- shop, hidden merchant, level and recharge gifts, collection (progression) ----
    void UpdateShopPanel();
    // An offer row (a shop item widget named by the shop id) under a list's content.
    eng::Node* AddShopOffer(eng::Node* content, int shopId);
    void OnClickShopItemToggle(int shopId);
    void OnClickShopBuyButton();
    // The recharge gift rows of the shop, then the refresh of their buttons.
    void BuildRechargeGiftList();
    void OnClickGiftButton(const std::string& giftId);
    // The one-time diamond reward of a collected item; row is its widget.
    void OnClickManualPointButton(int itemId, eng::Node* row);
    void UpdateManualGiftPanel();

    // ---- later features that rewards calls: seams in game/seams.cpp (rewards) ----
    void CheckIsNewManualItem(int itemId);
    bool UpdateHideShopPanel();
    void OnClickBatchDecomposeButton();
    void ShowAntiRobotPanel();
    void UpdateTowerPanel();
    bool OnClickEnterButton(int dungeonId);
    bool OnClickNextTowerButton();
    bool OnClickEnterExpeditionButton(int expeditionId);
    bool OnClickEnterExpeditionBossButton(int expeditionId);
    void UpdateRolePanel();
    void UpdateRechargeGiftPanel();
    void UpdateChestPanel();
    void UpdateDungeonPanel();
    void UpdateExpeditionPanel();
    void UpdateLevelGiftPanel();
    void OnClickItemToggle(int panelType);

    // ---- settings: the rating prompt (shell) ----
    // Shows the rating panel while the game is not rated.
    void ShowRating();
    void Rating();

    // ---- adverts (online) ----
    void ADFetchRewardVideo();
    void ADShowRewardVideo();
    void RewardVideo_OnRewarded();
    void ADFetchInterstitial();
    void ADShowInterstitial();
    void Interstitial_OnClosed();

    // ---- using items, smithy and the forges (inventory) ----
    // The prop popup's use buttons on G::CS: chests and gold bags 1, 10 or 50 at a time, the
    // VIP potion one at a time.
    void OpenChest(int count);
    void OpenGoldBag(int count);
    void UseVipExpPotion();
    // Smithy: recipe rows up to the player's level, the selected recipe in the detail area
    // (G::TS.itemId), making it. isStart: rows made while loading raise no marker.
    void OnStartSmithyPanel();
    void UpdateSmithyPanel(bool isStart);
    // What the last full look at the recipe rows saw: the same level over the same rows would
    // find every row in place and add nothing.
    struct SmithyLook {
        int level = -1;
        const eng::Node* equip = nullptr;
        const eng::Node* prop = nullptr;
        uint64_t equipVersion = 0, propVersion = 0;
    } smithyLook;
    void OnClickSmithyItemToggle();
    void OnClickSmithyMakeButton();
    int GetSmithyMoney(int itemId);
    // Quality re-roll of G::CS.
    void OnStartQualityPanel();
    int GetQualityMoneyCount();
    int GetQualityStoneCount();
    void UpdateQualityPanel();
    void OnClickQualityButton();
    // Enchant of G::CS, paid in "money" (coins) or "gold" (diamonds).
    void OnStartEnchantPanel();
    int GetEnchantMoneyCount();
    int GetEnchantGoldCount();
    int RandomEnchantLevel(const std::string& typeStr);
    std::string RandomEnchantType();
    void UpdateEnchantPanel();
    void OnClickEnchantButton(const std::string& enchantUse);
    // Stars of the red item G::TS: the slot after its star level. The opener fills G::TS and
    // the popups' wiring attaches "StarButton".
    void OnStartStarPanel();
    static int GetStarGold(const ItemInfo& itemInfo);
    static int GetStarStuff(const ItemInfo& itemInfo, int itemId);
    void UpdateStarPanel();
    void OnClickStarButton();
    // Treasure enhance of G::TS, levels 0 to 5.
    void OnStartTreasureEnhancePanel();
    static int GetTreasureEnhanceMoney(const ItemInfo& itemInfo, int targetEnhance);
    static int GetTreasureEnhanceStuff(const ItemInfo& itemInfo, int itemId, int targetEnhance);
    void UpdateTreasureEnhancePanel();
    void OnClickTreasureEnhanceButton();
};

class GameController : public GameControllerCore {
public:
    explicit GameController(eng::App& app);
    // Lets go of the shared objects that point into this app (its localiser, its audio).
    ~GameController() override;

    // ---- start-up, loading, frame timers, pause, back key, quit (shell) ----
    // Seconds since the last reward-video check.
    float videoCount = 0;
    // The last save failure told, while saves keep failing: it comes back once any other
    // message has closed, so that the player is never left unaware.
    std::string saveFailureMessage;
    // Start-up: the state, the save store, the language and sound, the loading panel, the
    // built-in tables, then the loading routine.
    void OnStart() override;
    // The loading routine; nothing runs until the engine runs it.
    eng::Routine loading();
    void AfterLoading();
    // The loading bar while loading runs, the reward-video timer and the save failure's return.
    void OnFrame(float dt) override;
    void OnPause(bool toBackground) override;
    void OnDestroyed() override;
    void OnBackKey() override { onBackPressed(); }
    // The host's back-key callback.
    void onBackPressed();
    void OnStartQuitPanel();
};
