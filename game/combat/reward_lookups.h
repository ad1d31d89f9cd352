#pragma once
// The uniform draw and the small table lookups that the kill and series rewards share.
#include <string>

#include "engine/random.h"
#include "game/data/g.h"
#include "game/data/game_table.h"

namespace rewards {

inline float Draw() { return eng::Random::Instance().Value01(); }

// The drop and capture factor of a grade colour; an unknown colour never drops.
inline float ColorRate(const std::string& color) {
    auto it = G::T->colorInfos.find(color);
    return it == G::T->colorInfos.end() ? 0.0f : it->second.rate;
}

inline const ItemInfo* FindItem(int itemId) {
    auto it = G::ItemInfos.find(itemId);
    return it == G::ItemInfos.end() ? nullptr : &it->second;
}

}  // namespace rewards
