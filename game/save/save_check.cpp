/*
 * Looks up the ids and codes in the player record, then the bag in ascending id order, then the
 * hero records, and returns text for the first one missing. It changes nothing and reads the
 * shared G tables, which must be filled before the call.
 */
#include "game/save/save_check.h"

#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/records.h"
#include "game/model/character.h"

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string SavedDataFault(const CharacterSave& player, const std::map<int, std::shared_ptr<Item>>& items,
                           const std::map<int, std::shared_ptr<Hero>>& heros) {
    const GameTable& t = *G::T;
    const std::string who = "the player's ";
    // The hero has no unset value, so even an empty name is looked up; the numbers below are
    // skipped at zero or less.
    if (!G::HeroInfos.count(player.mHero)) return who + "hero " + Quoted(player.mHero);
    if (player.mTitle > 0 && !t.titleInfos.count(player.mTitle)) return who + "title " + std::to_string(player.mTitle);
    if (player.mBook > 0 && !t.bookInfos.count(player.mBook)) return who + "book " + std::to_string(player.mBook);
    if (player.mVipLevel > 0 && !t.vipInfos.count(player.mVipLevel))
        return who + "VIP level " + std::to_string(player.mVipLevel);
    for (const auto& [id, item] : items) {
        const std::string what = "item " + std::to_string(id) + " ";
        // A null item under id 7 gives "item 7 template 0", and returning here keeps the
        // dereferences below valid.
        if (!item || !G::ItemInfos.count(item->mItemId)) return what + "template " + std::to_string(item ? item->mItemId : 0);
        if (item->mQuality != "n" && !t.qualityInfos.count(item->mQuality)) return what + "quality " + Quoted(item->mQuality);
        for (const std::string* star : {&item->mStar1, &item->mStar2, &item->mStar3, &item->mStar4, &item->mStar5})
            if (*star != "n" && !t.starPInfos.count(*star)) return what + "star " + Quoted(*star);
        if (item->mEnchantType != "n" && !t.mainPInfos.count(item->mEnchantType))
            return what + "enchant " + Quoted(item->mEnchantType);
    }
    // A hero record of no known hero is never looked up; a known hero's property is.
    for (const auto& [key, info] : G::HeroInfos) {
        // Saved records are found by info.id, not by the HeroInfos key; a missing or null one is
        // skipped, unlike a null item.
        auto found = heros.find(info.id);
        if (found == heros.end() || !found->second) continue;
        const Hero* hero = found->second.get();
        const int id = info.id;
        if (hero->property == "n") continue;
        // The property must exist under this hero's own colour, so a code held only by another
        // colour fails, as does an unknown colour.
        auto color = t.colorInfos.find(info.color);
        if (color == t.colorInfos.end() || !color->second.heroPInfos.count(hero->property))
            return "hero record " + std::to_string(id) + " property " + Quoted(hero->property);
    }
    return "";
}
