/*
 * Groups named compile-time constants into structs that hold nothing but static members, so they
 * are used through the struct name and need no instance. The fight, reward and tower code compares
 * them with the running state to choose branches, and passes them on as mission, achievement,
 * panel and request kinds. Nearly all are plain int, so the compiler does not notice a value from
 * the wrong group. The same word can have different numbers: Tower is 4 as a fight type and 6 as
 * an unlock key.
 */
#pragma once
// The game's fixed codes. Tables, saved records and server messages carry these values, so
// they never change.

struct FIGHT_TYPE {
    static constexpr int Other = 0;
    // The fight type in which the difficulty changes rewards and in which stage progress moves.
    static constexpr int Adventure = 1;
    static constexpr int NormalDungeon = 2;
    // Multiplies the coins of each kill by a random factor; the normal dungeon does not.
    static constexpr int HardDungeon = 3;
    static constexpr int Tower = 4;
    // Here an enemy's levelOrItemId holds the mount's item id instead of a level.
    static constexpr int Mount = 5;
    static constexpr int Expedition = 6;
    // Shares the expedition table but pays from slots 4 and 5, and its kills drop no red items.
    static constexpr int ExpeditionBoss = 7;
    static constexpr int Pk = 8;
};

// Counts down: the hardest difficulty is 0.
struct DIFFICULTY {
    // A greater value means an easier fight, so order comparisons read backwards, and a zeroed
    // variable means Hard.
    static constexpr int Hard = 0;
    static constexpr int Normal = 1;
    static constexpr int Easy = 2;
};

// Numbered apart from FIGHT_TYPE, where the dungeons are 2 and 3; the two must not be mixed.
struct DUNGEON_TYPE {
    static constexpr int Normal = 0;
    static constexpr int Hard = 1;
};

// Adventure is 2 here but 1 in FIGHT_TYPE, so a fight type cannot stand in for a mission type,
// even though Mount is 5 in both.
struct MISSION_TYPE {
    static constexpr int Null = 0;
    static constexpr int Prop = 1;
    static constexpr int Adventure = 2;
    static constexpr int Dungeon = 3;
    static constexpr int Hide = 4;
    static constexpr int Mount = 5;
};

// Equal to the index of the quality codes "c", "g", "f", "b".
struct QUALITY {
    // The values serve as positions, so they must run from 0 without gaps and in the order of the
    // codes.
    static constexpr int Common = 0;
    static constexpr int Good = 1;
    static constexpr int Find = 2;
    static constexpr int Best = 3;
};

// Where an item widget stands.
struct PANEL_TYPE {
    // The tower ticket is created with this kind and then needs ShowCount to make its count
    // visible.
    static constexpr int Other = 0;
    static constexpr int Packet = 1;
    static constexpr int Role = 2;
    static constexpr int Shop = 3;
    // Used for the reward widgets that UpdateTowerPanel lists.
    static constexpr int Tower = 4;
    static constexpr int Smithy = 5;
};

// Whose totals the property computation rebuilds.
struct TARGET {
    // These are C strings: == between two pointers compares addresses, so compare the text, for
    // instance through std::string.
    static constexpr const char* Player = "Player";
    static constexpr const char* Enemy = "Enemy";
};

// Request codes of the game server.
struct Code {
    static constexpr int Notice = 1;
    static constexpr int Cdkey = 2;
    static constexpr int CheckReceipt = 3;
    static constexpr int CheckPay = 4;
    static constexpr int Signup = 5;
    static constexpr int Backup = 6;
    static constexpr int Restore = 7;
    static constexpr int PkRefresh = 8;
    static constexpr int PkBegin = 9;
    // Sent after a won and after a lost duel alike; the "fightResult" field tells them apart.
    static constexpr int PkEnd = 10;
};

