#pragma once
// The global state of a running game: shared objects, what the player owns, the data tables,
// the running fight and stage, shell flags and settings. Static fields only; every rule
// reads and writes them in place. A scene reload keeps what start-up does not reassign.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/infos.h"
#include "game/data/ordered_map.h"
#include "game/data/records.h"

class Character;
class GameTable;
class DbController;
class CustomAudio;
class Common;
namespace eng {
class Localizer;
class HostBridge;
}  // namespace eng

// A point in time on a wall clock of one kind, as whole microseconds since 1970-01-01
// 00:00:00 on that same clock (for a local time: local midnight, not UTC).
enum class DateTimeKind { Unspecified, Utc, Local };

struct DateTime {
    DateTimeKind kind = DateTimeKind::Unspecified;
    int64_t microseconds = 0;

    // The system's current local time.
    static DateTime Now();
};

class G {
public:
    G() = delete;

    // Shared objects, created by start-up.
    static inline std::shared_ptr<Common> COMMON;
    static inline std::shared_ptr<CustomAudio> A;
    static inline std::shared_ptr<Character> P;
    static inline std::shared_ptr<Character> E;
    static inline std::shared_ptr<GameTable> T;
    static inline std::shared_ptr<DbController> D;
    static inline std::shared_ptr<eng::Localizer> L;
    static inline std::shared_ptr<SelectedItem> CS;
    static inline std::shared_ptr<SelectedItem> TS;

    // Owned and saved. Items and missions by record id, heroes by hero table id.
    static inline std::map<int, std::shared_ptr<Item>> Items;
    static inline std::map<int, std::shared_ptr<Mission>> Missions;
    static inline std::map<int, std::shared_ptr<Hero>> Heros;
    static inline std::vector<std::string> Cdkeys;
    static inline std::vector<std::string> PayIds;
    // Done flags, indexed directly by table key (Manuals by item id).
    static inline std::vector<int> RechargeGifts;
    static inline std::vector<int> Ahs;
    static inline std::vector<int> AhGifts;
    static inline std::vector<int> LevelGifts;
    static inline std::vector<int> ManualGifts;
    static inline std::vector<int> HeroGifts;
    static inline std::vector<int> Books;  // -1 not owned, else the book's enhance level
    static inline std::vector<int> Manuals;

    static constexpr int HeroRecordCount = 499;
    static constexpr int RechargeGiftCount = 100;
    static constexpr int AhCount = 1000;
    static constexpr int AhGiftCount = 100;
    static constexpr int LevelGiftCount = 200;
    static constexpr int ManualGiftCount = 100;
    static constexpr int HeroGiftCount = 100;
    static constexpr int BookCount = 100;
    static constexpr int ManualCount = 1000;

    // Data tables, read once while loading.
    static inline std::map<int, ItemInfo> ItemInfos;
    static inline std::map<int, SmithyInfo> SmithyInfos;
    static inline std::map<int, ShopInfo> ShopInfos;
    static inline std::map<int, AdventureInfo> AdventureInfos;
    static inline std::map<int, DungeonInfo> DungeonInfos;
    static inline std::map<int, TowerInfo> TowerInfos;
    static inline std::map<int, ExpeditionInfo> ExpeditionInfos;
    static inline OrderedMap<std::string, SkillInfo> SkillInfos;  // in the order of the table
    static inline std::map<std::string, HeroInfo> HeroInfos;      // keys compared as bytes

    // The running fight and stage; never saved.
    static inline std::map<int, Enemy> Enemys;
    static inline int fightType = 0;
    static inline int fightCount = 0;
    static inline int fightSpeed = 0;
    static inline int difficulty = 0;
    static inline int dungeonId = 0;
    static inline int expeditionId = 0;
    static inline int reliveCount = 0;
    static inline bool isFightStoping = false;
    static inline bool isFirstAttack = false;
    static inline int killEnemyCount = 0;
    static inline int autoFightCount = 0;
    static inline int mathResult = 0;
    static inline int64_t mathTime = 0;
    static inline int pkPid = 0;
    static inline int pkTargetPid = 0;

    // Shell state; never saved.
    static inline std::string helpMessage;
    static inline int loadProgress = 0;
    static inline std::vector<int> clickRecords;
    static inline std::shared_ptr<eng::HostBridge> android;  // empty off the phone host
    static inline bool ifAfterLoading = false;
    static inline bool ifBackupSuccess = false;
    static inline bool ifCanShowVideoStatus = false;
    static inline bool ifCanRewardInterstitial = false;
    static inline bool ifGoogleBillingSupported = false;
    static inline int64_t lastInterstitialAdTimestamp = 0;
    static inline int64_t lastShowVideoTimestamp = 0;

    // Settings. email and serverIp are defaults that the app's settings replace.
    static inline std::string language = "en";
    static inline int music = 1;
    static inline int effect = 1;
    static inline int battleEffect = 1;
    static inline int rating = 0;
    static inline int interstitial = 0;
    static inline int autoLevelUp = 0;
    static inline std::string email = "support@tavrinhollow.example";
    static inline std::string serverIp = "127.0.0.1:8443";

    // Whole seconds from 1970-01-01 00:00:00 on the argument's own clock; halves to even.
    static int64_t DateTimeToUnixTimestamp(const DateTime& dateTime);
    // 1970-01-01 00:00:00 on the clock of target, plus timestamp seconds.
    static DateTime UnixTimestampToDateTime(const DateTime& target, int64_t timestamp);

    // The fatal stop: records why and ends the run; never returns.
    [[noreturn]] static void Freeze(const std::string& message);
    // MD5 as 32 upper-case hexadecimal digits; the text form digests its UTF-8 bytes.
    static std::string Md5Sum(const std::vector<uint8_t>& inputBytes);
    static std::string Md5Sum(std::string_view input);

    // What start-up creates of the state, in its order: the limits, the empty owned
    // collections, the 499 heroes (hero 1 unlocked with "cr"), the done flags (book 1 owned),
    // the player and the enemy, the empty data tables and enemy queue, the two selections.
    // Each step replaces what was there; CreateState runs them all in that order.
    static void CreateCommon();
    static void CreateOwnedCollections();
    static void CreateHeros();
    static void CreateDoneFlags();
    static void CreateCharacters();
    static void CreateDataTables();
    static void CreateSelections();
    static void CreateState();
};

// The current language's text of a key; empty when the key has none or before languages exist.
std::string L(std::string_view key);
// What goes between two words joined from separate texts: a space in English, nothing in Chinese.
std::string WordGap();
// A name and its count: "Diamonds x10" in English, "钻石x10" in Chinese.
std::string WithCount(const std::string& name, int count);
// Marks that join texts ("！", "：", "【", "】", "（", "）", a label's ":" or "+", and spaces): as
// given in Chinese; where words are spaced, the English marks and spacing ("！" "!", "：" and ":"
// ": ", "+" " +" as in "Attack +3", "【" "[", ...). A colon brings its own space, so "： " is ": ".
// An opening bracket after a word wants WordGap() before it.
std::string Mark(std::string_view marks);
// One entry of a list that is joined into a line: "name " in Chinese, "[name] " where words are
// spaced, so that names of several words do not run together.
std::string ListItem(const std::string& name);
