// Item creation, the bag, the wallet and the level rules, on the real game after loading.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/save/fatal_stop.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

// Queues the values in order on the shared generator, and later draws take them one by one. A
// value that no draw uses stays queued, so the number and order of values must match the draws of
// the call under test.
void Force(std::initializer_list<float> values) {
    for (float v : values) eng::Random::Instance().ForceValue(v);
}

// Forced values are cleared after loading and again at the end, because the generator is shared by
// the whole process and a leftover would steer the next test's draws.
struct Loaded {
    Game game;
    GameController& c;
    // The comma expression makes loading finish before the controller is asked for. The member
    // game must stay declared above c, since members are initialised in declaration order and c is
    // bound through it.
    Loaded() : game(), c((game.StartAndLoad(), game.Controller())) { eng::Random::Instance().ClearForced(); }
    ~Loaded() { eng::Random::Instance().ClearForced(); }

    eng::Node* List(const char* which) {
        return game.Find(std::string("PacketPanel/") + which + "/Viewport/Content");
    }
    // A destroyed row stays among the children, carrying only a mark, until a later frame.
    // Counting just the unmarked rows gives the true number straight after a removal.
    int LiveRows(const char* which) {
        int n = 0;
        for (const auto& r : List(which)->Children())
            if (!r->MarkedForDestroy()) ++n;
        return n;
    }
    // Unlike LiveRows, this does not skip children marked for destruction, which is why
    // ClearToasts runs a frame after destroying them.
    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        for (const auto& t : game.Find("ToastPanel")->Children())
            if (auto* text = t->Get<eng::Text>("ToastText")) out.push_back(text->GetText());
        return out;
    }
    void ClearToasts() {
        for (const auto& t : game.Find("ToastPanel")->Children()) t->Destroy();
        game.Frame();
    }
};

constexpr int kSword = 231;      // white weapon, level 1
constexpr int kRedSword = 422;   // red weapon, level 5
constexpr int kTreasure = 101;   // white treasure
constexpr int kStone = 29;       // prop
constexpr int kFood = 39;        // prop

}  // namespace

TEST(RewardsChoose, WeightedPickAndItsEdges) {
    Loaded g;
    struct Case {
        std::vector<float> probs;
        float u;
        int expected;
    };
    // The weights are summed and u is scaled to the total. With 500/300/200, u = 0.49 gives 490,
    // inside the first share, while 0.5 gives 500, which already belongs to the second. When no
    // share is hit, as with u = 1 or all weights zero, the last index is returned even if its own
    // weight is 0. A leading zero weight is skipped at u = 0.
    const std::vector<Case> cases{
        {{500, 300, 200}, 0.0f, 0},   {{500, 300, 200}, 0.49f, 0}, {{500, 300, 200}, 0.5f, 1},
        {{500, 300, 200}, 0.79f, 1},  {{500, 300, 200}, 0.8f, 2},  {{500, 300, 200}, 1.0f, 2},
        {{0, 0, 0}, 0.3f, 2},         {{10, 0}, 1.0f, 1},          {{0, 5}, 0.0f, 1},
    };
    for (const auto& k : cases) {
        Force({k.u});
        EXPECT_EQ(GameController::ChooseByProbs(k.probs), k.expected) << "u=" << k.u;
    }
    // An empty list chooses nothing and spends no draw.
    Force({0.9f});
    EXPECT_EQ(GameController::ChooseByProbs({}), -1);
    EXPECT_TRUE(eng::Random::Instance().HasForced());
}

