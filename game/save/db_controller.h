#pragma once
// The save store: the main file (every game tag) and the integrity file (the MD5 of the main
// file), both in SaveFolders::persistentData, every value encrypted under the save password.
//
// Every write is atomic and a save of the pair is staged so that a crash never leaves a main
// file with a stale hash: the new integrity file is written beside the old one as
// "Shop.db.pending", then the main file replaces the old one, then the pending file replaces
// the old integrity file. The first integrity check of a run completes that last step when the
// pending hash matches the main file, and discards it otherwise.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/atomic_file.h"
#include "engine/tag_store.h"

class Item;
class Mission;
class Hero;
class CharacterSave;

class DbController {
public:
    int codeVersion = 3;
    std::string dbName = "TavrinHollow.db";
    std::string validDbName = "Shop.db";
    std::string encryptStr;
    // Told the text key of a save failure the player should hear about: once per kind of
    // failure until a save succeeds again (the old pair stays; the next save tries again).
    std::function<void(const std::string& textKey)> onSaveFailed;

    // A save failed and none has gone through since.
    bool SavesFailing() const { return !failuresTold_.empty(); }

    // ---- store (single tags, integrity, versions, first run) ----
    void SetPsw(const std::string& psw);
    void Save(const std::string& tag, const std::string& data);
    void Save(const std::string& tag, const char* data) { Save(tag, std::string(data)); }
    void Save(const std::string& tag, int data);
    std::string LoadString(const std::string& tag);
    int LoadInt(const std::string& tag);
    bool CheckIntegrity();
    void SaveIntegrity();
    void FixTables();
    void CopyDb();
    void CreatTables();
    bool IfFirstPlay() const;
    void CloseSqlConnection() {}

    // ---- the fourteen tables ----
    // Reads `main` as start-up would, without keeping anything: every tag start-up reads, by
    // the kind and the reader start-up uses. Throws eng::StoreError naming the tag on a tag of
    // another kind, a value that does not decrypt or parse, or a record newer than this game
    // (start-up would stop on each). Hands back the player record (false when there is none),
    // the bag and the hero records, for the check against the data tables.
    bool ReadAsStartUp(const eng::TagStore& main, ::CharacterSave& player, std::map<int, std::shared_ptr<Item>>& items,
                       std::map<int, std::shared_ptr<Hero>>& heros) const;
    void LoadTables();
    void SaveTables();
    void CharacterLoad();
    void CharacterSave();
    void PacketLoad();
    void PacketSave();
    void MissionLoad();
    void MissionSave();
    void RechargeGiftLoad();
    void RechargeGiftSave();
    void AhLoad();
    void AhSave();
    void AhGiftLoad();
    void AhGiftSave();
    void LevelGiftLoad();
    void LevelGiftSave();
    void ManualGiftLoad();
    void ManualGiftSave();
    void HeroGiftLoad();
    void HeroGiftSave();
    void BookLoad();
    void BookSave();
    void HeroLoad();
    void HeroSave();
    void ManualLoad();
    void ManualSave();
    void CdkeyLoad();
    void CdkeySave();
    void PayIdLoad();
    void PayIdSave();

    // ---- accessors (memory only) ----
    int PacketMaxId() const;
    void PacketItemAdd(const std::shared_ptr<Item>& item);
    void PacketItemDelete(const std::shared_ptr<Item>& item);
    int MissionMaxId() const;
    void MissionItemAdd(const std::shared_ptr<Mission>& mission);
    void MissionItemDelete(const std::shared_ptr<Mission>& mission);
    void CharacterUpdate() {}
    void PacketItemUpdate(const std::shared_ptr<Item>&) {}
    void MissionItemUpdate(const std::shared_ptr<Mission>&) {}

    bool IsGiftDone(int id) const;
    void DoneGift(int id);
    bool IsAhDone(int id) const;
    bool IsAhPointDone(int id) const;
    void DoneAh(int id);
    void DoneAhPoint(int id);
    bool IsAhGiftDone(int id) const;
    void DoneAhGift(int id);
    bool IsLevelGiftDone(int id) const;
    void DoneLevelGift(int id);
    bool IsManualGiftDone(int id) const;
    void DoneManualGift(int id);
    bool IsHeroGiftDone(int id) const;
    void DoneHeroGift(int id);
    bool IsManualDone(int itemId) const;
    bool IsManualPointDone(int itemId) const;
    void DoneManual(int itemId);
    void DoneManualPoint(int itemId);

    int GetBookEnhance(int id) const;
    void SetBookEnhance(int id, int value);
    int GetHeroPoint(const std::string& index) const;
    void SetHeroPoint(const std::string& index, int value);
    std::string GetHeroProperty(const std::string& index) const;
    void SetHeroProperty(const std::string& index, const std::string& value);
    bool IsHeroDone(const std::string& index) const;
    void DoneHero(const std::string& index);

    bool CdkeyContains(const std::string& cdkey) const;
    void CdkeyAdd(const std::string& cdkey);
    bool PayIdContains(const std::string& payId) const;
    void PayIdAdd(const std::string& payId);

    // ---- player identifier ----
    std::string GetAndroidUid() const;
    std::string SetUidToKeychain() const { return GetAndroidUid(); }

    // ---- used by the fatal stop ----
    // Stores the message under "error": with a fresh hash when the pair still matches,
    // without one otherwise. Never raises a further stop.
    void RecordFatalError(const std::string& message);

    std::filesystem::path MainPath() const;
    std::filesystem::path IntegrityPath() const;
    std::filesystem::path PendingIntegrityPath() const;

private:
    // What a file on disk was when it was last read or written here: a change by anyone else
    // (a new inode, size, or modification or status-change time) tells it apart.
    struct FileStamp {
        uint64_t dev = 0, ino = 0, size = 0;
        int64_t mtimeNs = 0, ctimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> StampOf(const std::filesystem::path& file);
    bool PairUnchanged(const std::optional<FileStamp>& main, const std::optional<FileStamp>& integrity) const;
    // The pair as this process last verified or wrote it, parsed.
    struct VerifiedPair {
        FileStamp main, integrity;
        eng::TagStore mainStore, integrityStore;
    };

    // The main file's bytes when they match the stored hash (integrity store in *integrity).
    std::optional<eng::Bytes> MatchingMainBytes(eng::TagStore* integrity = nullptr);
    // Completes or discards a save that a crash interrupted after staging its hash.
    void FinishInterruptedSave();
    void SaveEveryTable();
    // The main file after a passed check, or the fatal stop when it cannot be parsed. The check
    // reads the disk only when the pair is not the one last verified or written here.
    const eng::TagStore& VerifiedMain();
    eng::TagStore OpenMainOrStop() const;
    // Writes the main file and its new hash as a pair (staged, see above).
    void CommitPair(eng::TagStore main);
    // Writes the main file alone (the per-table saves outside a full save).
    void CommitMainOnly(const eng::TagStore& main);
    // A write of a save failed, or all of them succeeded: what the player is told follows these.
    void SaveFailed(const eng::FileError& e);
    void SaveSucceeded() { failuresTold_.clear(); }
    template <class F>
    void SaveOneTable(F&& set);
    template <class F>
    void LoadOneTable(F&& get);

    std::optional<eng::TagStore> batch_;  // the main file while a full load or save runs
    std::optional<VerifiedPair> verified_;
    std::set<std::string> failuresTold_;  // text keys told since the last good save
};
