// Missions: the random generator, progress reports, the mission rows, hand-in and the
// mission-point exchange. Only the exchange saves; the caller of a new batch saves it.
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/progression/panel_rows.h"
#include "game/shell/game_controller.h"

using rows::SetShown;
using rows::SetText;

namespace {

// Mission points paid for one hand-in.
constexpr int kMissionPoint = 10;
// The mount candidates' id range.
constexpr int kFirstMountId = 21, kLastMountId = 401;
constexpr int kMountFallback = 201;
// Serves two kinds of mission: it is the default target of a Dungeon mission, and its first enemy
// is the default opponent of an Adventure mission.
constexpr int kFallbackDungeon = 1;

// Materials a Prop mission asks for, by the material's colour.
struct PropCount {
    const char* color;
    int count;
};
// A colour absent from this table leaves the count at the default of 10 that CreateMission sets
// first.
constexpr std::array<PropCount, 6> kPropCounts{
    {{"w", 10}, {"g", 5}, {"b", 4}, {"p", 3}, {"o", 2}, {"r", 1}}};

const char* const kMissionContent = "AScrollView/Viewport/Content";
const char* const kExchangeContent = "BScrollView/Viewport/Content";

// Returns a pointer into the item table, or null for an unknown id, so callers must test it before
// use.
const ItemInfo* FindItem(int id) {
    auto it = G::ItemInfos.find(id);
    return it == G::ItemInfos.end() ? nullptr : &it->second;
}

// Divides as float so the remainder survives to be rounded up: 16 by 5 gives 3.2 and then 4, while
// 15 by 5 stays 3.
int Ceil(int a, int b) { return CeilToInt(static_cast<float>(a) / static_cast<float>(b)); }

std::string CountLine(const Mission& m) {
    const bool reached = m.currentCount >= m.count;
    return GameControllerCore::GetStr(IntToText(m.currentCount), reached ? "g" : "r") +
           GameControllerCore::White("/" + IntToText(m.count));
}

// Every mount of the table's id range up to level m, stopping at the first one above it.
std::vector<int> MountCandidates(int m) {
    std::vector<int> out;
    for (const auto& [id, info] : G::ItemInfos) {
        // Other item types and ids outside the range are passed over before their level is read,
        // so only a mount can end the loop below.
        if (info.type != "m" || id < kFirstMountId || id > kLastMountId) continue;
        // Correct only while mounts are met in order of rising level: nothing after the first one
        // above m is looked at.
        if (info.level > m) break;
        out.push_back(id);
    }
    return out;
}

}  // namespace

// Null means either no panel or no row for this mission; callers treat both as nothing to refresh.
eng::Node* GameControllerCore::MissionRow(int missionId) {
    if (!missionPanel) return nullptr;
    eng::Node* content = missionPanel->Find(kMissionContent);
    return content ? content->TryFind(IntToText(missionId)) : nullptr;
}