TEST(RewardsCreate, PropsTreasuresAndEquipment) {
    Loaded g;
    auto prop = g.c.CreateItem(kStone, 50, 0, "n");
    EXPECT_EQ(prop->mCount, 50);
    // A created item has no place in the bag yet, so its id is 0 until PacketAddItem gives it one.
    EXPECT_EQ(prop->mId, 0);
    EXPECT_EQ(prop->mQuality, "c");
    EXPECT_EQ(prop->mStarLevel, 0);

    auto treasure = g.c.CreateItem(kTreasure, 7, 4, "b");
    // A treasure ignores the asked count 7, star 4 and quality "b": it is a single piece with the
    // plain values.
    EXPECT_EQ(treasure->mCount, 1);
    EXPECT_EQ(treasure->mQuality, "c");
    EXPECT_EQ(treasure->mQualityExt, 0);
    EXPECT_EQ(treasure->mStarLevel, 0);

    // Quality by the table's key order b, c, f, g: u = 0.05 picks "b", 0.2 "c".
    for (const std::string q : {"B", "", "n"}) {
        Force({0.05f, 0.0f, 0.0f});
        auto w = g.c.CreateItem(kSword, 9, 0, q);
        EXPECT_EQ(w->mCount, 1);
        EXPECT_EQ(w->mQuality, "b") << q;
        EXPECT_EQ(w->mQualityExt, 0);  // first bonus draw 0
    }
    // An asked quality stands; the bonus never passes its cap.
    Item probe;
    probe.mItemId = kSword;
    probe.mQuality = "f";
    const int cap = g.c.MaxQualityExt(probe);
    // Without this check a cap of 0 would let the later comparison pass with no bonus given at
    // all.
    EXPECT_GT(cap, 0);
    // Both values sit at the very top of the range, where an unbounded bonus would overshoot.
    Force({1.0f, 1.0f});
    auto f = g.c.CreateItem(kSword, 1, 0, "f");
    EXPECT_EQ(f->mQuality, "f");
    EXPECT_EQ(f->mQualityExt, cap);
    EXPECT_EQ(g.c.RandomQualityExt(probe) <= cap, true);
}

TEST(RewardsCreate, RedItemsCarryDistinctStars) {
    Loaded g;
    // A fixed seed makes the twenty rounds repeatable, so a failure can be reproduced.
    eng::Random::Instance().Seed(7);
    for (int round = 0; round < 20; ++round) {
        auto r = g.c.CreateItem(kRedSword, 1, 3, "n");
        EXPECT_EQ(r->mStarLevel, 3);
        std::set<std::string> stars{r->mStar1, r->mStar2, r->mStar3};
        // A set drops duplicates, so a size of 3 proves that the three stars differ. The value "n"
        // marks an empty slot, and slots beyond the star level must hold it.
        EXPECT_EQ(stars.size(), 3u);
        EXPECT_FALSE(stars.count("n"));
        EXPECT_EQ(r->mStar4, "n");
        EXPECT_EQ(r->mStar5, "n");
    }
    // Star 0 or 5 draws: u = 0.5 in 400/300/150/150 is level 2.
    for (int star : {0, 5}) {
        // The position of each value matters: the first goes to the quality, the next two to the
        // bonus and the fourth to the star level. There 0.5 of 1000 is 500, past the 400 of level
        // 1 and below the 700 where level 2 ends.
        Force({0.2f, 0.0f, 0.0f, 0.5f});
        auto r = g.c.CreateItem(kRedSword, 1, star, "n");
        EXPECT_EQ(r->mStarLevel, 2) << star;
        EXPECT_NE(r->mStar2, "n");
        EXPECT_EQ(r->mStar3, "n");
    }
}

