#pragma once
// The game's tunable limits. One instance, G::COMMON; its values never change during a run.

class Common {
public:
    int MountLimit = 50;
    int EnhanceActive = 10;  // enhance level from which an item's base value counts
    int EnhanceLimit = 15;
    int PacketWarn = 250;   // bag fill above which adding an item warns
    int PacketLimit = 300;  // bag capacity in equipment records (props not counted)
    int RoleEnhanceMoney = 100000;
    int TowerLimit = 60;
    int LogLimit = 30;  // fight-log lines kept
    int LevelLimit = 150;
    int ChestMissionLimit = 10;
    int BookLimit = 25;
    int VideoRewardCount = 1;
    int InterstitialRewardCount = 1;
    int levelUpMissionCount = 20;
    int redHeroAwakeLevel = 90;  // from this level a red hero has its second and third skill
    int pkVersion = 1;
    float BaseDropRate = 0.3f;
    float WeaponRate = 0.3f;
    float SaveTablesRate = 0.1f;

    Common() = default;
};
