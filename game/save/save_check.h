#pragma once
// Saved records checked against the game's data: every id and code a record holds that the
// rules look up in the data tables. Loading and a restore's check both use it.
#include <map>
#include <memory>
#include <string>

class CharacterSave;
class Item;
class Hero;

// The first field that names something the data tables (G's item, hero and built-in tables)
// do not hold, as "<record> <field> <value>", or "" when every one resolves: the player's hero,
// title, book and VIP level; each item's template, quality, stars and enchant; the property of
// each known hero's record.
std::string SavedDataFault(const CharacterSave& player, const std::map<int, std::shared_ptr<Item>>& items,
                           const std::map<int, std::shared_ptr<Hero>>& heros);
