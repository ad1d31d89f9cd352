#pragma once
// A loaded game for the forge tests, with the few moves a player's bag and clicks make:
// items in the bag, exact prop counts, a selection, the toasts on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

namespace forgetest {

inline eng::Random& R() { return eng::Random::Instance(); }

// Texts of the toasts still on screen, oldest first.
inline std::vector<std::string> ToastTexts(gametest::Game& game) {
    std::vector<std::string> out;
    for (const auto& t : game.Find("ToastPanel")->Children())
        if (!t->MarkedForDestroy())
            if (auto* text = t->Get<eng::Text>("ToastText")) out.push_back(text->GetText());
    return out;
}

inline std::string LastToast(gametest::Game& game) {
    auto all = ToastTexts(game);
    return all.empty() ? "" : all.back();
}

inline int Owned(int itemId) {
    int n = 0;
    for (const auto& [id, item] : G::Items)
        if (item->mItemId == itemId) n += item->mCount;
    return n;
}

struct ForgeGame : ::testing::Test {
    gametest::Game game;
    void SetUp() override {
        game.StartAndLoad();
        R().ClearForced();
    }
    void TearDown() override { R().ClearForced(); }
    GameController& C() { return game.Controller(); }
    CharacterSave& S() { return G::P->S; }

    std::shared_ptr<Item> Give(int itemId, int count = 1, int star = 0, const std::string& q = "n") {
        auto item = C().CreateItem(itemId, count, star, q);
        C().PacketAddItem(item);
        return item->mId > 0 ? item : C().PacketGetItem(itemId);
    }
    // Exactly n of a prop in the bag.
    void Have(int itemId, int n) {
        if (auto stack = C().PacketGetItem(itemId)) C().PacketReduceItem(itemId, stack->mCount, 0);
        if (n > 0) Give(itemId, n);
    }
    // What a click on the item's bag row selects, and what the star and treasure openers copy.
    void Select(const std::shared_ptr<Item>& item) {
        G::CS->itemId = item->mItemId;
        G::CS->id = item->mId;
        G::CS->itemInfo = G::ItemInfos.at(item->mItemId);
        G::CS->item = item;
        G::TS->itemId = item->mItemId;
        G::TS->id = item->mId;
    }
};

}  // namespace forgetest
