#pragma once
// The opponent of a player-against-player bout, as a snapshot carries it, checked against the
// game's data. The game checks the snapshot the server sends; the server checks the one a
// client reports before it stores it. Needs only the data tables and the JSON reader.
#include <array>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/data/infos.h"
#include "game/data/ordered_map.h"

// The 22 computed totals a snapshot carries, in the request's order.
inline constexpr std::array<const char*, 22> kPkTotals{
    "mLife",           "mAtk",           "mDef",           "mCrt",
    "mCrtDamage",      "mRegeneration",  "mBasicLifeRate", "mBasicAtkRate",
    "mBasicDefRate",   "mCrtRate",       "mCrtDamageRate", "mRegenerationRate",
    "mDamageReduceRate", "mDamageIncreaseRate", "mMoneyDropRate", "mItemDropRate",
    "mExpRate",        "mSkillRate",     "mHideRate",      "mFightSpeedRate",
    "mReliveCount",    "mFightCount"};

struct BoutOpponent {
    int level = 0;
    std::string hero, name;
    std::array<std::string, 3> skills;
    std::array<int, kPkTotals.size()> totals{};
};

// The data a snapshot is checked against: the hero and skill tables as loaded, the level limit
// and the level from which a red hero has its second and third skill (Common's values).
struct BoutData {
    const std::map<std::string, HeroInfo>& heroes;
    const OrderedMap<std::string, SkillInfo>& skills;
    int levelLimit;
    int redHeroAwakeLevel;
};

// The opponent in `snapshot` ("mLevel", "mHero", "mName", "mSkill0" ... "mSkill2" and the 22
// totals), or nothing when no player of this game could have it: a field missing or of the
// wrong kind, a level outside 1 to the level limit, a hero the data does not know, skills other
// than the ones that hero has at that level, a negative total or no life. `why` (when given)
// gets the first fault.
std::optional<BoutOpponent> ReadBoutOpponent(const nlohmann::json& snapshot, const BoutData& data,
                                             std::string* why = nullptr);
std::optional<BoutOpponent> ReadBoutOpponent(const nlohmann::ordered_json& snapshot, const BoutData& data,
                                             std::string* why = nullptr);
