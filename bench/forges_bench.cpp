// Opening ten chests with a nearly full bag (every chest forced to give a treasure, the costly
// case: a new equipment row each), against the floor of ten PacketAddItem calls of the same
// treasures and the one full save the opening also makes.
#include <functional>
#include <vector>

#include "bench/goals.h"
#include "bench/loaded_game.h"
#include "engine/random.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"

namespace {

constexpr int kRows = 285;  // ten chests still fit
constexpr int kTreasure = 101;

// Back to kRows equipment rows and ten chests selected, so that every side meets one bag.
void Reset(bench::LoadedGame& game) {
    std::vector<int> extra;
    int n = 0;
    for (const auto& [id, item] : G::Items)
        if (G::ItemInfos.at(item->mItemId).type != "p" && ++n > kRows) extra.push_back(id);
    for (int id : extra) game.C().PacketReduceItem(G::Items.at(id)->mItemId, 1, id);
    if (auto chests = game.C().PacketGetItem(ITEMID::Chest1))
        chests->mCount = 10;
    else
        game.C().PacketAddItem(game.C().CreateItem(ITEMID::Chest1, 10, 0, "n"));
    G::CS->itemId = ITEMID::Chest1;
    game.app->Frame();
    eng::Random& random = eng::Random::Instance();
    random.ClearForced();
    for (int k = 0; k < 10; ++k) {
        random.ForceValue(0.9f);  // a treasure
        random.ForceValue(0.0f);  // white
        random.ForceRange(0);     // the first white treasure
    }
}

bench::GoalRegistration chestGoal{
    {"OpenChest(10) near a full bag / ten PacketAddItem and one save", "x (median of paired rounds)", 1.5,
     false, [](int rounds) {
         bench::LoadedGame game;
         while (game.C().PacketEquipmentRows() < kRows) game.C().PacketAddItem(game.C().CreateItem(231, 1, 0, "n"));
         const std::function<void()> open = [&] { game.C().OpenChest(10); };
         const std::function<void()> floor = [&] {
             for (int k = 0; k < 10; ++k) game.C().PacketAddItem(game.C().CreateItem(kTreasure, 1, 0, "n"));
             G::D->SaveTables();
         };
         std::vector<double> ratios;
         for (int r = 0; r < rounds; ++r) {
             Reset(game);
             const double first = bench::TimeOnce(r % 2 == 0 ? open : floor);
             Reset(game);
             const double second = bench::TimeOnce(r % 2 == 0 ? floor : open);
             ratios.push_back(r % 2 == 0 ? first / second : second / first);
         }
         eng::Random::Instance().ClearForced();
         return bench::Median(ratios);
     }}};

}  // namespace
