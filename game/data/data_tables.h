#pragma once
// The nine data tables that ship with the game: items, adventure stages, heroes, dungeons,
// tower floors, expeditions, smithy recipes, shop rows and skills.
//
// A table is a JSON array of rows, each row an array of cells; rows 0 and 1 are headers.
// Every column that is read holds only integers or only strings. Loading checks what the
// rules cannot survive (a cell of the wrong kind, a duplicate key, a code outside its
// vocabulary, a hero, skill or item reference that does not resolve) and throws
// std::runtime_error naming the table, the row (index in the file's array, headers are 0
// and 1) and the column. Nothing reaches G unless all nine tables load.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/data/infos.h"
#include "game/data/ordered_map.h"

namespace eng {
class Localizer;
}

// Returns the text of one table by name ("item", "hero", ...); throws when it cannot.
using DataSource = std::function<std::string(const std::string& name)>;

// Plain files "<dir>/<name>.json".
DataSource FolderDataSource(std::filesystem::path dir);

// The source LoadDataJson reads; set by the loading routine before LoadJsons.
void SetDataSource(DataSource source);

// The text of one table from the current source.
std::string LoadDataJson(const std::string& name);

// The table names in loading order.
const std::vector<std::string>& DataTableNames();

// Everything the nine tables hold, before it is handed to G.
struct DataTables {
    std::map<int, ItemInfo> ItemInfos;
    std::map<int, AdventureInfo> AdventureInfos;
    std::map<std::string, HeroInfo> HeroInfos;
    std::map<int, DungeonInfo> DungeonInfos;
    std::map<int, TowerInfo> TowerInfos;
    std::map<int, ExpeditionInfo> ExpeditionInfos;
    std::map<int, SmithyInfo> SmithyInfos;
    std::map<int, ShopInfo> ShopInfos;
    OrderedMap<std::string, SkillInfo> SkillInfos;  // table order
};

// Reads and checks the nine tables from `source`; names come from `texts` (empty when null).
DataTables ParseDataTables(const DataSource& source, const eng::Localizer* texts);

// Reads the nine tables through LoadDataJson, with names from G::L, into G::ItemInfos ...
// G::SkillInfos (replacing what they held).
void LoadJsons();
