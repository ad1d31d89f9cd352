/*
 * Gives a fighter its starting values and makes its numbers reachable by name. Totals are reset by
 * Character::SetDefault and then built up elsewhere; FightInit copies the finished life total into
 * the encounter state F, so it has to run after that build-up. The two Fields() tables tie a text
 * name to a member, and the GetInt and SetInt calls of the header go through them. The saved
 * profile S is left alone by the resets, which lets totals and fights start over without touching
 * progress.
 */
#include "game/model/character.h"

// Runs at the start of each encounter through FightInit, so a burn or an attack change from the
// last fight does not carry over. A new status value needs a line here as well as its initialiser
// in the header, which counts only for a freshly constructed object.
void CharacterFight::SetDefault() {
    mLifeFight = 0;
    mFrozen = 0;
    mIceHurt = 0;
    mBurn = 0;
    mBurnCount = 0;
    mDizzy = 0;
    mBlock = 0;
    mAtkUp = 0;
    mAtkUpCount = 0;
    mDefUp = 0;
    mDefUpCount = 0;
    mAtkDown = 0;
    mAtkDownCount = 0;
    mDefDown = 0;
    mDefDownCount = 0;
}

// Assigns and never adds, so a rebuild that starts here gets the same base however often it runs.
// A new total needs a line here, or it would keep growing with each rebuild that adds to it.
void Character::SetDefault() {
    // The plain stats start from nothing. Calling FightInit straight after this reset would
    // therefore begin the encounter with 0 life.
    mLife = 0;
    mAtk = 0;
    mDef = 0;
    mCrt = 0;
    mCrtDamage = 0;
    mRegeneration = 0;
    // Several rates start above 0, unlike their initialisers in the header. A Character that has
    // not been through this method has 0 here instead of 100, and likewise 0 instead of 5 for
    // mFightCount.
    mBasicLifeRate = 100;
    mBasicAtkRate = 100;
    mBasicDefRate = 100;
    mCrtRate = 10;
    mCrtDamageRate = 120;
    mRegenerationRate = 0;
    mDamageReduceRate = 0;
    mDamageIncreaseRate = 0;
    mItemDropRate = 100;
    mMoneyDropRate = 100;
    mExpRate = 100;
    mSkillRate = 10;
    mHideRate = 3;
    mFightSpeedRate = 100;
    mReliveCount = 0;
    mFightCount = 5;
    mHideQingLongRate = 0;
    mHideBaiHuRate = 0;
    mHideZhuQueRate = 0;
    mHideXuanWuRate = 0;
    mHideQiLinRate = 0;
    mRoleEnhanceRate = 50;
    // "n" rather than an empty string marks a free slot, so code that looks for free slots has to
    // compare with "n". The skills are strings outside the Fields() table and cannot be reached by
    // GetInt or SetInt.
    mSkills = {"n", "n", "n"};
}

// Reads mLife but leaves it as it is, so damage counted on F.mLifeFight does not lower the total
// and the next encounter can start full again.
void Character::FightInit() {
    F.SetDefault();
    // Must follow the reset, which sets mLifeFight to 0. With a total of 1200 the value goes to 0
    // and then to 1200; in the other order the fighter would enter with 0.
    F.mLifeFight = mLife;
}

