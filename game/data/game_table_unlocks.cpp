// Unlock levels, red-dot markers, books of tactics and role enhance.
#include "engine/localizer.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"

namespace {
}  // namespace

// The initialisers read the parameters, not the members of the same name, so the members'
// declaration order does not matter. The name goes only into the toast: level 7 gives the name, "
// Lv7 " and the text for "kaifang".
LimitInfo::LimitInfo(int level, const std::string& name, std::string path)
    : level(level),
      path(std::move(path)),
      toast(name + " Lv" + std::to_string(level) + " " + L("kaifang")) {}

// Three tables grow entry by entry through emplace, which clears nothing, while roleEnhanceInfos
// is assigned whole. The L() calls run here, so each toast is fixed in the language that L() gives
// at this moment.
void GameTable::BuildUnlockTables() {
    auto limit = [this](int key, int level, const std::string& name, const char* path) {
        limitInfos.emplace(key, LimitInfo(level, name, path));
    };
    limit(LIMIT::Shop, 1, L("ShanDian"), "MainPanel/ShopButton");
    limit(LIMIT::Ah, 7, L("ChenJiu"), "MainPanel/AhButton");
    limit(LIMIT::Manual, 3, L("TuJian"), "MainPanel/ManualButton");
    limit(LIMIT::Smithy, 5, L("TieJianPu"), "MainPanel/SmithyButton");
    limit(LIMIT::Mount, 5, L("YeWai"), "MainPanel/MountButton");
    limit(LIMIT::DungeonNormal, 10, L("FuBen"), "MainPanel/DungeonButton");
    // This path ends at the Background child of a toggle, not at a button. The DungeonHard marker
    // below names the same toggle, so renaming it means changing both strings.
    limit(LIMIT::DungeonHard, 30, L("MinJiang"), "DungeonPanel/ToggleGroup/HardToggle/Background");
    limit(LIMIT::Chest, 15, L("LianJin"), "MainPanel/ChestButton");
    limit(LIMIT::RoleEnhance, 60, L("XiuLian"), "RolePanel/RoleEnhanceButton");
    limit(LIMIT::Tower, 20, L("MiGong"), "MainPanel/TowerButton");
    limit(LIMIT::HeroW, 1, L("WuJiang"), "MenuPanel/Buttons/OtherButton");
    // The grades from here on open in steps of 15 levels, from 15 for g to 75 for r. Their toggles
    // are the ones whose names the marker loop below composes from the grade letter.
    limit(LIMIT::HeroG, 15, L("Lv"), "HeroPanel/ToggleGroup/GToggle/Background");
    limit(LIMIT::HeroB, 30, L("Lan"), "HeroPanel/ToggleGroup/BToggle/Background");
    limit(LIMIT::HeroP, 45, L("Zi"), "HeroPanel/ToggleGroup/PToggle/Background");
    limit(LIMIT::HeroO, 60, L("Cheng"), "HeroPanel/ToggleGroup/OToggle/Background");
    limit(LIMIT::HeroR, 75, L("Hong"), "HeroPanel/ToggleGroup/RToggle/Background");
    limit(LIMIT::Expedition, 110, L("yuanzheng"), "MainPanel/ExpeditionButton");
    limit(LIMIT::Pk, 20, "PK", "MainPanel/PkButton");  // the name is never translated

    auto book = [this](int key, BookInfo info) { bookInfos.emplace(key, std::move(info)); };
    // BookInfo is filled by position: three strings, three numbers, then ten pairs of code and
    // value. Unused pairs are written as "n", 0; this row uses six and pads four. In every row a
    // equals l, bdr and mdr are a / 20, and drr and dir are a / 100: here 200, 10 and 2.
    book(1, BookInfo(L("liutao"), "p", "LiuTao", 40, 0, 0, "a", 200, "l", 200, "bdr", 10, "mdr",
                     10, "drr", 2, "dir", 2, "n", 0, "n", 0, "n", 0, "n", 0));
    book(2, BookInfo(L("sanlue"), "o", "SanLue", 50, 5, 200, "a", 400, "l", 400, "bdr", 20, "mdr",
                     20, "drr", 4, "dir", 4, "n", 0, "n", 0, "n", 0, "n", 0));
    // hr takes the first padding pair here. The next ones are filled by cr from book 5, cdr from
    // book 7 and rr from book 8, after which no padding is left.
    book(3, BookInfo(L("mendexinshu"), "o", "MenDeXinShu", 60, 7, 400, "a", 500, "l", 500, "bdr",
                     25, "mdr", 25, "drr", 5, "dir", 5, "hr", 1, "n", 0, "n", 0, "n", 0));
    book(4, BookInfo(L("shuzibinfa"), "r", "SunZiBinFa", 80, 9, 800, "a", 600, "l", 600, "bdr", 30,
                     "mdr", 30, "drr", 6, "dir", 6, "hr", 2, "n", 0, "n", 0, "n", 0));
    book(5, BookInfo(L("qinlanshu"), "r", "QinLanShu", 100, 11, 1200, "a", 700, "l", 700, "bdr", 35,
                     "mdr", 35, "drr", 7, "dir", 7, "hr", 3, "cr", 1, "n", 0, "n", 0));
    book(6, BookInfo(L("binfaershisipian"), "r", "BinFaErShiSiPian", 120, 13, 1800, "a", 800, "l",
                     800, "bdr", 40, "mdr", 40, "drr", 8, "dir", 8, "hr", 4, "cr", 2, "n", 0, "n",
                     0));
    book(7, BookInfo(L("taipinyaoshu"), "r", "TaiPinYaoShu", 140, 14, 2400, "a", 900, "l", 900,
                     "bdr", 45, "mdr", 45, "drr", 9, "dir", 9, "hr", 5, "cr", 3, "cdr", 2, "n", 0));
    // With all ten pairs in use, the last four move together: cr is hr - 2, cdr is 2 * (cr - 2)
    // and rr is cr - 1. Here hr 6 gives 4, 4 and 3.
    book(8, BookInfo(L("dunjiatianshu"), "r", "DunJiaTianShu", 160, 15, 3000, "a", 1000, "l", 1000,
                     "bdr", 50, "mdr", 50, "drr", 10, "dir", 10, "hr", 6, "cr", 4, "cdr", 4, "rr",
                     3));
    book(9, BookInfo(L("daopu"), "r", "DaoPu", 180, 16, 4000, "a", 1100, "l", 1100, "bdr", 55,
                     "mdr", 55, "drr", 11, "dir", 11, "hr", 7, "cr", 5, "cdr", 6, "rr", 4));
    book(10, BookInfo(L("gongpu"), "r", "GongPu", 200, 17, 5000, "a", 1200, "l", 1200, "bdr", 60,
                      "mdr", 60, "drr", 12, "dir", 12, "hr", 8, "cr", 6, "cdr", 8, "rr", 5));
    book(11, BookInfo(L("jianpu"), "r", "JianPu", 220, 18, 6000, "a", 1300, "l", 1300, "bdr", 65,
                      "mdr", 65, "drr", 13, "dir", 13, "hr", 9, "cr", 7, "cdr", 10, "rr", 6));
    // The even steps end here. Up to book 11 a row adds 100 to a; this one goes from 1300 to 2000,
    // and the first number jumps from 220 to 340.
    book(12, BookInfo(L("qiangpu"), "r", "QiangPu", 340, 22, 12000, "a", 2000, "l", 2000, "bdr",
                      100, "mdr", 100, "drr", 20, "dir", 20, "hr", 15, "cr", 13, "cdr", 22, "rr",
                      12));
    book(13, BookInfo(L("weiguoce"), "r", "WeiGuoCe", 460, 23, 18000, "a", 2600, "l", 2600, "bdr",
                      130, "mdr", 130, "drr", 26, "dir", 26, "hr", 21, "cr", 19, "cdr", 34, "rr",
                      18));

    // One ratio holds in all five rows: the first number is 250 times the second, and the third is
    // 5 times it. For mDef, 3 goes with 750 and 15.
    roleEnhanceInfos = {
        {1, RoleEnhanceInfo(L("shenming"), "mLife", 2500, 10, 50)},
        {2, RoleEnhanceInfo(L("gongji"), "mAtk", 2500, 10, 50)},
        {3, RoleEnhanceInfo(L("fanyu"), "mDef", 750, 3, 15)},
        {4, RoleEnhanceInfo(L("baoji"), "mCrt", 250, 1, 5)},
        {5, RoleEnhanceInfo(L("baosan"), "mCrtDamage", 250, 1, 5)},
    };

    // The strings lead from the outer control to the inner one and then to the content, with "n"
    // for a step the type does not have. The achievement loop counts on from Ah1, so its eight
    // keys, up to Ah1 + 7, must stay consecutive.
    auto mark = [this](int key, std::string path1, std::string path2, std::string content) {
        newTypeInfos.emplace(key, NewTypeInfo(std::move(path1), std::move(path2),
                                              std::move(content)));
    };
    mark(NEW_TYPE::LevelGift, "MenuPanel/Buttons/MainButton", "MainPanel/LevelGiftButton",
         "LevelGiftPanel/ScrollView");
    mark(NEW_TYPE::HideShop, "MainPanel/ShopButton", "ShopPanel/ToggleGroup/HideToggle", "n");
    mark(NEW_TYPE::RechargeGift, "MainPanel/ShopButton", "ShopPanel/ToggleGroup/GiftToggle",
         "ShopPanel/GiftScrollView");
    mark(NEW_TYPE::Smithy, "MainPanel/SmithyButton", "n", "n");
    // The eight achievement lists: tab and scroll view numbered 1 to 8.
    for (int k = 1; k <= 8; ++k)
        mark(NEW_TYPE::Ah1 + k - 1, "MainPanel/AhButton",
             "AhPanel/ToggleGroup/AhToggle" + std::to_string(k),
             "AhPanel/AhScrollView" + std::to_string(k));
    mark(NEW_TYPE::AhTitle, "MainPanel/AhButton", "AhPanel/ToggleGroup/TitleToggle", "n");
    mark(NEW_TYPE::AhGift, "MainPanel/AhButton", "AhPanel/ToggleGroup/AhGiftToggle",
         "AhPanel/AhGiftScrollView");
    mark(NEW_TYPE::Mount, "MainPanel/MountButton", "n", "n");
    // One hero tab per grade: upper-case letter in the toggle, lower-case in the scroll view.
    const char grades[] = {'w', 'g', 'b', 'p', 'o', 'r'};
    // The bound repeats the length of grades, so the two change together. The NEW_TYPE values from
    // HeroW on must follow the order of the letters.
    for (int i = 0; i < 6; ++i) {
        const char upper = static_cast<char>(grades[i] - 'a' + 'A');
        // For i = 1 the key is HeroW + 1, with GToggle and gScrollView. The std::string wrappers
        // are needed: a bare literal + char would move a pointer instead of joining text.
        mark(NEW_TYPE::HeroW + i, "MenuPanel/Buttons/OtherButton",
             std::string("HeroPanel/ToggleGroup/") + upper + "Toggle",
             std::string("HeroPanel/") + grades[i] + "ScrollView");
    }
    mark(NEW_TYPE::HeroGift, "MenuPanel/Buttons/OtherButton", "HeroPanel/ToggleGroup/HeroGiftToggle",
         "HeroPanel/HeroGiftScrollView");
    mark(NEW_TYPE::ManualWeapon, "MainPanel/ManualButton", "ManualPanel/ToggleGroup/WeaponToggle",
         "ManualPanel/WeaponScrollView");
    mark(NEW_TYPE::ManualDefend, "MainPanel/ManualButton", "ManualPanel/ToggleGroup/DefendToggle",
         "ManualPanel/DefendScrollView");
    mark(NEW_TYPE::ManualMount, "MainPanel/ManualButton", "ManualPanel/ToggleGroup/MountToggle",
         "ManualPanel/MountScrollView");
    mark(NEW_TYPE::ManualSeal, "MainPanel/ManualButton", "ManualPanel/ToggleGroup/SealToggle",
         "ManualPanel/SealScrollView");
    mark(NEW_TYPE::ManualTreasure, "MainPanel/ManualButton",
         "ManualPanel/ToggleGroup/TreasureToggle", "ManualPanel/TreasureScrollView");
    mark(NEW_TYPE::ManualGift, "MainPanel/ManualButton", "ManualPanel/ToggleGroup/GiftToggle",
         "ManualPanel/GiftScrollView");
    mark(NEW_TYPE::Mission, "MenuPanel/Buttons/MissionButton", "MissionPanel/ToggleGroup/AToggle",
         "MissionPanel/AScrollView");
    mark(NEW_TYPE::DungeonNormal, "MainPanel/DungeonButton",
         "DungeonPanel/ToggleGroup/NormalToggle", "n");
    mark(NEW_TYPE::DungeonHard, "MainPanel/DungeonButton", "DungeonPanel/ToggleGroup/HardToggle",
         "n");
    // Unlike the dungeon types, this one starts at the menu's MainButton, so its MainPanel button
    // is the second step. Expedition below does the same.
    mark(NEW_TYPE::Chest, "MenuPanel/Buttons/MainButton", "MainPanel/ChestButton", "n");
    mark(NEW_TYPE::Video1, "MainPanel/MoreButton", "SettingPanel/VideoButton", "n");
    mark(NEW_TYPE::Video2, "ShopPanel/VideoButton", "n", "n");
    mark(NEW_TYPE::Expedition, "MenuPanel/Buttons/MainButton", "MainPanel/ExpeditionButton", "n");
}