// Roles of the run-time key routine.
struct Key {
    // The numbers name a role and contain no key themselves. They start at 1, so 0 stands for none
    // of them.
    static constexpr int Db = 1;
    static constexpr int AesKey = 2;
    static constexpr int AesIv = 3;
    static constexpr int Image = 4;
    static constexpr int Text = 5;
};

// Keys of the unlock-level table.
struct LIMIT {
    // A value is the row to look up, not the level itself: Tower = 6 does not mean that the tower
    // opens at level 6.
    static constexpr int Smithy = 1;
    static constexpr int Mount = 2;
    static constexpr int DungeonNormal = 3;
    static constexpr int Chest = 4;
    static constexpr int RoleEnhance = 5;
    static constexpr int Tower = 6;
    // The six hero keys run from 7 to 12 in the same order as in NEW_TYPE, where each is 8 higher.
    static constexpr int HeroW = 7;
    static constexpr int HeroG = 8;
    static constexpr int HeroB = 9;
    static constexpr int HeroP = 10;
    static constexpr int HeroO = 11;
    static constexpr int HeroR = 12;
    static constexpr int Shop = 13;
    static constexpr int Ah = 14;
    static constexpr int Manual = 15;
    static constexpr int DungeonHard = 16;
    static constexpr int Expedition = 17;
    static constexpr int Pk = 18;
};

// Keys of the red-dot marker table.
struct NEW_TYPE {
    // 0 is a real key here, so it cannot be used to mean "no marker".
    static constexpr int LevelGift = 0;
    static constexpr int HideShop = 1;
    static constexpr int RechargeGift = 2;
    static constexpr int Smithy = 3;
    // Ah1 to Ah8 are consecutive, so the marker of group n is 3 + n: group 5 has 8.
    static constexpr int Ah1 = 4;
    static constexpr int Ah2 = 5;
    static constexpr int Ah3 = 6;
    static constexpr int Ah4 = 7;
    static constexpr int Ah5 = 8;
    static constexpr int Ah6 = 9;
    static constexpr int Ah7 = 10;
    static constexpr int Ah8 = 11;
    static constexpr int AhTitle = 12;
    static constexpr int AhGift = 13;
    static constexpr int Mount = 14;
    static constexpr int HeroW = 15;
    static constexpr int HeroG = 16;
    static constexpr int HeroB = 17;
    static constexpr int HeroP = 18;
    static constexpr int HeroO = 19;
    static constexpr int HeroR = 20;
    static constexpr int HeroGift = 21;
    static constexpr int ManualWeapon = 22;
    static constexpr int ManualDefend = 23;
    static constexpr int ManualSeal = 24;
    static constexpr int ManualTreasure = 25;
    static constexpr int ManualMount = 26;
    static constexpr int ManualGift = 27;
    static constexpr int Mission = 28;
    static constexpr int DungeonNormal = 29;
    static constexpr int DungeonHard = 30;
    static constexpr int Chest = 31;
    static constexpr int Video1 = 32;
    static constexpr int Video2 = 33;
    static constexpr int Expedition = 34;
};