// With type Null the mission is rolled from the player's level and the other arguments are
// ignored; otherwise they are used as given. False means nothing was added, either because the
// roll does not suit the level or because an equal mission is already open, so a caller that needs
// a mission must try again.
bool GameControllerCore::CreateMission(int type, int targetId, int count,
                                       const std::string& heroIndex, int level) {
    auto mission = std::make_shared<Mission>();
    Mission& m = *mission;
    if (type != MISSION_TYPE::Null) {
        m.type = type;
        m.targetId = targetId;
        m.heroIndex = heroIndex;
        m.level = level;
        m.count = count;
    } else {
        const int L = G::P->S.mLevel;
        const int limit = G::COMMON->LevelLimit;
        auto& rnd = eng::Random::Instance();
        m.type = ChooseByProbs({100, 100, 100, 100, 100}) + 1;
        int d = rnd.Range(1, L + 1);
        // Above level 15 the draw is narrowed to the levels just below the player: at level 40, d
        // falls between 35 and 40.
        if (L > 15) d = rnd.Range(L - 5, L + 1);
        // Stages span five levels, so d = 23 gives stage 5.
        const int f = Ceil(d, 5);
        const int s = f > 1 && L < limit ? 1 : 0;
        // Prop, Adventure and Hide point one stage back below the level limit.
        auto stage = G::AdventureInfos.find(f - s);
        const AdventureInfo* back = stage == G::AdventureInfos.end() ? nullptr : &stage->second;
        // Moves the level back together with the stage, so it still lies inside it: d = 23 with s
        // = 1 gives stage 4 and level 18, and stage 4 covers 16 to 20.
        const int backLevel = d - 5 * s;

        switch (m.type) {
            case MISSION_TYPE::Prop:
                if (L < 15) return false;
                // These defaults stand when the stage is unknown or no enemy of the wanted level
                // drops a usable material.
                m.targetId = ITEMID::EnhanceStone1;
                m.count = 10;
                // There is no break on a match, so when several slots qualify the last one decides
                // both target and count.
                for (int k = 0; back && k < 6; ++k) {
                    if (back->enemyLevel[k] != backLevel) continue;
                    auto hero = G::HeroInfos.find(back->enemy[k]);
                    if (hero == G::HeroInfos.end()) continue;
                    const int drop = hero->second.item[0];
                    const ItemInfo* info = drop >= 1 ? FindItem(drop) : nullptr;
                    if (!info || info->type != "p") continue;
                    m.targetId = drop;
                    for (const PropCount& pc : kPropCounts)
                        if (info->color == pc.color) m.count = pc.count;
                }
                break;
            case MISSION_TYPE::Adventure: {
                // Weaker targets ask for more defeats: at level 30, d = 27 gives 4 * 3 = 12 and d
                // = 30 gives 3. The cap matters only at high levels: 170 with d = 165 gives 6 * 17
                // = 102, cut to 100.
                m.count = (L - d + 1) * Ceil(L, 10);
                if (m.count > 100) m.count = 100;
                // Set before the loop, so an enemy found in the stage overwrites it and an empty
                // search still leaves an opponent.
                auto first = G::DungeonInfos.find(kFallbackDungeon);
                if (first != G::DungeonInfos.end()) {
                    m.heroIndex = first->second.enemy[0];
                    m.level = first->second.enemyLevel[0];
                }
                for (int k = 0; back && k < 6; ++k) {
                    if (back->enemyLevel[k] != backLevel) continue;
                    auto hero = G::HeroInfos.find(back->enemy[k]);
                    if (hero == G::HeroInfos.end()) continue;
                    m.heroIndex = hero->second.index;
                    m.level = backLevel;
                }
                break;
            }
            case MISSION_TYPE::Dungeon:
                if (L < 15) return false;
                m.count = 2 * Ceil(L, 10);
                // Below the level limit, f = 9 gives dungeon 8 and the next line lowers it to 7; f
                // = 2 gives 1, which is not lowered further. Values of f outside 2 to 20 take the
                // fallback.
                m.targetId = f >= 2 && f <= 20 ? f - 1 : kFallbackDungeon;
                if (L < limit && m.targetId > 1) m.targetId -= 1;
                break;
            case MISSION_TYPE::Hide: {
                if (L < 15) return false;
                m.count = Ceil(L, 30);
                // The stage number doubles as the index into redHeroIndexs, with entry 0 unused: f
                // = 5 and s = 1 give general 4 at level 20. The bounds check must stay ahead of
                // the indexing.
                const int g = f - s;
                // Only the twenty hidden generals exist.
                if (g < 1 || g >= static_cast<int>(redHeroIndexs.size())) return false;
                m.level = 5 * g;
                m.heroIndex = redHeroIndexs[g];
                break;
            }
            case MISSION_TYPE::Mount: {
                m.count = Ceil(L, 30);
                m.targetId = kMountFallback;
                // Below the limit only mounts at least ten levels under the player qualify: at
                // level 50, those up to 40. At low levels the list can be empty, hence the
                // fallback set above and the test before drawing an index.
                const std::vector<int> candidates = MountCandidates(L < limit ? L - 10 : L);
                if (!candidates.empty())
                    m.targetId = candidates[rnd.Range(0, static_cast<int>(candidates.size()))];
                break;
            }
            default:
                return false;
        }
    }

    // Two missions are equal when type, target, hero and level agree; count is not compared.
    // Otherwise a single report would advance both of them.
    for (const auto& [id, open] : G::Missions)
        if (open->type == m.type && open->targetId == m.targetId &&
            open->heroIndex == m.heroIndex && open->level == m.level)
            return false;
    G::D->MissionItemAdd(mission);
    InitMissionItem(mission);
    // Prop missions measure the stock held, so material already in the bag is reported at once.
    // The row must exist by then for its count and button to be refreshed.
    if (m.type == MISSION_TYPE::Prop) {
        auto stack = PacketGetItem(m.targetId);
        MissionCheckProp(m.targetId, stack ? stack->mCount : 0);
    }
    return true;
}