// The position in this list is the position in the save, so the order is part of the save format
// and does not follow from the class declaration. New fields belong at the end, where the two that
// came with format 2 stand. A member without an entry here is not saved and not found by name.
const FieldTable<CharacterSave>& CharacterSave::Fields() {
    using C = CharacterSave;
    // Built on the first call and then shared, so the returned reference stays valid and later
    // lookups cost no rebuild. The quoted name is the key that callers pass; renaming the member
    // alone changes nothing for them, while changing the text breaks their lookups. mUID, mName
    // and mHero are strings and take StringField, the rest IntField.
    static const FieldTable<CharacterSave> table(
        "CharacterSave", {
                             IntField("mId", &C::mId),
                             StringField("mUID", &C::mUID),
                             StringField("mName", &C::mName),
                             IntField("mTitle", &C::mTitle),
                             IntField("mLevel", &C::mLevel),
                             IntField("mExp", &C::mExp),
                             IntField("mMaxExp", &C::mMaxExp),
                             IntField("mChestMissionCount", &C::mChestMissionCount),
                             IntField("mMoney", &C::mMoney),
                             IntField("mGold", &C::mGold),
                             IntField("mGoldPay", &C::mGoldPay),
                             IntField("mGoldExchange", &C::mGoldExchange),
                             IntField("mGoldAh", &C::mGoldAh),
                             IntField("mGoldAd", &C::mGoldAd),
                             IntField("mMissionPoint", &C::mMissionPoint),
                             IntField("mAhPoint", &C::mAhPoint),
                             IntField("mHighTower", &C::mHighTower),
                             IntField("mCurrentTower", &C::mCurrentTower),
                             IntField("mIsFailTower", &C::mIsFailTower),
                             StringField("mHero", &C::mHero),
                             IntField("mBook", &C::mBook),
                             IntField("mHelmet", &C::mHelmet),
                             IntField("mArmor", &C::mArmor),
                             IntField("mWeapon", &C::mWeapon),
                             IntField("mSeal", &C::mSeal),
                             IntField("mMount", &C::mMount),
                             IntField("mTreasure", &C::mTreasure),
                             IntField("mAdventurePassId", &C::mAdventurePassId),
                             IntField("mAdventurePassEnemyId", &C::mAdventurePassEnemyId),
                             IntField("mLife", &C::mLife),
                             IntField("mAtk", &C::mAtk),
                             IntField("mDef", &C::mDef),
                             IntField("mCrt", &C::mCrt),
                             IntField("mCrtDamage", &C::mCrtDamage),
                             IntField("mIsNicknameDone", &C::mIsNicknameDone),
                             IntField("mEnhanceLimit", &C::mEnhanceLimit),
                             IntField("mEnhanceActive", &C::mEnhanceActive),
                             IntField("mEnhanceCount", &C::mEnhanceCount),
                             IntField("mEnchantSSS", &C::mEnchantSSS),
                             IntField("mEnchantCount", &C::mEnchantCount),
                             IntField("mQualityCount", &C::mQualityCount),
                             IntField("mChest", &C::mChest),
                             IntField("mKillEnemy", &C::mKillEnemy),
                             IntField("mKillBoss", &C::mKillBoss),
                             IntField("mKillHide", &C::mKillHide),
                             IntField("mDungeon", &C::mDungeon),
                             IntField("mTowerCount", &C::mTowerCount),
                             IntField("mTowerRelive", &C::mTowerRelive),
                             IntField("mAdventureRelive", &C::mAdventureRelive),
                             IntField("mRoleEnhance", &C::mRoleEnhance),
                             IntField("mMission", &C::mMission),
                             IntField("mManual", &C::mManual),
                             IntField("mKillDragon", &C::mKillDragon),
                             IntField("mMountCount", &C::mMountCount),
                             IntField("mDragonCount", &C::mDragonCount),
                             IntField("mTreasureDrop", &C::mTreasureDrop),
                             IntField("mVipLevel", &C::mVipLevel),
                             IntField("mRedWeaponDrop", &C::mRedWeaponDrop),
                             IntField("mArtifactReset", &C::mArtifactReset),
                             IntField("mHeroCount", &C::mHeroCount),
                             IntField("mTowerReset", &C::mTowerReset),
                             IntField("mHeroReborn", &C::mHeroReborn),
                             IntField("mSmithyCount", &C::mSmithyCount),
                             IntField("mBookEnhance", &C::mBookEnhance),
                             IntField("mRedHeroCount", &C::mRedHeroCount),
                             IntField("mShopCount", &C::mShopCount),
                             IntField("mCrtCount", &C::mCrtCount),
                             IntField("mLostCount", &C::mLostCount),
                             IntField("mSkillCount", &C::mSkillCount),
                             IntField("mFrozenCount", &C::mFrozenCount),
                             IntField("mBurnCount", &C::mBurnCount),
                             IntField("mBlockCount", &C::mBlockCount),
                             IntField("mDizzyCount", &C::mDizzyCount),
                             IntField("mBloodCount", &C::mBloodCount),
                             IntField("mAtkUpCount", &C::mAtkUpCount),
                             IntField("mDefUpCount", &C::mDefUpCount),
                             IntField("mRebornCount", &C::mRebornCount),
                             IntField("mRebornUpCount", &C::mRebornUpCount),
                         });
    return table;
}

// Covers the totals only, not S, F or mSkills. Some names exist in both tables: GetInt("mLife") on
// a Character gives the computed total, while S.GetInt("mLife") gives the saved amount bought by
// role enhance. The same goes for mAtk, mDef, mCrt and mCrtDamage, so the object asked decides
// which number comes back.
const FieldTable<Character>& Character::Fields() {
    using C = Character;
    // Holds member pointers and no values, so one table serves the player and the enemy alike.
    static const FieldTable<Character> table(
        "Character", {
                         IntField("mLife", &C::mLife),
                         IntField("mAtk", &C::mAtk),
                         IntField("mDef", &C::mDef),
                         IntField("mCrt", &C::mCrt),
                         IntField("mCrtDamage", &C::mCrtDamage),
                         IntField("mRegeneration", &C::mRegeneration),
                         IntField("mBasicLifeRate", &C::mBasicLifeRate),
                         IntField("mBasicAtkRate", &C::mBasicAtkRate),
                         IntField("mBasicDefRate", &C::mBasicDefRate),
                         IntField("mCrtRate", &C::mCrtRate),
                         IntField("mCrtDamageRate", &C::mCrtDamageRate),
                         IntField("mRegenerationRate", &C::mRegenerationRate),
                         IntField("mDamageReduceRate", &C::mDamageReduceRate),
                         IntField("mDamageIncreaseRate", &C::mDamageIncreaseRate),
                         IntField("mItemDropRate", &C::mItemDropRate),
                         IntField("mMoneyDropRate", &C::mMoneyDropRate),
                         IntField("mExpRate", &C::mExpRate),
                         IntField("mSkillRate", &C::mSkillRate),
                         IntField("mHideRate", &C::mHideRate),
                         IntField("mFightSpeedRate", &C::mFightSpeedRate),
                         IntField("mReliveCount", &C::mReliveCount),
                         IntField("mFightCount", &C::mFightCount),
                         IntField("mHideQingLongRate", &C::mHideQingLongRate),
                         IntField("mHideBaiHuRate", &C::mHideBaiHuRate),
                         IntField("mHideZhuQueRate", &C::mHideZhuQueRate),
                         IntField("mHideXuanWuRate", &C::mHideXuanWuRate),
                         IntField("mHideQiLinRate", &C::mHideQiLinRate),
                         IntField("mRoleEnhanceRate", &C::mRoleEnhanceRate),
                     });
    return table;
}