TEST(RewardsBag, WarningAndLimitCountEquipmentRowsOnly) {
    Loaded g;
    G::P->S.mLevel = 50;
    for (int i = 0; i < 250; ++i) g.c.PacketAddItem(g.c.CreateItem(kSword, 1, 0, "c"));
    g.c.PacketAddItem(g.c.CreateItem(kStone, 3, 0, "n"));  // props are never counted
    EXPECT_EQ(g.LiveRows("EquipmentScrollView"), 250);
    g.ClearToasts();

    g.c.PacketAddItem(g.c.CreateItem(kSword, 1, 0, "c"));  // 250 rows before: no warning
    EXPECT_TRUE(g.Toasts().empty());
    g.c.PacketAddItem(g.c.CreateItem(kSword, 1, 0, "c"));  // 251 rows before
    ASSERT_EQ(g.Toasts().size(), 1u);
    // The 48 in the text is the room left after this add: 300 places less the 252 rows now
    // present.
    EXPECT_EQ(g.Toasts()[0], "beibaohaishen48qinqingli");
    EXPECT_EQ(g.LiveRows("EquipmentScrollView"), 252);

    while (g.LiveRows("EquipmentScrollView") < 300) g.c.PacketAddItem(g.c.CreateItem(kSword, 1, 0, "c"));
    g.ClearToasts();
    // The bag is full at 300 equipment rows, so the next sword must be refused without touching
    // the item map. The map holds 301 entries here because the stone is in it too.
    const size_t owned = G::Items.size();
    g.c.PacketAddItem(g.c.CreateItem(kSword, 1, 0, "c"));
    EXPECT_EQ(G::Items.size(), owned);
    EXPECT_EQ(g.Toasts(), std::vector<std::string>{"beibaoyimanwufa"});
    // A prop still goes in.
    g.c.PacketAddItem(g.c.CreateItem(kFood, 2, 0, "n"));
    EXPECT_EQ(G::Items.size(), owned + 1);

    // A row removed in this frame frees its place at once.
    const int someId = G::Items.rbegin()->first - 1;
    g.c.PacketReduceItem(kSword, 1, someId);
    g.c.PacketAddItem(g.c.CreateItem(kSword, 1, 0, "c"));
    EXPECT_EQ(G::Items.count(someId), 1u);  // the freed id, reused
}

TEST(RewardsBag, StacksRemovalsAndReusedIds) {
    Loaded g;
    g.c.PacketAddItem(g.c.CreateItem(kStone, 7, 0, "n"));
    auto stack = g.c.PacketGetItem(kStone);
    ASSERT_TRUE(stack);
    // A row is named after the item's id in the bag, not its item id, so the path stays valid
    // while the stack lives.
    const std::string row = "PropScrollView/Viewport/Content/" + std::to_string(stack->mId);
    g.c.PacketAddItem(g.c.CreateItem(kStone, 5, 0, "n"));
    // The second add merges into the existing stack, 7 + 5 = 12. The change shows through the
    // pointer fetched earlier, so the bag alters that same object and makes no second row.
    EXPECT_EQ(stack->mCount, 12);
    EXPECT_EQ(g.LiveRows("PropScrollView"), 1);
    EXPECT_EQ(g.game.Text("PacketPanel/" + row + "/CountText"), "12");
    EXPECT_TRUE(g.game.Active("PacketPanel/" + row + "/CountText"));

    g.c.PacketReduceItem(kStone, 11, 0);
    EXPECT_EQ(stack->mCount, 1);
    EXPECT_EQ(g.game.Text("PacketPanel/" + row + "/CountText"), "1");
    // Taking the last piece removes both the item and its row. Props are found by item id, so the
    // id argument can be 0.
    g.c.PacketReduceItem(kStone, 1, 0);
    EXPECT_FALSE(g.c.PacketGetItem(kStone));
    EXPECT_EQ(g.LiveRows("PropScrollView"), 0);
    EXPECT_FALSE(g.c.PacketGetItem(kFood));

    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) {
        auto w = g.c.CreateItem(kSword, 1, 0, "g");
        g.c.PacketAddItem(w);
        ids.push_back(w->mId);
    }
    // Numbering starts at 1 again because the stone's id was freed. The id is written into the
    // very object passed to PacketAddItem, which is how w->mId can be read here.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g.game.Text("PacketPanel/EquipmentScrollView/Viewport/Content/1/LevelText"),
              G::T->qualityInfos.at("g").name);
    g.c.PacketReduceItem(kSword, 99, 4);  // equipment: count is ignored
    EXPECT_EQ(G::Items.count(4), 0u);
    auto next = g.c.CreateItem(kTreasure, 1, 0, "n");
    g.c.PacketAddItem(next);
    // The lowest free id is given out, so the gap at 4 is filled before 7 is used. Code that keeps
    // an id after a removal may therefore find another item under it.
    EXPECT_EQ(next->mId, 4);
}

