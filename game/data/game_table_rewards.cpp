// VIP levels, recharge packs and gifts, chests, achievements, titles, the gift families and the
// mission-point exchanges.
#include <array>

#include "engine/localizer.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"

namespace {

// Fills the reward side of the tables: most rows are written out literally, while achievements,
// achievement gifts and the later collection gifts are computed. A compact list of achievement
// kinds is expanded into numbered rows, three per kind, and an index from kind to row numbers is
// then derived from the result. Titles name those row numbers as literals, so the order of the
// kinds is part of the data: a new kind belongs at the end of the list. All of it runs once, on
// empty maps, which the computed parts rely on because emplace keeps an existing row.
struct AhRun {
    int type;
    // The three targets rise from left to right, and the position picks the reward: the first
    // target pays the first entry of kAhGolds. A list with fewer than three numbers still compiles
    // and is filled up with zeros, which would make a target of 0.
    std::array<int, 3> counts;
};

// Three achievements per kind, in key order; a run's rewards are always 10, 20 and 50.
constexpr std::array<AhRun, 43> kAhRuns = {{
    {AH_TYPE::mMountCount, {10, 50, 100}},
    {AH_TYPE::mDragonCount, {5, 30, 50}},
    {AH_TYPE::mKillDragon, {100, 500, 1000}},
    {AH_TYPE::mHeroCount, {10, 50, 100}},
    {AH_TYPE::mHeroReborn, {10, 50, 100}},
    {AH_TYPE::mRedHeroCount, {1, 5, 10}},
    {AH_TYPE::mKillHide, {100, 500, 1000}},
    {AH_TYPE::mRedWeaponDrop, {1, 10, 50}},
    {AH_TYPE::mLevel, {10, 50, 100}},
    {AH_TYPE::mVipLevel, {1, 6, 12}},
    {AH_TYPE::mRoleEnhance, {10, 50, 100}},
    {AH_TYPE::mMission, {10, 100, 1000}},
    {AH_TYPE::mManual, {10, 150, 250}},
    {AH_TYPE::mMoney, {1000000, 5000000, 10000000}},
    {AH_TYPE::mChest, {10, 50, 200}},
    {AH_TYPE::mTreasureDrop, {1, 10, 50}},
    {AH_TYPE::mShopCount, {10, 100, 1000}},
    {AH_TYPE::mSmithyCount, {5, 50, 100}},
    {AH_TYPE::mEnhanceLimit, {1, 5, 15}},
    {AH_TYPE::mEnhanceActive, {3, 15, 30}},
    {AH_TYPE::mEnhanceCount, {10, 200, 2000}},
    {AH_TYPE::mEnchantSSS, {1, 10, 100}},
    {AH_TYPE::mEnchantCount, {10, 200, 2000}},
    {AH_TYPE::mQualityCount, {10, 100, 1000}},
    {AH_TYPE::mArtifactReset, {10, 100, 500}},
    {AH_TYPE::mBookEnhance, {1, 2, 4}},
    {AH_TYPE::mKillEnemy, {500, 10000, 100000}},
    {AH_TYPE::mKillBoss, {100, 5000, 50000}},
    {AH_TYPE::mDungeon, {10, 100, 1000}},
    {AH_TYPE::mAdventureRelive, {100, 1000, 10000}},
    {AH_TYPE::mLostCount, {50, 1000, 10000}},
    {AH_TYPE::mCrtCount, {100, 3000, 10000}},
    {AH_TYPE::mTowerCount, {10, 100, 1000}},
    {AH_TYPE::mHighTower, {10, 30, 48}},
    {AH_TYPE::mTowerReset, {5, 50, 500}},
    {AH_TYPE::mSkillCount, {100, 1000, 10000}},
    {AH_TYPE::mBloodCount, {50, 500, 5000}},
    {AH_TYPE::mAtkUpCount, {50, 500, 5000}},
    {AH_TYPE::mDefUpCount, {50, 500, 5000}},
    {AH_TYPE::mFrozenCount, {50, 500, 5000}},
    {AH_TYPE::mBurnCount, {50, 500, 5000}},
    {AH_TYPE::mBlockCount, {50, 500, 5000}},
    {AH_TYPE::mDizzyCount, {50, 500, 5000}},
}};
// Shared by all kinds and indexed with the same i as the targets, so both arrays must keep the
// same length. With a fourth target and no fourth reward, the expansion loop would read past the
// end of this array.
constexpr std::array<int, 3> kAhGolds = {10, 20, 50};
}  // namespace