// Shared end of the five reporting methods below. A mission matches by target id or by hero and
// level together, and a reporter fills the pair it does not use with 0 and "n".
void GameControllerCore::MissionCheck(int type, int targetId, int count,
                                      const std::string& heroIndex, int level) {
    for (const auto& [id, mission] : G::Missions) {
        Mission& m = *mission;
        if (m.type != type) continue;
        // The tests against 0 and "n" keep unused fields from matching: without them, a report by
        // hero with targetId 0 would advance a mission whose own target is 0.
        const bool matches = (m.targetId > 0 && m.targetId == targetId) ||
                             (m.heroIndex != "n" && m.heroIndex == heroIndex && m.level == level);
        if (!matches) continue;
        // A Prop report replaces the count and can lower it, from 7 to 4 for instance; the other
        // kinds ignore the count argument and add one per call.
        if (type == MISSION_TYPE::Prop)
            m.currentCount = count;
        else
            m.currentCount += 1;
        eng::Node* row = MissionRow(m.mId);
        // The progress is already kept in the mission, and InitMissionItem shows it when a row is
        // built later.
        if (!row) continue;
        if (eng::Node* button = row->TryFind("Button")) {
            const bool reached = m.currentCount >= m.count;
            // Set in both directions, because using up material can take a Prop mission back below
            // its goal.
            button->SetActive(reached);
            if (reached) CheckNew(NEW_TYPE::Mission);
        }
        SetText(row, "CountText", CountLine(m));
    }
}

// count must be the whole stock now held, not the amount just gained or lost.
void GameControllerCore::MissionCheckProp(int itemId, int count) {
    MissionCheck(MISSION_TYPE::Prop, itemId, count, "n", 0);
}
void GameControllerCore::MissionCheckAdventure(const std::string& heroIndex, int level) {
    MissionCheck(MISSION_TYPE::Adventure, 0, 0, heroIndex, level);
}
void GameControllerCore::MissionCheckDungeon(int dungeonId) {
    MissionCheck(MISSION_TYPE::Dungeon, dungeonId, 0, "n", 0);
}
void GameControllerCore::MissionCheckHide(const std::string& heroIndex, int level) {
    MissionCheck(MISSION_TYPE::Hide, 0, 0, heroIndex, level);
}
void GameControllerCore::MissionCheckMount(int itemId) {
    MissionCheck(MISSION_TYPE::Mount, itemId, 0, "n", 0);
}

