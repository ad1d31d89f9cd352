#pragma once
// A fighter: totals rebuilt by the property computation, the saved profile S and the state
// of one encounter F. The player is G::P, the current enemy G::E.
#include <array>
#include <string>
#include <string_view>

#include "game/data/records.h"

// The saved part. The serialiser writes every field in this order (see Fields()).
class CharacterSave {
public:
    int mId = 1;
    std::string mUID;                // identity towards the game server, set on the first run
    std::string mName = "Nickname";  // nickname; for the enemy its display name
    int mTitle = 0;                  // worn title (0 none)
    int mLevel = 1;
    int mExp = 0;
    int mMaxExp = 10;            // experience needed for the next level
    int mChestMissionCount = 0;  // chest missions done at the current level gate
    int mMoney = 0;              // coins
    int mGold = 0;               // diamonds
    int mGoldPay = 0;            // diamonds received from purchases, in total
    int mGoldExchange = 0;       // from exchanges, in total
    int mGoldAh = 0;             // free diamonds, in total
    int mGoldAd = 0;             // from reward videos, in total
    int mMissionPoint = 0;
    int mAhPoint = 0;
    int mHighTower = 0;
    int mCurrentTower = 0;
    int mIsFailTower = 0;
    std::string mHero = "LiuBei";  // the fighter's hero key
    int mBook = 1;                 // worn book (0 none)
    int mHelmet = 0;               // record ids of the worn items (0 none)
    int mArmor = 0;
    int mWeapon = 0;
    int mSeal = 0;
    int mMount = 0;
    int mTreasure = 0;
    int mAdventurePassId = 0;       // adventure stages passed
    int mAdventurePassEnemyId = 1;  // next enemy slot of the next stage
    int mLife = 0;                  // stats bought by role enhance
    int mAtk = 0;
    int mDef = 0;
    int mCrt = 0;
    int mCrtDamage = 0;
    int mIsNicknameDone = 0;
    int mEnhanceLimit = 0;  // achievement counters from here on
    int mEnhanceActive = 0;
    int mEnhanceCount = 0;
    int mEnchantSSS = 0;
    int mEnchantCount = 0;
    int mQualityCount = 0;
    int mChest = 0;
    int mKillEnemy = 0;
    int mKillBoss = 0;
    int mKillHide = 0;
    int mDungeon = 0;
    int mTowerCount = 0;
    int mTowerRelive = 0;  // kept in the save, read by nothing
    int mAdventureRelive = 0;
    int mRoleEnhance = 0;
    int mMission = 0;
    int mManual = 0;
    int mKillDragon = 0;
    int mMountCount = 0;
    int mDragonCount = 0;
    int mTreasureDrop = 0;
    int mVipLevel = 0;  // 0 to 23; also a counter
    int mRedWeaponDrop = 0;
    int mArtifactReset = 0;
    int mHeroCount = 1;  // heroes unlocked; also a counter
    int mTowerReset = 0;
    int mHeroReborn = 0;
    int mSmithyCount = 0;
    int mBookEnhance = 0;
    int mRedHeroCount = 0;
    int mShopCount = 0;
    int mCrtCount = 0;
    int mLostCount = 0;
    int mSkillCount = 0;
    int mFrozenCount = 0;
    int mBurnCount = 0;
    int mBlockCount = 0;
    int mDizzyCount = 0;
    int mBloodCount = 0;
    int mAtkUpCount = 0;
    int mDefUpCount = 0;
    int mRebornCount = 0;  // the last two came with save format 2
    int mRebornUpCount = 0;

    // The 78 fields in save order.
    static const FieldTable<CharacterSave>& Fields();
    int GetInt(std::string_view name) const { return Fields().GetInt(*this, name); }
    bool SetInt(std::string_view name, int v) { return Fields().SetInt(*this, name, v); }
    std::string GetString(std::string_view name) const { return Fields().GetString(*this, name); }
    bool SetString(std::string_view name, std::string v) {
        return Fields().SetString(*this, name, std::move(v));
    }
};

// State of one encounter; never saved.
class CharacterFight {
public:
    int mLifeFight = 0;
    std::string mColor;  // the enemy's grade colour; kept by SetDefault
    int mMountId = 0;    // the hunted mount's item id; kept by SetDefault
    int mFrozen = 0;
    int mIceHurt = 0;
    int mBurn = 0;
    int mBurnCount = 0;
    int mDizzy = 0;
    int mBlock = 0;
    int mAtkUp = 0;
    int mAtkUpCount = 0;
    int mDefUp = 0;
    int mDefUpCount = 0;
    int mAtkDown = 0;
    int mAtkDownCount = 0;
    int mDefDown = 0;
    int mDefDownCount = 0;

    // Life and the 14 status values to 0; colour and mount stay.
    void SetDefault();
};

class Character {
public:
    CharacterSave S;
    CharacterFight F;
    // The 28 totals; 0 until the first SetDefault.
    int mLife = 0;
    int mAtk = 0;
    int mDef = 0;
    int mCrt = 0;
    int mCrtDamage = 0;
    int mRegeneration = 0;
    int mBasicLifeRate = 0;
    int mBasicAtkRate = 0;
    int mBasicDefRate = 0;
    int mCrtRate = 0;
    int mCrtDamageRate = 0;
    int mRegenerationRate = 0;
    int mDamageReduceRate = 0;
    int mDamageIncreaseRate = 0;
    int mItemDropRate = 0;
    int mMoneyDropRate = 0;
    int mExpRate = 0;
    int mSkillRate = 0;
    int mHideRate = 0;
    int mFightSpeedRate = 0;
    int mReliveCount = 0;
    int mFightCount = 0;
    int mHideQingLongRate = 0;
    int mHideBaiHuRate = 0;
    int mHideZhuQueRate = 0;
    int mHideXuanWuRate = 0;
    int mHideQiLinRate = 0;
    int mRoleEnhanceRate = 0;
    // Skill keys of G::SkillInfos; "n" = empty slot. Empty until the first SetDefault.
    std::array<std::string, 3> mSkills{};

    Character() = default;

    // Totals to their starting values and every skill slot to "n"; S and F untouched.
    void SetDefault();
    // Starts an encounter: the fight state afresh, at full life.
    void FightInit();

    // The 28 totals by name.
    static const FieldTable<Character>& Fields();
    int GetInt(std::string_view name) const { return Fields().GetInt(*this, name); }
    bool SetInt(std::string_view name, int v) { return Fields().SetInt(*this, name, v); }
};