TEST(RewardsBag, SortHoldsTreasuresAndKeepsItemIdsWithinALevel) {
    Loaded g;
    // Made-up templates so the levels are exactly the ones of the case.
    auto put = [&](int id, const std::string& type, int level) {
        ItemInfo info = G::ItemInfos.at(type == "t" ? kTreasure : kSword);
        info.id = id;
        info.type = type;
        info.level = level;
        G::ItemInfos[id] = info;
        // The item goes straight into the data without PacketAddItem, so the rows read later come
        // from SortPacket.
        auto item = std::make_shared<Item>();
        item->mItemId = id;
        G::D->PacketItemAdd(item);
    };
    auto order = [&] {
        g.c.SortPacket();
        std::vector<int> out;
        // Rows of an earlier sort may still be children here, marked for destruction, as no frame
        // runs between the cases. Their names could point to ids that were cleared from the map.
        for (const auto& r : g.List("EquipmentScrollView")->Children())
            if (!r->MarkedForDestroy()) out.push_back(G::Items.at(std::stoi(r->Name()))->mItemId);
        return out;
    };
    // The treasure comes first although its level 50 is below the weapon's 80. The next case gives
    // the treasure the higher item id, which shows that the lead does not come from id order.
    put(9200, "w", 80);
    put(9100, "t", 50);
    EXPECT_EQ(order(), (std::vector<int>{9100, 9200}));
    G::Items.clear();
    put(9100, "w", 10);
    put(9300, "t", 50);
    EXPECT_EQ(order(), (std::vector<int>{9300, 9100}));
    G::Items.clear();
    // Weapons go from high level to low, and equal levels from low item id to high. 9502 is added
    // before 9501 so that plain insertion order would fail.
    put(9502, "w", 30);
    put(9501, "w", 30);
    put(9400, "w", 70);
    EXPECT_EQ(order(), (std::vector<int>{9400, 9501, 9502}));
}

TEST(RewardsWallet, CoinsDiamondsAndTheirEdges) {
    Loaded g;
    auto& s = G::P->S;
    // Adding 648 would pass INT_MAX by one, so the whole gain is dropped rather than cut to fit.
    // Adding 647 lands exactly on the limit and is accepted.
    s.mMoney = INT_MAX - 647;
    g.c.GainMoney(648);
    EXPECT_EQ(s.mMoney, INT_MAX - 647);
    g.c.GainMoney(647);
    EXPECT_EQ(s.mMoney, INT_MAX);
    s.mMoney = 100;
    g.c.SpendMoney(30);
    EXPECT_EQ(s.mMoney, 70);
    // Spending more than is held stops at 0. It neither goes negative nor refuses, so callers that
    // need the full price must check the balance first.
    g.c.SpendMoney(1000);
    EXPECT_EQ(s.mMoney, 0);

    s.mGold = 50;
    g.c.SpendGold(80);
    EXPECT_EQ(s.mGold, 0);
    s.mGold = 50;
    g.c.SpendGold(30);
    EXPECT_EQ(s.mGold, 20);

    // The running total is already full and stays there, yet the balance still grows by the 5. The
    // two are guarded separately.
    s.mGoldAh = INT_MAX;
    s.mGold = 10;
    g.c.GainGoldAh(5);
    EXPECT_EQ(s.mGold, 15);
    EXPECT_EQ(s.mGoldAh, INT_MAX);
    EXPECT_EQ(s.mVipLevel, 0);  // achievement diamonds never count for VIP
}