// Does nothing while the panel or the row prefab is absent, so missions can be created before the
// panel opens; OnStartMissionPanel then builds their rows. The row is named after mId, which is
// how MissionRow finds it again.
void GameControllerCore::InitMissionItem(const std::shared_ptr<Mission>& mission) {
    if (!missionPanel || !missionImageP || !mission) return;
    const Mission& m = *mission;
    eng::Node* row = app.GetScene().Instantiate(*missionImageP, missionPanel->Find(kMissionContent));
    row->localScale = {1, 1, 1};
    row->SetName(IntToText(m.mId));

    std::string name;
    auto hero = G::HeroInfos.find(m.heroIndex);
    const std::string heroName = hero == G::HeroInfos.end() ? "" : hero->second.name;
    switch (m.type) {
        case MISSION_TYPE::Prop: {
            const ItemInfo* info = FindItem(m.targetId);
            name = L("shoujicailiao") + " " + White(info ? info->name : "");
            if (eng::Node* w = InitItemToggle(CreateItem(m.targetId, 1, 0, "n"), PANEL_TYPE::Other, row)) {
                w->SetName(IntToText(m.targetId));
                w->localScale = {0.6f, 0.6f, 1};
                w->localPosition = {100, 10, 1};
            }
            break;
        }
        case MISSION_TYPE::Adventure:
            name = L("xiaomiewujiang") + " " + White("Lv" + IntToText(m.level) + WordGap() + heroName);
            break;
        case MISSION_TYPE::Dungeon: {
            auto dungeon = G::DungeonInfos.find(m.targetId);
            const bool known = dungeon != G::DungeonInfos.end();
            name = L("qilifuben") + " " +
                   White("Lv" + IntToText(known ? dungeon->second.level : 0) + WordGap() +
                         (known ? dungeon->second.name : ""));
            break;
        }
        case MISSION_TYPE::Hide: {
            std::string stageName;
            // Reverses the choice made in CreateMission: the general's position in the array is
            // the stage number, so entry 4 shows the name of stage 4. The search starts at 1 for
            // the same reason.
            for (int j = 1; j < static_cast<int>(redHeroIndexs.size()); ++j) {
                if (redHeroIndexs[j] != m.heroIndex) continue;
                auto stage = G::AdventureInfos.find(j);
                if (stage != G::AdventureInfos.end()) stageName = stage->second.name;
                break;
            }
            name = L("xiaomieyincanwujiang") + " " + Red("Lv" + IntToText(m.level) + WordGap() + heroName) + WordGap() + "(" +
                   stageName + ")";
            break;
        }
        case MISSION_TYPE::Mount: {
            const ItemInfo* info = FindItem(m.targetId);
            name = L("buzhuazuoji") + " " +
                   White("(Lv" + IntToText(info ? info->level : 0) + ")" + WordGap() + (info ? info->name : ""));
            break;
        }
        default:
            break;
    }
    SetText(row, "NameText", name);
    SetText(row, "CountText", CountLine(m));
    SetText(row, "Button/Text", L("wancheng"));
    if (auto* b = row->Get<eng::Button>("Button")) {
        // The handler keeps the id rather than the mission, so a click after hand-in finds nothing
        // in G::Missions and is ignored.
        const int id = m.mId;
        b->AddOnClick([this, id] { OnClickMissionDoneButton(id); });
    }
    if (eng::Node* button = row->TryFind("Button")) button->SetActive(m.currentCount >= m.count);
    SetText(row, "ExpText", "EXP" + Mark(":") + IntToText(GetMissionExp(m.type)));
}

void GameControllerCore::OnClickMissionDoneButton(int missionId) {
    auto found = G::Missions.find(missionId);
    if (found == G::Missions.end()) return;
    // A copy of the shared pointer, not a reference into the map, keeps the mission alive while it
    // is being deleted.
    const std::shared_ptr<Mission> mission = found->second;
    if (mission->currentCount < mission->count) {
        DisplayToast(L("tiaojianweimanzu"));
        return;
    }
    auto& s = G::P->S;
    // Points past the int range are dropped rather than wrapping.
    const int64_t points = static_cast<int64_t>(s.mMissionPoint) + kMissionPoint;
    // The ten points are dropped as a whole, not capped: a balance of 2,147,483,640 stays there,
    // since the sum would be 2,147,483,650.
    if (points <= INT_MAX) s.mMissionPoint = static_cast<int>(points);
    SetText(missionPanel, "CountText", IntToText(s.mMissionPoint));
    // Only Prop missions cost something at hand-in, and only the wanted count is taken, not the
    // whole stock.
    if (mission->type == MISSION_TYPE::Prop)
        PacketReduceItem(mission->targetId, mission->count, 0);
    GainExp(GetMissionExp(mission->type));
    G::D->MissionItemDelete(mission);
    if (eng::Node* row = MissionRow(missionId)) {
        if (eng::Node* button = row->TryFind("Button")) button->SetActive(false);
        row->Destroy();
    }
    CheckNew(NEW_TYPE::Mission);
    AddOneAndCheckAh(AH_TYPE::mMission);
}