// Achievement counter kinds; each is named after the saved field that holds its counter.
struct AH_TYPE {
    // Where code sets a counter's field itself, as with mHighTower, it must do so before calling
    // CheckAh; AddOneAndCheckAh is used for counters that rise by one.
    static constexpr int mLevel = 0;
    static constexpr int mEnhanceLimit = 1;
    static constexpr int mEnhanceActive = 2;
    static constexpr int mEnhanceCount = 3;
    static constexpr int mEnchantSSS = 4;
    static constexpr int mEnchantCount = 5;
    static constexpr int mQualityCount = 6;
    static constexpr int mMoney = 7;
    static constexpr int mChest = 8;
    static constexpr int mKillEnemy = 9;
    // Counts only adventure kills that match slot 5 of their stage in both key and level.
    static constexpr int mKillBoss = 10;
    static constexpr int mKillHide = 11;
    static constexpr int mDungeon = 12;
    // Grows with each floor climbed, also after a reset, while mHighTower changes only on a new
    // record.
    static constexpr int mTowerCount = 13;
    static constexpr int mHighTower = 14;
    static constexpr int mAdventureRelive = 15;
    static constexpr int mRoleEnhance = 16;
    static constexpr int mMission = 17;
    static constexpr int mManual = 18;
    // Counts kills of the five mounts from 402 to 418; MountShiZi is not among them.
    static constexpr int mKillDragon = 19;
    static constexpr int mMountCount = 20;
    static constexpr int mDragonCount = 21;
    static constexpr int mTreasureDrop = 22;
    static constexpr int mVipLevel = 23;
    static constexpr int mRedWeaponDrop = 24;
    static constexpr int mArtifactReset = 25;
    static constexpr int mHeroCount = 26;
    static constexpr int mTowerReset = 27;
    static constexpr int mHeroReborn = 28;
    static constexpr int mSmithyCount = 29;
    static constexpr int mBookEnhance = 30;
    static constexpr int mRedHeroCount = 31;
    static constexpr int mShopCount = 32;
    static constexpr int mCrtCount = 33;
    static constexpr int mLostCount = 34;
    static constexpr int mSkillCount = 35;
    static constexpr int mFrozenCount = 36;
    static constexpr int mBurnCount = 37;
    static constexpr int mBlockCount = 38;
    static constexpr int mDizzyCount = 39;
    static constexpr int mBloodCount = 40;
    static constexpr int mAtkUpCount = 41;
    static constexpr int mDefUpCount = 42;
};

// Item ids the rules name; keys of the item table.
struct ITEMID {
    // The chest numbers do not follow the ids, with Chest1 at 35, so an id cannot be computed from
    // a chest's number.
    static constexpr int Chest3 = 22;
    static constexpr int Chest2 = 23;
    static constexpr int MoneyBag1 = 24;
    static constexpr int MoneyBag2 = 25;
    static constexpr int MoneyBag3 = 26;
    static constexpr int MoneyBag4 = 27;
    static constexpr int GoldBag = 28;
    // Rolled after each adventure kill, together with Food and the two dungeon tickets.
    static constexpr int EnhanceStone1 = 29;
    static constexpr int EnhanceStone2 = 30;
    static constexpr int MagicStone = 31;
    static constexpr int Tear = 32;
    static constexpr int ArtifactPiece = 33;
    static constexpr int VipExpPotion = 34;
    static constexpr int Chest1 = 35;
    static constexpr int NormalDungeonTick = 36;
    static constexpr int HardDungeonTick = 37;
    // One is spent for each tower reset.
    static constexpr int TowerTick = 38;
    static constexpr int Food = 39;
    static constexpr int PotionG = 40;
    static constexpr int PotionB = 41;
    static constexpr int PotionP = 42;
    static constexpr int PotionO = 43;
    static constexpr int PotionR = 44;
    static constexpr int EarthStone = 48;
    static constexpr int BirdStone = 51;
    static constexpr int BloodStone = 52;
    static constexpr int SoleStone = 53;
    static constexpr int ElementPowder = 56;
    static constexpr int MagicPowder = 57;
    static constexpr int DragonTooth = 65;
    static constexpr int DragonScale = 66;
    static constexpr int DragonWing = 67;
    static constexpr int ShenSouMiJi = 156;
    // Stands outside the spacing of the mounts below; its two extra drops, 400 and 401, are named
    // directly in FightWinOne.
    static constexpr int MountShiZi = 399;
    // From here the mounts are four ids apart because the three ids after each are its extra
    // drops: 418 is followed by 419 to 421. Another mount in that branch needs the same three ids
    // behind it.
    static constexpr int MountXuanWu = 402;
    static constexpr int MountZhuQue = 406;
    static constexpr int MountBaiHu = 410;
    static constexpr int MountQingLong = 414;
    static constexpr int MountQiLin = 418;
    static constexpr int ReserveEquip = 508;
};