TEST(RewardsWallet, VipLevelFollowsItsThreeSources) {
    Loaded g;
    auto& s = G::P->S;
    struct Case {
        int ad, exchange, pay, level;
    };
    // 119 and 120 lie on both sides of the first step, and 23 is the top level, which even INT_MAX
    // paid cannot pass. The 9000 video diamonds give only level 9 because no more than 5000 of
    // them count.
    for (Case k : {Case{119, 0, 0, 0}, Case{120, 0, 0, 1}, Case{0, 0, 29000, 23}, Case{0, 0, INT_MAX, 23},
                   Case{9000, 0, 0, 9}}) {
        s.mGoldAd = k.ad;
        s.mGoldExchange = k.exchange;
        s.mGoldPay = k.pay;
        g.c.UpdateVipLevel();
        EXPECT_EQ(s.mVipLevel, k.level) << k.ad << " " << k.pay;
    }
    EXPECT_EQ(g.game.Text("MenuPanel/Property/VipLevelText"), "9");
    // Video diamonds beyond 5000 raise the balance, not the level.
    s.mGold = 0;
    g.c.GainGoldAd(100);
    EXPECT_EQ(s.mGoldAd, 9100);
    EXPECT_EQ(s.mGold, 100);
    EXPECT_EQ(s.mVipLevel, 9);

    // The exchange cap of the level held before the gain.
    s.mGoldAd = 0;
    s.mGoldPay = 0;
    s.mGoldExchange = 995;
    g.c.UpdateVipLevel();
    EXPECT_EQ(s.mVipLevel, 4);
    s.mGold = 0;
    // At level 4 the exchange total is capped at 1000, so 995 + 10 is stored as 1000 while the
    // balance gets the full 10. The level is worked out afterwards and becomes 5.
    g.c.GainGoldExchange(10);
    EXPECT_EQ(s.mGoldExchange, 1000);
    EXPECT_EQ(s.mGold, 10);
    EXPECT_EQ(s.mVipLevel, 5);

    // The bar at the top shows the last step.
    s.mGoldPay = 29000;
    g.c.UpdateVipLevel();
    const auto& vip = G::T->vipInfos;
    // Level 23 has no next step to fill, so the bar keeps the span from 22 to 23 and measures
    // progress from the start of level 22.
    EXPECT_EQ(g.c.GetVipMaxExp(), vip.at(23).gold - vip.at(22).gold);
    EXPECT_EQ(g.c.GetRemainVipExp(), g.c.GetVipExp() - vip.at(22).gold);
}

TEST(RewardsExperience, LevelUpOneStepPerCall) {
    Loaded g;
    auto& s = G::P->S;
    g.ClearToasts();
    // Level 1 needs 10, and reaching the need exactly is enough to level up. The next need has a
    // random part, so only its range can be checked.
    g.c.GainExp(10);
    EXPECT_EQ(s.mLevel, 2);
    EXPECT_EQ(s.mExp, 0);
    EXPECT_GE(s.mMaxExp, 13);
    EXPECT_LE(s.mMaxExp, 17);
    EXPECT_EQ(g.Toasts().size(), 1u);
    EXPECT_NE(g.Toasts()[0].find("Level Up!"), std::string::npos);

    s.mLevel = 1;
    s.mExp = 0;
    s.mMaxExp = 10;
    g.c.GainExp(1000);
    EXPECT_EQ(s.mLevel, 2);
    // One call takes one step: 1000 - 10 leaves 990, although that covers further levels. A later
    // call, even with a gain of 0, takes the next step.
    EXPECT_EQ(s.mExp, 990);
    g.c.GainExp(0);
    EXPECT_EQ(s.mLevel, 3);

    // The requirement before its random part: level 20 gives 16000 + 1..799.
    G::autoLevelUp = 1;
    s.mLevel = 19;
    s.mExp = 0;
    // A need of 1 makes the smallest gain level up, and the need for the new level is then
    // computed from the forced random part.
    s.mMaxExp = 1;
    eng::Random::Instance().ForceRange(1);
    g.c.GainExp(1);
    EXPECT_EQ(s.mMaxExp, 16001);
    s.mLevel = 130;
    s.mExp = 0;
    s.mMaxExp = 1;
    eng::Random::Instance().ForceRange(1);
    g.c.GainExp(1);
    EXPECT_EQ(s.mMaxExp, 44961820 + 1);

    s.mExp = INT_MAX - 5;
    const int level = s.mLevel;
    g.c.GainExp(6);  // would overflow: nothing changes
    EXPECT_EQ(s.mExp, INT_MAX - 5);
    EXPECT_EQ(s.mLevel, level);
    EXPECT_EQ(G::ifCanShowVideoStatus, true);
    // The flag is a global, so it is put back for the tests that follow.
    G::autoLevelUp = 0;
}

