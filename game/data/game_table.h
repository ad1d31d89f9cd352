#pragma once
// The game's built-in tables: properties, qualities, grades, VIP levels, rewards,
// achievements, titles, gifts, unlock levels, red-dot markers, books and role enhance.
//
// Built once per scene start, after the language is chosen (names are stored as the texts of
// the chosen language), and never changed afterwards. Look rows up with `.at(key)`: a key that
// no table knows is a data fault, so the records have no default constructor and `[]` does
// not compile.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A rich-text colour run: the opening tag, the text, the closing tag. An empty text still
// keeps both tags.
inline std::string ColorText(std::string_view openTag, std::string_view text) {
    std::string s;
    s.reserve(openTag.size() + text.size() + 8);
    s.append(openTag).append(text).append("</color>");
    return s;
}

using PropertyTable = std::map<std::string, int>;

class SecondProperty {
public:
    SecondProperty(std::string name, std::string field, bool isRate, float gain)
        : name(std::move(name)), field(std::move(field)), isRate(isRate), gain(gain) {}
    std::string name;
    std::string field;  // Character total it feeds
    bool isRate;        // shown with "%"
    float gain;         // per-level factor of an item's property value
};

class MainProperty {
public:
    MainProperty(std::string typeName, std::string name, std::string field, std::string equipField,
                 float gain)
        : typeName(std::move(typeName)),
          name(std::move(name)),
          field(std::move(field)),
          equipField(std::move(equipField)),
          gain(gain) {}
    std::string typeName;    // slot name
    std::string name;        // name of the slot's main total
    std::string field;       // Character total of the main value
    std::string equipField;  // CharacterSave field with the worn item's record id
    float gain;
};

class QualityInfo {
public:
    QualityInfo(int index, std::string name, float prob, float gain)
        : index(index), name(std::move(name)), prob(prob), gain(gain) {}
    int index;
    std::string name;  // coloured quality name
    float prob;        // weight of the random quality
    float gain;
};

class ColorInfo {
public:
    ColorInfo(int index, std::string name, std::string colorStr, float gain, int heroPoint,
              PropertyTable heroPInfos, float rate)
        : name(std::move(name)),
          colorStr(std::move(colorStr)),
          index(index),
          gain(gain),
          heroPoint(heroPoint),
          heroPInfos(std::move(heroPInfos)),
          rate(rate) {}
    std::string name;
    std::string colorStr;  // opening colour tag of the grade
    int index;             // 1 (white) to 6 (red)
    float gain;
    int heroPoint;             // loyalty cap of a hero of this grade
    PropertyTable heroPInfos;  // hero property table of this grade
    float rate;                // factor of drop and capture chances
};

class WTypeInfo {
public:
    WTypeInfo(std::string name, float lifeGain, float atkGain, float defGain)
        : name(std::move(name)), lifeGain(lifeGain), atkGain(atkGain), defGain(defGain) {}
    std::string name;
    float lifeGain;
    float atkGain;
    float defGain;
};

class EnchantLevel {
public:
    EnchantLevel(std::string colorStr, float gain) : colorStr(std::move(colorStr)), gain(gain) {}
    std::string colorStr;  // the grade letter as rich text
    float gain;
};

class VipInfo {
public:
    VipInfo(int gold, int expRate, int itemDropRate, int fightCount, int reliveCount, int bookId,
            int exchangeCount, int fightSpeed)
        : gold(gold),
          expRate(expRate),
          fightSpeed(fightSpeed),
          itemDropRate(itemDropRate),
          fightCount(fightCount),
          reliveCount(reliveCount),
          bookId(bookId),
          exchangeCount(exchangeCount) {}
    int gold;  // VIP experience from which the level holds
    int expRate;
    int fightSpeed;
    int itemDropRate;
    int fightCount;
    int reliveCount;
    int bookId;
    int exchangeCount;  // most diamonds from exchanges at this level
};

class RechargeInfo {
public:
    RechargeInfo(int id, int price, int goldPay, int goldAh)
        : id(id), price(price), goldPay(goldPay), goldAh(goldAh) {}
    int id;
    int price;
    int goldPay;
    int goldAh;
};

class GiftInfo {
public:
    GiftInfo(int goldPay, int goldAh, int bloodStone, int artifactPiece, int artifactId,
             bool ifOnlyPay)
        : goldPay(goldPay),
          goldAh(goldAh),
          bloodStone(bloodStone),
          artifactPiece(artifactPiece),
          artifactId(artifactId),
          ifOnlyPay(ifOnlyPay) {}
    int goldPay;
    int goldAh;
    int bloodStone;
    int artifactPiece;
    int artifactId;
    bool ifOnlyPay;
};

class ChestInfo {
public:
    ChestInfo(int itemId, int vipLevel) : itemId(itemId), vipLevel(vipLevel) {}
    int itemId;
    int vipLevel;
};

class AhTypeInfo {
public:
    AhTypeInfo(std::string name, std::string field, std::string nameAfter)
        : name(std::move(name)), field(std::move(field)), nameAfter(std::move(nameAfter)) {}
    std::string name;       // text before the count
    std::string field;      // CharacterSave counter
    std::string nameAfter;  // text after the count
};

class AhInfo {
public:
    AhInfo(int type, int count, int gold) : type(type), gold(gold), count(count) {}
    int type;  // AH_TYPE
    int gold;
    int count;
};