// Assigning a braced list replaces the whole map, and a key written twice leaves just one row
// without any error, so check the numbering after an insertion. VIP levels are thresholds in
// rising order: 450 experience is past level 3 (400) and short of level 5 (1000), and since level
// 4 starts at 500 it stays at 3. Keep the gold column rising with the key, or a search for the
// highest level reached has no clear answer.
void GameTable::BuildRewardTables() {
    // Constructor order: gold, expRate, itemDropRate, fightCount, reliveCount, bookId,
    // exchangeCount, fightSpeed.
    vipInfos = {
        {0, VipInfo(0, 0, 0, 0, 0, 1, 1000, 0)},
        {1, VipInfo(120, 5, 2, 1, 0, 1, 1000, 0)},
        {2, VipInfo(300, 10, 4, 2, 0, 1, 1000, 0)},
        {3, VipInfo(400, 15, 7, 3, 0, 1, 1000, 0)},
        {4, VipInfo(500, 20, 10, 4, 0, 1, 1000, 0)},
        {5, VipInfo(1000, 30, 20, 6, 0, 2, 1000, 0)},
        {6, VipInfo(2000, 60, 40, 8, 1, 2, 2000, 0)},
        {7, VipInfo(3000, 90, 60, 10, 2, 3, 2000, 0)},
        {8, VipInfo(4000, 120, 80, 12, 3, 3, 3000, 0)},
        {9, VipInfo(5000, 150, 100, 14, 4, 4, 3000, 0)},
        {10, VipInfo(6000, 180, 120, 16, 5, 4, 4000, 0)},
        {11, VipInfo(7000, 210, 140, 18, 6, 5, 4000, 0)},
        {12, VipInfo(8000, 240, 160, 20, 7, 5, 5000, 0)},
        {13, VipInfo(9000, 270, 180, 22, 8, 6, 5000, 0)},
        {14, VipInfo(10000, 300, 200, 24, 9, 7, 6000, 0)},
        {15, VipInfo(11000, 330, 220, 26, 10, 8, 6000, 0)},
        {16, VipInfo(12000, 360, 240, 28, 11, 9, 6000, 0)},
        {17, VipInfo(13000, 390, 260, 30, 12, 10, 6000, 0)},
        {18, VipInfo(14000, 420, 280, 32, 13, 11, 6000, 0)},
        {19, VipInfo(15000, 450, 300, 34, 14, 11, 6000, 0)},
        {20, VipInfo(16000, 480, 320, 36, 15, 11, 6000, 0)},
        {21, VipInfo(17000, 510, 340, 38, 16, 11, 6000, 0)},
        {22, VipInfo(23000, 690, 460, 50, 22, 12, 6000, 0)},
        {23, VipInfo(29000, 870, 580, 62, 28, 13, 6000, 0)},
    };

    // The id inside each row repeats its map key, so change both together. goldPay is ten times
    // the price, and goldAh is a share of goldPay that grows by a tenth per pack: pack 1 has none,
    // pack 3 has 20 percent (680 gives 136) and pack 7 has 60 percent (6480 gives 3888).
    rechargeInfos = {
        {1, RechargeInfo(1, 12, 120, 0)},        {2, RechargeInfo(2, 30, 300, 30)},
        {3, RechargeInfo(3, 68, 680, 136)},      {4, RechargeInfo(4, 98, 980, 294)},
        {5, RechargeInfo(5, 128, 1280, 512)},    {6, RechargeInfo(6, 328, 3280, 1640)},
        {7, RechargeInfo(7, 648, 6480, 3888)},
    };

    // Two series share one key range: gifts 1 to 14 have ifOnlyPay false, and gifts 15 to 35 have
    // it true and start again at a goldPay of 120. The amounts are therefore not sorted over the
    // whole map, and a scan must not stop at the first row that is too high. Equal amounts also
    // occur, as in gifts 33 to 35 with 16000 each and a different artifactId, so goldPay cannot
    // identify a gift.
    giftInfos = {
        {1, GiftInfo(120, 10, 5, 5, 104, false)},
        {2, GiftInfo(300, 50, 5, 5, 117, false)},
        {3, GiftInfo(500, 100, 5, 5, 127, false)},
        {4, GiftInfo(1000, 200, 10, 10, 133, false)},
        {5, GiftInfo(2000, 1000, 20, 10, 145, false)},
        {6, GiftInfo(3000, 2000, 30, 20, 422, false)},
        {7, GiftInfo(4000, 3000, 40, 20, 464, false)},
        {8, GiftInfo(5000, 4000, 50, 30, 430, false)},
        {9, GiftInfo(6000, 5000, 60, 30, 400, false)},
        {10, GiftInfo(7000, 6000, 70, 40, 438, false)},
        {11, GiftInfo(8000, 7000, 80, 40, 408, false)},
        {12, GiftInfo(9000, 8000, 90, 50, 450, false)},
        {13, GiftInfo(10000, 9000, 100, 50, 416, false)},
        {14, GiftInfo(11000, 11000, 110, 60, 461, false)},
        {15, GiftInfo(120, 100, 5, 5, 165, true)},
        {16, GiftInfo(1280, 1000, 10, 10, 143, true)},
        {17, GiftInfo(3280, 2000, 30, 30, 148, true)},
        {18, GiftInfo(5000, 4000, 50, 50, 166, true)},
        {19, GiftInfo(6480, 5000, 60, 60, 147, true)},
        {20, GiftInfo(10000, 10000, 100, 100, 167, true)},
        {21, GiftInfo(11000, 11000, 110, 110, 468, true)},
        {22, GiftInfo(12000, 12000, 120, 120, 469, true)},
        {23, GiftInfo(12000, 12000, 120, 120, 470, true)},
        {24, GiftInfo(13000, 13000, 130, 130, 473, true)},
        {25, GiftInfo(13000, 13000, 130, 130, 474, true)},
        {26, GiftInfo(13000, 13000, 130, 130, 475, true)},
        {27, GiftInfo(14000, 14000, 140, 140, 478, true)},
        {28, GiftInfo(14000, 14000, 140, 140, 479, true)},
        {29, GiftInfo(14000, 14000, 140, 140, 480, true)},
        {30, GiftInfo(15000, 15000, 150, 150, 483, true)},
        {31, GiftInfo(15000, 15000, 150, 150, 484, true)},
        {32, GiftInfo(15000, 15000, 150, 150, 485, true)},
        {33, GiftInfo(16000, 16000, 160, 160, 488, true)},
        {34, GiftInfo(16000, 16000, 160, 160, 489, true)},
        {35, GiftInfo(16000, 16000, 160, 160, 490, true)},
    };

    // The VIP levels refer to keys of vipInfos; level 6, for instance, starts at 2000 experience
    // there. The first chest has level 0, the lowest key of that table.
    chestInfos = {
        {1, ChestInfo(ITEMID::Chest1, 0)},
        {2, ChestInfo(ITEMID::Chest2, 6)},
        {3, ChestInfo(ITEMID::Chest3, 10)},
    };

    // Every kind listed in kAhRuns needs a row here, or `.at(type)` throws for its achievements.
    // The text is put together as name, count, nameAfter, so the word order of a language has to
    // fit around the number; mMoney has nothing after it. Several kinds share the leading text and
    // differ only in the trailing one, so name alone does not tell them apart.
    ahTypeInfos = {
        {AH_TYPE::mLevel, AhTypeInfo(L("juesedadao"), "mLevel", L("ji"))},
        {AH_TYPE::mEnhanceLimit, AhTypeInfo(L("qianghua"), "mEnhanceLimit", L("jian15zhuan"))},
        {AH_TYPE::mEnhanceActive, AhTypeInfo(L("qianghua"), "mEnhanceActive", L("jian10zhuan"))},
        {AH_TYPE::mEnhanceCount, AhTypeInfo(L("qianghua"), "mEnhanceCount", L("cizhuanbei"))},
        {AH_TYPE::mEnchantSSS, AhTypeInfo(L("FuMo"), "mEnchantSSS", L("jianssszhuan"))},
        {AH_TYPE::mEnchantCount, AhTypeInfo(L("FuMo"), "mEnchantCount", L("cizhuanbei"))},
        {AH_TYPE::mQualityCount, AhTypeInfo(L("JingLian"), "mQualityCount", L("cizhuanbei"))},
        {AH_TYPE::mMoney, AhTypeInfo(L("yongyoujinbi"), "mMoney", "")},
        {AH_TYPE::mChest, AhTypeInfo(L("kaiqi"), "mChest", L("gebaoxiang"))},
        {AH_TYPE::mKillEnemy, AhTypeInfo(L("xiaomie"), "mKillEnemy", L("gediren"))},
        {AH_TYPE::mKillBoss, AhTypeInfo(L("xiaomie"), "mKillBoss", L("geguankaboss"))},
        {AH_TYPE::mKillHide, AhTypeInfo(L("xiaomie"), "mKillHide", L("geshenjiang"))},
        {AH_TYPE::mDungeon, AhTypeInfo(L("qingchu"), "mDungeon", L("cifuben"))},
        {AH_TYPE::mTowerCount, AhTypeInfo(L("tongguang"), "mTowerCount", L("gemigongguanka"))},
        {AH_TYPE::mHighTower, AhTypeInfo(L("tongguangmigong"), "mHighTower", L("ceng"))},
        {AH_TYPE::mAdventureRelive,
         AhTypeInfo(L("chuanguanzidongfuhuo"), "mAdventureRelive", L("ci"))},
        {AH_TYPE::mRoleEnhance, AhTypeInfo(L("jueseqianghua"), "mRoleEnhance", L("ci"))},
        {AH_TYPE::mMission, AhTypeInfo(L("wancheng"), "mMission", L("gerenwu"))},
        {AH_TYPE::mManual, AhTypeInfo(L("tujiansouji"), "mManual", L("ge"))},
        {AH_TYPE::mKillDragon, AhTypeInfo(L("xiaomie"), "mKillDragon", L("toushensou"))},
        {AH_TYPE::mMountCount, AhTypeInfo(L("buhuo"), "mMountCount", L("touzuoji"))},
        {AH_TYPE::mDragonCount, AhTypeInfo(L("buhuo"), "mDragonCount", L("toushensou"))},
        {AH_TYPE::mTreasureDrop, AhTypeInfo(L("huode"), "mTreasureDrop", L("gebaowu"))},
        {AH_TYPE::mVipLevel, AhTypeInfo(L("vipdadao"), "mVipLevel", L("ji"))},
        {AH_TYPE::mRedWeaponDrop, AhTypeInfo(L("huode"), "mRedWeaponDrop", L("jianshenbin"))},
        {AH_TYPE::mArtifactReset, AhTypeInfo(L("shenqixixing"), "mArtifactReset", L("ci"))},
        {AH_TYPE::mHeroCount, AhTypeInfo(L("jiesuo"), "mHeroCount", L("gewujiang"))},
        {AH_TYPE::mTowerReset, AhTypeInfo(L("chongzhimigong"), "mTowerReset", L("ci"))},
        {AH_TYPE::mHeroReborn, AhTypeInfo(L("wujiangchongsheng"), "mHeroReborn", L("ci"))},
        {AH_TYPE::mSmithyCount, AhTypeInfo(L("tiejianpudazao"), "mSmithyCount", L("ci"))},
        {AH_TYPE::mBookEnhance, AhTypeInfo(L("ShenJi"), "mBookEnhance", L("jian8tianshu"))},
        {AH_TYPE::mRedHeroCount, AhTypeInfo(L("jiesuo"), "mRedHeroCount", L("geshenjiang"))},
        {AH_TYPE::mShopCount, AhTypeInfo(L("shandiangoumai"), "mShopCount", L("ci"))},
        {AH_TYPE::mCrtCount, AhTypeInfo(L("baoji"), "mCrtCount", L("ci"))},
        {AH_TYPE::mLostCount, AhTypeInfo(L("zhandoushibai"), "mLostCount", L("ci"))},
        {AH_TYPE::mSkillCount, AhTypeInfo(L("ShiYong"), "mSkillCount", L("cijineng"))},
        {AH_TYPE::mFrozenCount, AhTypeInfo(L("soudao"), "mFrozenCount", L("cibindong"))},
        {AH_TYPE::mBurnCount, AhTypeInfo(L("soudao"), "mBurnCount", L("cishaosan"))},
        {AH_TYPE::mBlockCount, AhTypeInfo(L("soudao"), "mBlockCount", L("cifensuo"))},
        {AH_TYPE::mDizzyCount, AhTypeInfo(L("soudao"), "mDizzyCount", L("cixuanyun"))},
        {AH_TYPE::mBloodCount, AhTypeInfo(L("shixue"), "mBloodCount", L("cidiren"))},
        {AH_TYPE::mAtkUpCount, AhTypeInfo(L("zishen"), "mAtkUpCount", L("cigongjitis"))},
        {AH_TYPE::mDefUpCount, AhTypeInfo(L("zishen"), "mDefUpCount", L("cifanyu"))},
    };

    // Keys start at 1 because title conditions use 0 for an empty place. Run r, counted from 0,
    // gets the keys 3r + 1 to 3r + 3: mMoney is run 13 and owns 40 to 42, so title 10 with
    // condition 42 asks for the 10000000 target. Moving or inserting a run shifts all later keys
    // and would silently tie titles to other achievements.
    int key = 1;
    // The outer loop goes over kinds and the inner one over targets, which keeps the three keys of
    // a kind adjacent. The 43 runs give 129 rows, the last one being the 5000 target of
    // mDizzyCount.
    for (const AhRun& run : kAhRuns)
        for (size_t i = 0; i < run.counts.size(); ++i)
            ahInfos.emplace(key++, AhInfo(run.type, run.counts[i], kAhGolds[i]));
    // Must follow the expansion, as it reads the finished rows. The map iterates in key order, so
    // each list comes out ascending, from the easiest target to the hardest; mMoney gets 40, 41,
    // 42. Here `[]` is fine, since it starts a new kind with an empty vector.
    for (const auto& [id, a] : ahInfos) ahIdsOfType[a.type].push_back(id);

    // Conditions: -1 needs achievement points, otherwise the achievement keys to claim.
    titleInfos = {
        {1, TitleInfo(L("xinbin"), "w", -1, 20, 0, "l", 50, "a", 50, "n")},
        {2, TitleInfo(L("xiaowei"), "g", -1, 50, 0, "l", 100, "a", 100, "n")},
        {3, TitleInfo(L("zhonglanjiang"), "b", -1, 100, 0, "l", 200, "a", 200, "n")},
        {4, TitleInfo(L("xiaojijiangjun"), "p", -1, 200, 0, "l", 300, "a", 300, "n")},
        {5, TitleInfo(L("pingxijiangjun"), "o", -1, 500, 0, "l", 500, "a", 500, "n")},
        {6, TitleInfo(L("chengdongjiangjun"), "o", -1, 1000, 0, "l", 600, "a", 600, "n")},
        {7, TitleInfo(L("qianjiangjun"), "r", -1, 1500, 0, "l", 700, "a", 700, "n")},
        {8, TitleInfo(L("biaojijiangjun"), "r", -1, 2000, 0, "l", 800, "a", 800, "n")},
        {9, TitleInfo(L("dajiangjun"), "r", -1, 2500, 0, "l", 1000, "a", 1000, "n")},
        {10, TitleInfo(L("yaocanwanguan"), "p", 42, 0, 0, "mdr", 15, "n", 0, "n")},
        {11, TitleInfo(L("vipxinbin"), "o", 28, 0, 0, "sr", 1, "cr", 1, "n")},
        {12, TitleInfo(L("vipjiangjun"), "o", 30, 0, 0, "sr", 3, "cr", 3, "n")},
        {13, TitleInfo(L("xinshoulieren"), "o", 2, 0, 0, "er", 5, "n", 0, "n")},
        {14, TitleInfo(L("gaojilieren"), "o", 3, 0, 0, "rr", 3, "hr", 3, "n")},
        {15, TitleInfo(L("shensoudaren"), "o", 5, 0, 0, "mdr", 10, "sr", 3, "n")},
        {16, TitleInfo(L("caoshen"), "p", 8, 20, 0, "cdr", 3, "n", 0, "n")},
        {17, TitleInfo(L("yidaijunwan"), "p", 11, 0, 0, "rc", 2, "n", 0, "n")},
        {18, TitleInfo(L("shenbindaren"), "p", 23, 0, 0, "drr", 8, "n", 0, "n")},
        {19, TitleInfo(L("renwudashi"), "p", 35, 0, 0, "cr", 3, "n", 0, "n")},
        {20, TitleInfo(L("shoujidaren"), "p", 38, 0, 0, "cr", 1, "er", 15, "n")},
        {21, TitleInfo(L("kaisuojian"), "p", 45, 0, 0, "dir", 8, "n", 0, "n")},
        {22, TitleInfo(L("zhuguanbaoqi"), "p", 47, 0, 0, "hr", 5, "n", 0, "n")},
        {23, TitleInfo(L("gouwukuan"), "p", 51, 0, 0, "idr", 8, "mdr", 8, "n")},
        {24, TitleInfo(L("zhuanyetiejian"), "p", 53, 0, 0, "idr", 5, "n", 0, "n")},
        {25, TitleInfo(L("zhuanbeidaren"), "o", 63, 69, 71, "dir", 5, "n", 0, "n")},
        {26, TitleInfo(L("shenqidaren"), "p", 74, 0, 0, "er", 12, "n", 0, "n")},
        {27, TitleInfo(L("tianshuaihaozhe"), "p", 77, 0, 0, "drr", 6, "dir", 5, "n")},
        {28, TitleInfo(L("henshaoqianjun"), "o", 80, 0, 0, "cdr", 2, "n", 0, "n")},
        {29, TitleInfo(L("qindaofu"), "p", 86, 0, 0, "er", 5, "drr", 3, "n")},
        {30, TitleInfo(L("buque"), "p", 92, 0, 0, "rr", 3, "n", 0, "n")},
        {31, TitleInfo(L("kuangbao"), "p", 95, 0, 0, "mdr", 10, "rr", 1, "n")},
        {32, TitleInfo(L("wanzhuanmigong"), "p", 98, 101, 104, "hr", 5, "rc", 1, "n")},
        {33, TitleInfo(L("jishugaocao"), "p", 107, 0, 0, "idr", 5, "n", 0, "n")},
        {34, TitleInfo(L("xixuegui"), "p", 110, 0, 0, "dir", 3, "cdr", 1, "n")},
        {35, TitleInfo(L("ziqiangbuxi"), "p", 113, 116, 0, "cr", 2, "n", 0, "n")},
        {36, TitleInfo(L("heshuibujiabin"), "p", 119, 0, 0, "drr", 3, "n", 0, "n")},
        {37, TitleInfo(L("huoshen"), "p", 122, 0, 0, "rc", 1, "n", 0, "n")},
        {38, TitleInfo(L("dongtanbude"), "p", 125, 128, 0, "rr", 2, "cdr", 1, "n")},
        {39, TitleInfo(L("fenhuannipan"), "p", 89, 0, 0, "cdr", 1, "hr", 1, "n")},
    };

    // Gift k needs 500 * k achievement points and pays one of item 150 + k.
    for (int k = 1; k <= 5; ++k) ahGiftInfos.emplace(k, AhGiftInfo(500 * k, 150 + k, 1));

    // The arguments are hero count, item, amount, while the class declares itemId first; follow
    // the constructor. After the first gift at 2 heroes the count is 5 * (k - 1), so gift 11 needs
    // 50 and gift 25 needs 120. The amounts follow no single formula: the last two gifts, 900 and
    // 1000, break the pairs before them.
    heroGiftInfos = {
        {1, HeroGiftInfo(2, 29, 10)},      {2, HeroGiftInfo(5, 31, 10)},
        {3, HeroGiftInfo(10, 29, 100)},    {4, HeroGiftInfo(15, 38, 1)},
        {5, HeroGiftInfo(20, 29, 1000)},   {6, HeroGiftInfo(25, 31, 100)},
        {7, HeroGiftInfo(30, 29, 1000)},   {8, HeroGiftInfo(35, 31, 100)},
        {9, HeroGiftInfo(40, 156, 1)},     {10, HeroGiftInfo(45, 31, 200)},
        {11, HeroGiftInfo(50, 31, 200)},   {12, HeroGiftInfo(55, 31, 300)},
        {13, HeroGiftInfo(60, 31, 300)},   {14, HeroGiftInfo(65, 31, 400)},
        {15, HeroGiftInfo(70, 31, 400)},   {16, HeroGiftInfo(75, 31, 500)},
        {17, HeroGiftInfo(80, 31, 500)},   {18, HeroGiftInfo(85, 31, 600)},
        {19, HeroGiftInfo(90, 31, 600)},   {20, HeroGiftInfo(95, 31, 700)},
        {21, HeroGiftInfo(100, 31, 700)},  {22, HeroGiftInfo(105, 31, 800)},
        {23, HeroGiftInfo(110, 31, 800)},  {24, HeroGiftInfo(115, 31, 900)},
        {25, HeroGiftInfo(120, 31, 1000)},
    };

    // The arguments are level, item, amount. From gift 8 on the level is 5 * (k - 5), and from
    // gift 13 to 24 the amount of item 27 is 2 * (k - 12): gift 20 comes at level 75 with 16. The
    // final gift leaves that line with 30 where the rule would give 26.
    levelGiftInfos = {
        {1, LevelGiftInfo(3, 207, 1)},    {2, LevelGiftInfo(4, 45, 10)},
        {3, LevelGiftInfo(5, 60, 10)},    {4, LevelGiftInfo(6, 39, 10)},
        {5, LevelGiftInfo(9, 206, 1)},    {6, LevelGiftInfo(10, 36, 10)},
        {7, LevelGiftInfo(12, 29, 50)},   {8, LevelGiftInfo(15, 35, 1)},
        {9, LevelGiftInfo(20, 38, 1)},    {10, LevelGiftInfo(25, 32, 1)},
        {11, LevelGiftInfo(30, 37, 10)},  {12, LevelGiftInfo(35, 30, 20)},
        {13, LevelGiftInfo(40, 27, 2)},   {14, LevelGiftInfo(45, 27, 4)},
        {15, LevelGiftInfo(50, 27, 6)},   {16, LevelGiftInfo(55, 27, 8)},
        {17, LevelGiftInfo(60, 27, 10)},  {18, LevelGiftInfo(65, 27, 12)},
        {19, LevelGiftInfo(70, 27, 14)},  {20, LevelGiftInfo(75, 27, 16)},
        {21, LevelGiftInfo(80, 27, 18)},  {22, LevelGiftInfo(85, 27, 20)},
        {23, LevelGiftInfo(90, 27, 22)},  {24, LevelGiftInfo(95, 27, 24)},
        {25, LevelGiftInfo(100, 27, 30)},
    };

    // These six are literal because neither their points nor their items are regular. Gift 6 ends
    // at 30 points, from where the loop below goes on with 40.
    manualGiftInfos = {
        {1, ManualGiftInfo(3, 29, 10)},  {2, ManualGiftInfo(4, 31, 10)},
        {3, ManualGiftInfo(5, 30, 10)},  {4, ManualGiftInfo(10, 29, 100)},
        {5, ManualGiftInfo(20, 32, 2)},  {6, ManualGiftInfo(30, 53, 10)},
    };
    // Gifts 7 to 34 pay item 29 every ten collected; the amount climbs by 1000 every two
    // gifts up to gift 26, then by 10000 every two gifts.
    for (int k = 7; k <= 34; ++k) {
        // Integer division makes the pairs. Gifts 7 and 8 both give (k - 5) / 2 = 1, so 1000, and
        // gift 26 gives 21 / 2 = 10, so 10000. In the second branch gifts 27 and 28 give 0 + 2, so
        // 20000, and gift 34 gives 3 + 2, so 50000. The + 2 joins the branches: without it gift 27
        // would pay 0.
        int count = k <= 26 ? 1000 * ((k - 5) / 2) : 10000 * ((k - 27) / 2 + 2);
        // The points run from 40 for gift 7 to 310 for gift 34.
        manualGiftInfos.emplace(k, ManualGiftInfo(10 * (k - 3), 29, count));
    }
    // Kept out of the loop because its points leave the steps of ten: the formula would give 320
    // for k = 35. Its amount is the next step after the 50000 of gift 34.
    manualGiftInfos.emplace(35, ManualGiftInfo(323, 29, 60000));

    // Looked up once for the nine rows that use it; each row then holds its own copy, so this
    // local may go out of scope.
    const std::string randomArtifact = L("shuijishenqishux");
    // The arguments are item, amount, price in points: row 5 gives 30 of item 30 for 10 points.
    // Rows 10 to 18 show the shared text, yet each has a fixed itemId, and their price climbs by
    // 10 from 20 to 100. Rows 19 to 28 come in pairs of one price, from items 101 and 102 at 20 up
    // to 141 and 142 at 60.
    exchangeInfos = {
        {1, ExchangeInfo(34, 1, 10, "n")},
        {2, ExchangeInfo(28, 1, 10, "n")},
        {3, ExchangeInfo(27, 1, 10, "n")},
        {4, ExchangeInfo(38, 1, 10, "n")},
        {5, ExchangeInfo(30, 30, 10, "n")},
        {6, ExchangeInfo(33, 5, 10, "n")},
        {7, ExchangeInfo(32, 5, 10, "n")},
        {8, ExchangeInfo(52, 10, 10, "n")},
        {9, ExchangeInfo(53, 10, 10, "n")},
        {10, ExchangeInfo(463, 1, 20, randomArtifact)},
        {11, ExchangeInfo(426, 1, 30, randomArtifact)},
        {12, ExchangeInfo(467, 1, 40, randomArtifact)},
        {13, ExchangeInfo(434, 1, 50, randomArtifact)},
        {14, ExchangeInfo(405, 1, 60, randomArtifact)},
        {15, ExchangeInfo(444, 1, 70, randomArtifact)},
        {16, ExchangeInfo(413, 1, 80, randomArtifact)},
        {17, ExchangeInfo(458, 1, 90, randomArtifact)},
        {18, ExchangeInfo(421, 1, 100, randomArtifact)},
        {19, ExchangeInfo(101, 1, 20, "n")},
        {20, ExchangeInfo(102, 1, 20, "n")},
        {21, ExchangeInfo(111, 1, 30, "n")},
        {22, ExchangeInfo(112, 1, 30, "n")},
        {23, ExchangeInfo(121, 1, 40, "n")},
        {24, ExchangeInfo(122, 1, 40, "n")},
        {25, ExchangeInfo(131, 1, 50, "n")},
        {26, ExchangeInfo(132, 1, 50, "n")},
        {27, ExchangeInfo(141, 1, 60, "n")},
        {28, ExchangeInfo(142, 1, 60, "n")},
    };
}
