/*
 * Builds the global state at start-up, converts between wall-clock times and whole seconds, and
 * joins translated text fragments. CreateState empties the data tables, so LoadJsons has to run
 * after it or its rows are lost. The text helpers take their spacing from WordGap, which depends
 * on the language in G::L; with none set they behave as for a language without word gaps.
 */
#include "game/data/g.h"

#include "engine/app.h"
#include "engine/localizer.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <utility>

#include "game/data/common.h"
#include "game/data/numbers.h"
#include "game/model/character.h"

// The engine's clock when a game runs (virtual in the driver and tests), else the system's.
DateTime DateTime::Now() {
    namespace ch = std::chrono;
    const eng::App* app = eng::App::Current();
    int64_t sinceEpoch =
        app ? app->NowMicros()
            : ch::duration_cast<ch::microseconds>(ch::system_clock::now().time_since_epoch()).count();
    std::time_t t = static_cast<std::time_t>(sinceEpoch / 1000000);
    std::tm local{};
    localtime_r(&t, &local);
    // Adding the zone offset makes the count start at local midnight: at UTC+2 the value is 7200
    // seconds ahead of UTC. Only the offset comes from the truncated seconds, so the microseconds
    // survive.
    return {DateTimeKind::Local, sinceEpoch + static_cast<int64_t>(local.tm_gmtoff) * 1000000};
}

int64_t G::DateTimeToUnixTimestamp(const DateTime& dateTime) {
    double seconds = static_cast<double>(dateTime.microseconds) / 1e6;
    // Halves go to the even second: 2500000 microseconds give 2, 3500000 give 4.
    return RoundHalfEvenToInt64(seconds);
}

DateTime G::UnixTimestampToDateTime(const DateTime& target, int64_t timestamp) {
    // Largest number of seconds that still fits once multiplied to microseconds; clamping to it on
    // both sides prevents signed overflow.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 1000000;
    if (timestamp > kMax) timestamp = kMax;
    if (timestamp < -kMax) timestamp = -kMax;
    return {target.kind, timestamp * 1000000};
}

void G::CreateCommon() { COMMON = std::make_shared<Common>(); }

void G::CreateOwnedCollections() {
    Items.clear();
    Missions.clear();
    Cdkeys.clear();
    PayIds.clear();
}

void G::CreateHeros() {
    Heros.clear();
    auto first = std::make_shared<Hero>();
    first->isDone = 1;
    first->point = 0;
    first->property = "cr";
    Heros.emplace(1, first);
    // Fills keys 2 to 499, so every hero id in that range has a record, even for heroes not yet
    // unlocked.
    for (int key = 2; key <= HeroRecordCount; ++key) Heros.emplace(key, std::make_shared<Hero>());
}

void G::CreateDoneFlags() {
    // Each assign sets both size and contents, so valid indexes run from 0 to the count minus one.
    RechargeGifts.assign(RechargeGiftCount, 0);
    Ahs.assign(AhCount, 0);
    AhGifts.assign(AhGiftCount, 0);
    LevelGifts.assign(LevelGiftCount, 0);
    ManualGifts.assign(ManualGiftCount, 0);
    HeroGifts.assign(HeroGiftCount, 0);
    Manuals.assign(ManualCount, 0);
    // Book 1 is owned at enhance 0; no book has key 0.
    Books.assign(BookCount, -1);
    Books[0] = 0;
    Books[1] = 0;
}

void G::CreateCharacters() {
    P = std::make_shared<Character>();
    E = std::make_shared<Character>();
}

void G::CreateDataTables() {
    ItemInfos.clear();
    SmithyInfos.clear();
    ShopInfos.clear();
    AdventureInfos.clear();
    DungeonInfos.clear();
    TowerInfos.clear();
    ExpeditionInfos.clear();
    HeroInfos.clear();
    SkillInfos.clear();
    Enemys.clear();
}

void G::CreateSelections() {
    CS = std::make_shared<SelectedItem>();
    TS = std::make_shared<SelectedItem>();
}

void G::CreateState() {
    CreateCommon();
    CreateOwnedCollections();
    CreateHeros();
    CreateDoneFlags();
    CreateCharacters();
    CreateDataTables();
    CreateSelections();
}

std::string L(std::string_view key) { return G::L ? G::L->Text(key) : std::string(); }
std::string WordGap() { return G::L && G::L->SpacesBetweenWords() ? " " : ""; }
std::string WithCount(const std::string& name, int count) {
    const std::string gap = WordGap();
    // An English name may end in its own word gap ("Achievement points ").
    std::string_view n = name;
    while (!gap.empty() && !n.empty() && n.back() == ' ') n.remove_suffix(1);
    return std::string(n) + gap + "x" + IntToText(count);
}

std::string Mark(std::string_view marks) {
    if (WordGap().empty()) return std::string(marks);
    static constexpr std::pair<std::string_view, std::string_view> kEnglish[] = {
        {"！", "!"}, {"：", ":"}, {":", ":"}, {"+", " +"}, {"【", "["}, {"】", "]"}, {"（", "("}, {"）", ")"}};
    std::string out;
    while (!marks.empty()) {
        bool known = false;
        for (const auto& [wide, english] : kEnglish) {
            // The comparison is by bytes, since a full-width mark takes several in UTF-8.
            if (marks.substr(0, wide.size()) != wide) continue;
            marks.remove_prefix(wide.size());
            out += english;
            // A colon is followed by a space before the value, unless one or a line break follows.
            if (english == ":" && (marks.empty() || (marks[0] != ' ' && marks[0] != '\n'))) out += ' ';
            known = true;
            break;
        }
        if (!known) {
            // Unknown text is copied byte by byte, which leaves multi-byte characters intact.
            out += marks.front();
            marks.remove_prefix(1);
        }
    }
    return out;
}

std::string ListItem(const std::string& name) { return WordGap().empty() ? name + " " : "[" + name + "] "; }