class TitleInfo {
public:
    TitleInfo(std::string name, std::string color, int condition1, int condition2, int condition3,
              std::string property1, int value1, std::string property2, int value2,
              std::string extDetail)
        : name(std::move(name)),
          color(std::move(color)),
          condition{condition1, condition2, condition3},
          property{std::move(property1), std::move(property2)},
          value{value1, value2},
          extDetail(std::move(extDetail)) {}
    std::string name;
    std::string color;  // grade colour code
    // -1: needs condition[1] achievement points; -2: always available; otherwise the
    // achievement keys (> 0) whose rewards must all be claimed.
    std::array<int, 3> condition;
    std::array<std::string, 2> property;
    std::array<int, 2> value;
    std::string extDetail;
};

class AhGiftInfo {
public:
    AhGiftInfo(int point, int itemId, int count) : itemId(itemId), point(point), count(count) {}
    int itemId;
    int point;
    int count;
};

class HeroGiftInfo {
public:
    HeroGiftInfo(int heroCount, int itemId, int count)
        : itemId(itemId), heroCount(heroCount), count(count) {}
    int itemId;
    int heroCount;
    int count;
};

class LevelGiftInfo {
public:
    LevelGiftInfo(int level, int itemId, int count) : itemId(itemId), level(level), count(count) {}
    int itemId;
    int level;
    int count;
};

class ManualGiftInfo {
public:
    ManualGiftInfo(int point, int itemId, int count) : itemId(itemId), point(point), count(count) {}
    int itemId;
    int point;
    int count;
};

class ExchangeInfo {
public:
    ExchangeInfo(int itemId, int count, int point, std::string name)
        : itemId(itemId), count(count), point(point), name(std::move(name)) {}
    int itemId;
    int count;
    int point;
    std::string name;  // "n" (the item's own name) or a hint text
};

class LimitInfo {
public:
    // The toast reads "<name> Lv<level> <text of kaifang>".
    LimitInfo(int level, const std::string& name, std::string path);
    int level;         // player level from which the feature is open
    std::string path;  // scene object shown grey while locked
    std::string toast;
};

class NewTypeInfo {
public:
    NewTypeInfo(std::string path1, std::string path2, std::string content)
        : path1(std::move(path1)), path2(std::move(path2)), content(std::move(content)) {}
    std::string path1;
    std::string path2;
    std::string content;  // scroll view whose rows decide the marker, or "n"
};

class BookInfo {
public:
    BookInfo(std::string name, std::string color, std::string image, int initValue, int vipLevel,
             int gold, std::string p1, int v1, std::string p2, int v2, std::string p3, int v3,
             std::string p4, int v4, std::string p5, int v5, std::string p6, int v6,
             std::string p7, int v7, std::string p8, int v8, std::string p9, int v9,
             std::string p10, int v10)
        : name(std::move(name)),
          color(std::move(color)),
          image(std::move(image)),
          initValue(initValue),
          vipLevel(vipLevel),
          gold(gold),
          property{std::move(p1), std::move(p2), std::move(p3), std::move(p4), std::move(p5),
                   std::move(p6), std::move(p7), std::move(p8), std::move(p9), std::move(p10)},
          value{v1, v2, v3, v4, v5, v6, v7, v8, v9, v10} {}
    std::string name;
    std::string color;
    std::string image;  // sprite name under "Sprites/Items/"
    int initValue;      // base of the main value
    int vipLevel;       // VIP level needed to buy
    int gold;           // price in diamonds
    std::array<std::string, 10> property;
    std::array<int, 10> value;
};

class RoleEnhanceInfo {
public:
    RoleEnhanceInfo(std::string name, std::string field, int limit, int min, int max)
        : name(std::move(name)), field(std::move(field)), limit(limit), min(min), max(max) {}
    std::string name;
    std::string field;  // CharacterSave role-enhance field
    int limit;          // cap per break-through step
    int min;
    int max;  // one enhance gains min..max, both included
};

class GameTable {
public:
    // Builds every table in a fixed order with the texts of G::L's current language.
    GameTable();

    std::map<std::string, SecondProperty> secondPInfos;
    std::map<std::string, MainProperty> mainPInfos;
    PropertyTable starPInfos;
    PropertyTable wHeroPInfos;
    PropertyTable gHeroPInfos;
    PropertyTable bHeroPInfos;
    PropertyTable pHeroPInfos;
    PropertyTable oHeroPInfos;
    PropertyTable rHeroPInfos;
    std::map<int, EnchantLevel> enchantLInfos;
    std::map<std::string, ColorInfo> colorInfos;
    std::map<std::string, WTypeInfo> wTypeInfos;
    std::map<std::string, QualityInfo> qualityInfos;
    std::map<int, VipInfo> vipInfos;
    std::map<int, RechargeInfo> rechargeInfos;
    std::map<int, GiftInfo> giftInfos;
    std::map<int, AhInfo> ahInfos;
    std::map<int, AhTypeInfo> ahTypeInfos;
    std::map<int, std::vector<int>> ahIdsOfType;  // ahInfos' keys by type, in key order
    std::map<int, ExchangeInfo> exchangeInfos;
    std::map<int, TitleInfo> titleInfos;
    std::map<int, AhGiftInfo> ahGiftInfos;
    std::map<int, HeroGiftInfo> heroGiftInfos;
    std::map<int, LevelGiftInfo> levelGiftInfos;
    std::map<int, ManualGiftInfo> manualGiftInfos;
    std::map<int, BookInfo> bookInfos;
    std::map<int, RoleEnhanceInfo> roleEnhanceInfos;
    std::map<int, NewTypeInfo> newTypeInfos;
    std::map<int, ChestInfo> chestInfos;
    std::map<int, LimitInfo> limitInfos;

private:
    // One builder per group, in the order the constructor runs them.
    void BuildPropertyTables();
    void BuildRewardTables();
    void BuildUnlockTables();
};