void GameControllerCore::OnClickMissionExchangeButton(const std::string& exchangeId) {
    // Text that does not parse becomes 0, and an id without an entry ends the click with no
    // change.
    auto found = G::T->exchangeInfos.find(ParseInt32(exchangeId).value_or(0));
    if (found == G::T->exchangeInfos.end()) return;
    const ExchangeInfo& r = found->second;
    auto& s = G::P->S;
    // An exact balance is enough: 50 points pay a price of 50 and leave 0. This test also keeps
    // the subtraction below from going negative.
    if (s.mMissionPoint < r.point) {
        DisplayToast(L("renwudianshubuzu") + Mark("！"));
        return;
    }
    // Equipment needs a free bag row before the points are spent.
    const ItemInfo* info = FindItem(r.itemId);
    if (info && info->type != "p" && !PacketHasFreeEquipmentRow()) {
        DisplayToast(L("beibaoyimanwufa"));
        return;
    }
    s.mMissionPoint = s.mMissionPoint - r.point;
    SetText(missionPanel, "CountText", IntToText(s.mMissionPoint));
    auto item = CreateItem(r.itemId, r.count, 0, "n");
    PacketAddItem(item);
    DisplayItemToast(*item);
    // Saving comes after both the deduction and the new item, so the two are stored together.
    G::D->SaveTables();
}

// Meant to run once for a panel: each call adds toggle handlers, mission rows and exchange rows
// without removing earlier ones.
void GameControllerCore::OnStartMissionPanel() {
    if (!missionPanel) return;
    eng::Node* p = missionPanel;
    eng::Node* a = p->Find("AScrollView");
    eng::Node* b = p->Find("BScrollView");
    a->SetActive(true);
    b->SetActive(false);
    if (auto* t = p->Get<eng::Toggle>("ToggleGroup/AToggle"))
        t->AddOnValueChanged([a, b](bool on) {
            // The toggle being switched off is ignored; the one switched on sets both views, so
            // one list is visible at a time.
            if (!on) return;
            a->SetActive(true);
            b->SetActive(false);
        });
    if (auto* t = p->Get<eng::Toggle>("ToggleGroup/BToggle"))
        t->AddOnValueChanged([a, b](bool on) {
            if (!on) return;
            b->SetActive(true);
            a->SetActive(false);
        });
    SetText(p, "CountText", IntToText(G::P->S.mMissionPoint));
    for (const auto& [id, mission] : G::Missions) InitMissionItem(mission);

    eng::Node* content = p->Find(kExchangeContent);
    for (const auto& [id, r] : G::T->exchangeInfos) {
        if (!exchangeImageP) break;
        eng::Node* row = app.GetScene().Instantiate(*exchangeImageP, content);
        row->localScale = {1, 1, 1};
        row->SetName(IntToText(id));
        const ItemInfo* info = FindItem(r.itemId);
        // A name of "n" stands for none: the item's own name is used, or an empty text if the item
        // is unknown.
        SetText(row, "NameText", r.name != "n" ? r.name : (info ? info->name : ""));
        SetText(row, "PointText", L("renwudianshu") + Mark(":") + IntToText(r.point));
        SetText(row, "Button/Text", L("DuiHuan"));
        if (auto* button = row->Get<eng::Button>("Button")) {
            // The handler gets its own copy of the row name and parses it back into the exchange
            // id.
            const std::string name = row->Name();
            button->AddOnClick([this, name] { OnClickMissionExchangeButton(name); });
        }
        InitRewardToggle(row, r.itemId, r.count, 0.8f, -220);
    }
}
