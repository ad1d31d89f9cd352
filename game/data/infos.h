#pragma once
// Rows of the nine data tables: read once by the loader, only read afterwards.
// Fixed-length arrays hold the per-slot columns; a code cell with no value holds "n".
#include <array>
#include <string>

struct ItemInfo {
    int id = 0;
    std::string name;
    std::string detail;  // "n": no description
    std::string image;
    std::string type;
    std::string wType;
    int level = 0;
    int money = 0;
    std::string color;
    std::string hero;
    std::string suit;
    std::array<std::string, 5> property{};
    std::array<int, 5> value{};
};

struct AdventureInfo {
    int id = 0;
    std::string name;
    std::array<int, 6> enemyLevel{};
    std::array<std::string, 6> enemy{};
};

struct HeroInfo {
    int id = 0;         // key of G::Heros
    std::string index;  // hero key, "LiuBei" ...
    std::string image;
    std::string name;
    std::string color;
    std::string wType;
    std::array<std::string, 3> skill{};
    std::array<int, 4> item{};
};

struct DungeonInfo {
    int id = 0;
    std::string name;
    int level = 0;
    std::array<int, 5> enemyLevel{};
    std::array<std::string, 5> enemy{};
    std::array<int, 4> itemId{};
};

struct TowerInfo {
    int id = 0;  // the floor
    std::array<int, 5> enemyLevel{};
    std::array<std::string, 5> enemy{};
    std::array<int, 3> itemId{};
    std::array<int, 3> itemCount{};
};

struct ExpeditionInfo {
    int id = 0;
    int level = 0;
    std::string name;
    std::array<int, 26> enemyLevel{};
    std::array<std::string, 26> enemy{};
    std::array<int, 6> itemId{};
    int card = 0;  // entry ticket item id
};

struct SmithyInfo {
    int id = 0;
    int money = 0;
    std::array<int, 5> decompose{};  // material item ids
    std::array<int, 5> count{};
};

struct ShopInfo {
    int id = 0;
    int itemId = 0;
    int count = 0;
    int price = 0;
};

struct SkillInfo {
    int id = 0;
    std::string index;  // the skill key of HeroInfo::skill and Character::mSkills
    int pIndex = 0;     // number of the skill's effect template
    std::string name;
    std::string detail;
    int damage = 0;
    int damageCount = 0;
    int frozen = 0;
    int iceHurt = 0;
    int burn = 0;
    int burnCount = 0;
    int dizzy = 0;
    int block = 0;
    int blood = 0;
    std::string buff;
    int buffValue = 0;
    int buffCount = 0;
};