TEST(RewardsExperience, HeldBarAtTheChestGateAndTheLevelLimit) {
    Loaded g;
    auto& s = G::P->S;
    const int gate = G::T->limitInfos.at(LIMIT::Chest).level;
    struct Case {
        int level, chest, autoUp;
        bool levelsUp, toast;
    };
    // Below 10 chest missions the level is held from the gate on, with a toast only up to level
    // 19. Either autoLevelUp or 10 missions lifts that hold, but neither passes level 150, and a
    // level of 155 is brought back to 150.
    const std::vector<Case> cases{
        {gate, 3, 0, false, gate <= 19}, {20, 3, 0, false, false}, {gate, 3, 1, true, false},
        {gate, 10, 0, true, false},      {150, 10, 1, false, false}, {155, 0, 1, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.level);
        s.mLevel = k.level;
        s.mChestMissionCount = k.chest;
        G::autoLevelUp = k.autoUp;
        s.mMaxExp = 500;
        s.mExp = 499;
        g.ClearToasts();
        g.c.GainExp(100);
        if (k.levelsUp) {
            EXPECT_EQ(s.mLevel, k.level + 1);
            // 499 + 100 = 599, less the need of 500, leaves 99. A held level instead keeps the bar
            // full at 500 and loses the rest.
            EXPECT_EQ(s.mExp, 99);
        } else {
            EXPECT_EQ(s.mLevel, std::min(k.level, 150));
            EXPECT_EQ(s.mExp, 500);
            bool red = false;
            for (const auto& t : g.Toasts()) red = red || t.find("jinyanmanle") != std::string::npos;
            EXPECT_EQ(red, k.toast);
        }
    }
    G::autoLevelUp = 0;
}

TEST(RewardsStops, NegativeAmountsStopTheGameWithTheirText) {
    struct Case {
        const char* key;
        void (GameControllerCore::*op)(int);
    };
    for (Case k : {Case{"BuNengHuoQuFuJinBi", &GameControllerCore::GainMoney},
                   Case{"BuNengHuaFeiFuJinBi", &GameControllerCore::SpendMoney},
                   Case{"bunenghuoqufuzhuanshi", &GameControllerCore::GainGoldAd},
                   Case{"bunenghuafeifuzhuanshi", &GameControllerCore::SpendGold},
                   Case{"bunenghuoqufujinyan", &GameControllerCore::GainExp}}) {
        SCOPED_TRACE(k.key);
        // Each case needs its own game, because after a stop further saves are dropped and the
        // next message would not be recorded.
        Loaded g;
        const int money = G::P->S.mMoney;
        EXPECT_THROW((g.c.*k.op)(-1), eng::FatalStop);
        // The sign is checked before the balance is touched, and the stop leaves its text in the
        // save under "error".
        EXPECT_EQ(G::P->S.mMoney, money);
        EXPECT_EQ(G::D->LoadString("error"), k.key);
    }
}
