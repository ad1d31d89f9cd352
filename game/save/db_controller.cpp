/*
 * Keeps the game's state in two files of the persistent-data folder: a main store of tagged values
 * and an integrity file with the main file's MD5. VerifiedMain finishes an interrupted save,
 * compares file stamps with its cached pair, hashes again if they differ and freezes the game on a
 * mismatch. Writers change a copy of that store and pass it to CommitPair, which replaces both
 * files. Full loads and saves put the store in batch_ for the per-table functions, which otherwise
 * open the main file themselves. The accessors at the end change the G globals in memory, which
 * reach the disk with a later save.
 */
#include "game/save/db_controller.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>
#include <sys/stat.h>

#include "engine/app.h"
#include "engine/atomic_file.h"
#include "engine/crypto.h"
#include "engine/log.h"
#include "game/data/g.h"
#include "game/data/records.h"
#include "game/model/character.h"
#include "game/save/fatal_stop.h"
#include "game/save/save_folders.h"
#include "game/save/save_types.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTampered = "db have been change outside game!";
constexpr const char* kIntegrityTag = "integrity";
constexpr const char* kDeviceIdFile = "device-id";

// Clears the batch when a full load or save ends, however it ends.
struct BatchGuard {
    // Held by reference, so the guard must not outlive the controller. A batch left set would make
    // later single-table calls use that old copy instead of the file.
    std::optional<eng::TagStore>& batch;
    ~BatchGuard() { batch.reset(); }
};

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// An empty string passes, so a caller must test the length as well.
bool IsLowerHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A done-flag test beyond the stored array reads as "not done".
int FlagAt(const std::vector<int>& a, int id, int absent = 0) {
    // The caller picks the value for an id outside the array: 0 for done flags, -1 for books.
    if (id < 0 || static_cast<size_t>(id) >= a.size()) return absent;
    return a[static_cast<size_t>(id)];
}
// A set beyond the stored array (a shorter array from an older store) grows it; a negative id
// changes nothing.
void SetFlagAt(std::vector<int>& a, int id, int value, int fill = 0) {
    if (id < 0) {
        eng::Log("flag id out of range: " + std::to_string(id));
        return;
    }
    // The new slots take the fill value: with three entries and id 5 the array grows to six, and
    // entries 3 and 4 hold the fill.
    if (static_cast<size_t>(id) >= a.size()) a.resize(static_cast<size_t>(id) + 1, fill);
    a[static_cast<size_t>(id)] = value;
}

template <class Map>
int SmallestFreeKey(const Map& m) {
    // Keys are ascending: the first gap from 1 upward is the answer.
    int want = 1;
    // This relies on an ordered map. Keys 1, 2 and 4 give 3; keys 1 and 2 give 3 as well; an empty
    // map gives 1. Keys below 1 are passed over.
    for (const auto& [key, value] : m) {
        if (key < want) continue;
        if (key > want) break;
        ++want;
    }
    return want;
}

// Goes from the index to the hero's table entry and from its id to the saved hero. A miss at
// either step gives null, on which the getters below return a default and the setters do nothing.
std::shared_ptr<Hero> HeroOf(const std::string& index) {
    auto info = G::HeroInfos.find(index);
    if (info == G::HeroInfos.end()) return nullptr;
    auto h = G::Heros.find(info->second.id);
    if (h == G::Heros.end()) return nullptr;
    return h->second;
}

}  // namespace

// ---------------------------------------------------------------- paths and password

fs::path DbController::MainPath() const { return SaveFolders::persistentData / dbName; }
fs::path DbController::IntegrityPath() const { return SaveFolders::persistentData / validDbName; }
// The pending file sits beside the integrity file under a longer name, so a rename within one
// folder can put it in place.
fs::path DbController::PendingIntegrityPath() const {
    fs::path p = IntegrityPath();
    p += ".pending";
    return p;
}

// Appends to the password and does not replace it. It must be complete before the first load or
// save, because tags are read with the same string they were written with.
void DbController::SetPsw(const std::string& psw) { encryptStr += psw; }

// The main file alone decides, which is why CopyDb removes the main file it wrote when the copy
// cannot be completed.
bool DbController::IfFirstPlay() const { return !eng::FileExists(MainPath()); }

// ---------------------------------------------------------------- integrity

std::optional<DbController::FileStamp> DbController::StampOf(const fs::path& file) {
    struct stat st {};
    // A failed stat counts as no stamp, and PairUnchanged takes a missing stamp for a change.
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    FileStamp f;
    f.dev = static_cast<uint64_t>(st.st_dev);
    f.ino = static_cast<uint64_t>(st.st_ino);
    f.size = static_cast<uint64_t>(st.st_size);
    // The seconds are widened before the multiplication so that nanoseconds since the epoch fit: 2
    // s and 5 ns become 2000000005.
    f.mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    f.ctimeNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    return f;
}

// Gives the main file's bytes if their MD5 equals the stored hash, and nothing when a file is
// missing, unreadable or different. It does not freeze, so the caller decides what a mismatch
// means.
std::optional<eng::Bytes> DbController::MatchingMainBytes(eng::TagStore* integrityOut) {
    auto main = eng::ReadWholeFile(MainPath());
    if (!main) return std::nullopt;
    std::string stored;
    try {
        auto integrity = eng::TagStore::Open(IntegrityPath());
        auto hash = integrity.GetString(kIntegrityTag, encryptStr);
        if (!hash) return std::nullopt;
        stored = *hash;
        // Handed over before the hashes are compared, so the caller may use it only when bytes are
        // returned.
        if (integrityOut) *integrityOut = std::move(integrity);
    } catch (const eng::StoreError&) {
        return std::nullopt;  // an unreadable integrity file is a mismatch
    }
    if (stored != G::Md5Sum(*main)) return std::nullopt;
    return main;
}

// A pending file means a save stopped before its last rename. If its hash matches the main file,
// the new main file is in place and the rename is made now; otherwise the old pair still stands
// and the pending file is dropped.
void DbController::FinishInterruptedSave() {
    fs::path pending = PendingIntegrityPath();
    if (!eng::FileExists(pending)) return;
    // The files on disk may be about to change, so the cached pair can no longer speak for them.
    verified_.reset();
    bool matches = false;
    try {
        auto hash = eng::TagStore::Open(pending).GetString(kIntegrityTag, encryptStr);
        auto main = eng::ReadWholeFile(MainPath());
        matches = hash && main && *hash == G::Md5Sum(*main);
    } catch (const eng::StoreError&) {
        matches = false;
    }
    try {
        if (matches) {
            eng::RenameFile(pending, IntegrityPath());
            eng::SyncFolder(SaveFolders::persistentData);
            eng::Log("save store: finished an interrupted save");
        } else {
            eng::RemoveFileIfPresent(pending);
            eng::Log("save store: discarded an interrupted save");
        }
    } catch (const eng::FileError& e) {
        // A failed rename or removal is just logged; the check that called this then judges the
        // files as they are.
        eng::Log(std::string("save store: ") + e.what());
    }
}

// Equal stamps of both files stand in for reading and hashing them again. With no cached pair the
// answer is no.
bool DbController::PairUnchanged(const std::optional<FileStamp>& main, const std::optional<FileStamp>& integrity) const {
    return verified_ && main && integrity && verified_->main == *main && verified_->integrity == *integrity;
}

bool DbController::CheckIntegrity() {
    FinishInterruptedSave();
    // The cheap test comes first; the files are read and hashed only when a stamp differs or
    // nothing is cached.
    if (PairUnchanged(StampOf(MainPath()), StampOf(IntegrityPath()))) return true;
    if (MatchingMainBytes()) return true;
    // Freeze does not return, which is why no value follows it here or in the other functions that
    // end with it.
    G::Freeze(kTampered);
}

// The returned reference points into verified_ and ends when that is reset or replaced. Callers
// that go on to commit take a copy first, since CommitPair resets it.
const eng::TagStore& DbController::VerifiedMain() {
    FinishInterruptedSave();
    // Stamped before reading: a change made while the files are read shows at the next check.
    auto mainStamp = StampOf(MainPath());
    auto integrityStamp = StampOf(IntegrityPath());
    if (PairUnchanged(mainStamp, integrityStamp)) return verified_->mainStore;
    // Dropped before the files are read, so a failure below leaves no old pair behind.
    verified_.reset();
    eng::TagStore integrity;
    auto main = MatchingMainBytes(&integrity);
    if (!main) G::Freeze(kTampered);
    try {
        // The bytes that were hashed are the ones parsed, so the store cannot differ from what was
        // checked. A missing stamp is kept as zeros, which makes the next check read the files
        // again.
        verified_ = VerifiedPair{mainStamp.value_or(FileStamp{}), integrityStamp.value_or(FileStamp{}),
                                 eng::TagStore::FromBytes(*main, dbName), std::move(integrity)};
    } catch (const eng::StoreError& e) {
        eng::Log(std::string("save store: ") + e.what());
        G::Freeze(kTampered);
    }
    return verified_->mainStore;
}

// Reads the main file without comparing its hash. The single-table functions use it outside a
// batch, where the hash may be out of date until SaveIntegrity runs.
eng::TagStore DbController::OpenMainOrStop() const {
    try {
        return eng::TagStore::Open(MainPath());
    } catch (const eng::StoreError& e) {
        eng::Log(std::string("save store: ") + e.what());
        G::Freeze(kTampered);
    }
}

// Makes the hash anew from the main file as it lies on disk, which completes a table written by
// CommitMainOnly. It checks nothing first, so whatever the main file holds is accepted from here
// on.
void DbController::SaveIntegrity() {
    if (FatalStopUnderWay()) return;
    auto main = eng::ReadWholeFile(MainPath());
    if (!main) {
        eng::Log("save store: no main file to hash");
        return;
    }
    eng::TagStore integrity;
    try {
        integrity = eng::TagStore::Open(IntegrityPath());
    } catch (const eng::StoreError&) {
        // An unreadable integrity file is replaced by a new store; a readable one keeps its other
        // tags.
        integrity = eng::TagStore();
    }
    integrity.SetString(kIntegrityTag, G::Md5Sum(*main), encryptStr);
    try {
        integrity.Commit(IntegrityPath());
    } catch (const eng::FileError& e) {
        eng::Log(std::string("save store: ") + e.what());
    }
}

// The main file's rename is the turning point: before it the old pair is whole, after it the
// pending hash can finish the new one. Takes the store by value because it moves it into the cache
// on success.
void DbController::CommitPair(eng::TagStore main) {
    // Serialized once, so the hash is taken from the same bytes that are written.
    eng::Bytes bytes = main.ToBytes();
    eng::TagStore integrity;
    // The cached integrity store is reused only while its file still carries the same stamp;
    // otherwise the file is read again.
    if (verified_ && StampOf(IntegrityPath()) == verified_->integrity) {
        integrity = std::move(verified_->integrityStore);
    } else {
        try {
            integrity = eng::TagStore::Open(IntegrityPath());
        } catch (const eng::StoreError&) {
            integrity = eng::TagStore();
        }
    }
    verified_.reset();  // the pair on disk is about to change
    integrity.SetString(kIntegrityTag, G::Md5Sum(bytes), encryptStr);
    // Staged in the same folder, so the rename replaces the main file in one step and a reader
    // sees the old or the new file, not a part of one.
    fs::path staged = MainPath();
    staged += ".tmp";
    try {
        // A torn pending file is harmless: it is used only when its hash matches the main file.
        // The pending hash (bytes and name) must be on the disk before the main file can be;
        // the three flushes depend on nothing but the writes, so they wait for the disk at once.
        const eng::Bytes pending = integrity.ToBytes();
        const eng::FileBytes files[] = {{PendingIntegrityPath(), pending}, {staged, bytes}};
        eng::WriteFilesDurable(files, SaveFolders::persistentData);
        eng::RenameFile(staged, MainPath());
    } catch (const eng::FileError& e) {
        // The main file not replaced: the old pair stays whole.
        eng::RemoveFileIfPresent(PendingIntegrityPath());
        eng::RemoveFileIfPresent(staged);
        SaveFailed(e);
        return;
    }
    try {
        // From here the save survives a power cut: the next check finishes it from the pending
        // file if the last rename is lost.
        eng::SyncFolder(SaveFolders::persistentData);
        eng::RenameFile(PendingIntegrityPath(), IntegrityPath());
    } catch (const eng::FileError& e) {
        // Nothing is lost: the next check completes the pair from the pending file.
        eng::LogProblem(std::string("save not completed: ") + e.what());
        // The cache stays empty here, so the next check meets the pending file first and then
        // reads the pair from disk.
        return;
    }
    SaveSucceeded();
    // Stamped after the renames, because the new files have their own inode and times. Without
    // both stamps nothing is cached and the next check reads the pair.
    auto mainStamp = StampOf(MainPath());
    auto integrityStamp = StampOf(IntegrityPath());
    if (mainStamp && integrityStamp) verified_ = VerifiedPair{*mainStamp, *integrityStamp, std::move(main), std::move(integrity)};
}

// Leaves the stored hash as it was, so the pair does not match until SaveIntegrity follows. A full
// check made in between would freeze the game.
void DbController::CommitMainOnly(const eng::TagStore& main) {
    try {
        main.Commit(MainPath());
    } catch (const eng::FileError& e) {
        SaveFailed(e);
        return;
    }
    SaveSucceeded();
}

void DbController::SaveFailed(const eng::FileError& e) {
    eng::Log(std::string("save failed: ") + e.what());
    const int code = e.Code();
    // A full disk and an exhausted quota share one message key, as do a read-only file system and
    // missing rights. Other codes fall to the last key.
    const char* key = code == ENOSPC || code == EDQUOT                  ? "saveFailed.diskFull"
                      : code == EROFS || code == EACCES || code == EPERM ? "saveFailed.readOnly"
                                                                         : "saveFailed.other";
    // Once per kind until a save succeeds: the terminal and the player hear of it, not of
    // every later save that fails the same way.
    if (!failuresTold_.insert(key).second) return;
    eng::LogProblem(std::string("the game could not be saved: ") + e.what());
    // During a fatal stop the callback is left out, and the failure goes to the log alone.
    if (onSaveFailed && !FatalStopUnderWay()) onSaveFailed(key);
}

// Stores the message under the "error" tag. It goes through MatchingMainBytes because VerifiedMain
// would freeze on a mismatch, and this must return quietly instead.
void DbController::RecordFatalError(const std::string& message) {
    // Without a password the tags cannot be read or written, and without a main file there is
    // nothing to add to.
    if (encryptStr.empty() || !eng::FileExists(MainPath())) return;
    // A pair that does not match is left exactly as it is: putting back the good file must
    // still recover the game, so neither file is rewritten and no hash is made anew.
    FinishInterruptedSave();
    // Dropping the cache forces the files to be read and hashed instead of accepting equal stamps.
    verified_.reset();
    auto bytes = MatchingMainBytes();
    if (!bytes) return;
    eng::TagStore main;
    try {
        main = eng::TagStore::FromBytes(*bytes, dbName);
    } catch (const eng::StoreError&) {
        return;  // a file that cannot be parsed keeps its bytes
    }
    main.SetString("error", message, encryptStr);
    CommitPair(std::move(main));
}

// ---------------------------------------------------------------- single tags

void DbController::Save(const std::string& tag, const std::string& data) {
    if (FatalStopUnderWay()) return;
    // A copy is changed, not the cached store, so the cache matches the disk until CommitPair
    // replaces both. Each such call rewrites the whole main file, so many values are better saved
    // through SaveTables.
    eng::TagStore main = VerifiedMain();
    main.SetString(tag, data, encryptStr);
    CommitPair(std::move(main));
}

// The same path as the text version, but the tag is stored as an integer and must be read with
// LoadInt.
void DbController::Save(const std::string& tag, int data) {
    if (FatalStopUnderWay()) return;
    eng::TagStore main = VerifiedMain();
    main.SetInt(tag, data, encryptStr);
    CommitPair(std::move(main));
}

std::string DbController::LoadString(const std::string& tag) {
    const eng::TagStore& main = VerifiedMain();
    try {
        // A tag that was never saved reads as empty text; a tag that cannot be read stops the
        // game.
        return main.GetString(tag, encryptStr).value_or("");
    } catch (const eng::StoreError& e) {
        eng::Log(std::string("save store: ") + e.what());
        G::Freeze(kTampered);
    }
}

int DbController::LoadInt(const std::string& tag) {
    const eng::TagStore& main = VerifiedMain();
    try {
        // A tag that was never saved reads as 0, so a caller cannot tell it from a stored 0.
        return main.GetInt(tag, encryptStr).value_or(0);
    } catch (const eng::StoreError& e) {
        eng::Log(std::string("save store: ") + e.what());
        G::Freeze(kTampered);
    }
}

// ---------------------------------------------------------------- versions and first run

void DbController::FixTables() {
    // One check: the version is read from the store that has just passed it.
    const eng::TagStore& main = VerifiedMain();
    int v = 0;
    try {
        v = main.GetInt("version", encryptStr).value_or(0);
    } catch (const eng::StoreError& e) {
        eng::Log(std::string("save store: ") + e.what());
        G::Freeze(kTampered);
    }
    eng::Log("db codeversion=" + std::to_string(v));
    // A store from a newer game is refused before anything is written to it. A missing version
    // reads as 0 and is stopped by the test after this one.
    if (v > codeVersion) G::Freeze("cannot use high version db in old version game");
    if (v <= 1) G::Freeze("version 1 can not work");
    // CreatTables writes version 2, so a store it made is raised to 3 here. Save replaces the
    // cached pair, so the reference main must not be used after this line.
    if (v == 2) Save("version", 3);
}

// Installs the shipped pair in the order of a normal save: integrity file as pending, then the
// main file, then the rename. If a step fails, what was written is removed and CannotStart is
// thrown.
void DbController::CopyDb() {
    verified_.reset();
    std::error_code ec;
    fs::create_directories(SaveFolders::persistentData, ec);
    const fs::path from = SaveFolders::InitialPair();
    auto mainBytes = eng::ReadWholeFile(from / dbName);
    auto integrityBytes = eng::ReadWholeFile(from / validDbName);
    // Both files are replaced, the integrity file staged first, so the pair always comes from
    // one source and a crash half-way is finished or undone by the next check.
    std::string failure;
    auto failed = [&](const eng::FileError& e) {
        eng::Log(std::string("save store: ") + e.what());
        // The first failure is kept for the final message; later ones are usually its consequence
        // and go to the log.
        if (!failure.empty()) return;
        // Code 0 means no system error number is given, so the exception's own text is used.
        // Otherwise the system's text is taken, its first letter lowered because it follows a
        // colon.
        if (e.Code() == 0) {
            failure = e.what();
        } else {
            failure = std::strerror(e.Code());
            failure[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(failure[0])));
        }
    };
    if (!mainBytes || !integrityBytes) failure = "the shipped save files are missing from " + from.string();
    bool staged = false;
    if (integrityBytes) {
        try {
            eng::WriteFileAtomic(PendingIntegrityPath(), *integrityBytes);
            staged = true;
        } catch (const eng::FileError& e) {
            failed(e);
        }
    }
    bool mainCopied = false;
    if (mainBytes) {
        try {
            // A crash before this write leaves a pending file that does not match the old main
            // file and is discarded. A crash after it leaves one that matches, and the next check
            // renames it.
            eng::WriteFileAtomic(MainPath(), *mainBytes);
            mainCopied = true;
        } catch (const eng::FileError& e) {
            failed(e);
        }
    }
    eng::Log(mainCopied ? "copydb success" : "copydb fail");
    bool integrityCopied = false;
    // With the hash not staged, a copied main file would have no matching partner, so the rename
    // is skipped and the clean-up below removes it.
    if (staged && mainCopied) {
        try {
            eng::RenameFile(PendingIntegrityPath(), IntegrityPath());
            eng::SyncFolder(SaveFolders::persistentData);
            integrityCopied = true;
        } catch (const eng::FileError& e) {
            failed(e);
        }
    }
    eng::Log(integrityCopied ? "copyValidDb success" : "copyValidDb fail");
    eng::Log("path=" + SaveFolders::persistentData.string());
    if (integrityCopied) return;
    // No half pair is left behind: the next start is a first start again, never a store that
    // looks tampered with because the disk refused a write. Only what this copy wrote goes: an
    // integrity file already there may belong to a main file that is only out of place.
    eng::RemoveFileIfPresent(PendingIntegrityPath());
    if (mainCopied) eng::RemoveFileIfPresent(MainPath());
    throw eng::CannotStart("cannot create the save files: " + failure);
}

// The fourteen saved tables, in their fixed order, into the batch under way.
void DbController::SaveEveryTable() {
    // Inside the class this name means the member function, so the type is written
    // ::CharacterSave. The calls expect batch_ to be set; without it each one would commit the
    // main file alone, leaving the hash behind.
    CharacterSave();
    PacketSave();
    MissionSave();
    RechargeGiftSave();
    AhSave();
    AhGiftSave();
    LevelGiftSave();
    ManualGiftSave();
    HeroGiftSave();
    BookSave();
    HeroSave();
    ManualSave();
    CdkeySave();
    PayIdSave();
}

void DbController::CreatTables() {
    std::string uid = GetAndroidUid();
    // The identifier is empty when the device id could not be written, and no store is made
    // without one.
    if (uid.empty()) G::Freeze("Set Uid To Keychain false");
    // Set before the tables are saved, because CharacterSave stores G::P->S as it stands.
    G::P->S.mUID = uid;

    std::error_code ec;
    fs::create_directories(SaveFolders::persistentData, ec);
    // Starts from an empty store and not from VerifiedMain, since a new store has no pair to check
    // yet. Tags of an older main file are therefore not carried over.
    batch_.emplace();
    BatchGuard guard{batch_};
    SaveEveryTable();
    eng::TagStore& m = *batch_;
    verified_.reset();
    m.SetString("language", "en", encryptStr);
    m.SetInt("music", 1, encryptStr);
    m.SetInt("effect", 1, encryptStr);
    m.SetInt("battleEffect", 1, encryptStr);
    m.SetInt("rating", 0, encryptStr);
    m.SetString("error", "", encryptStr);
    m.SetString("receipt", "", encryptStr);
    m.SetInt("interstitial", 0, encryptStr);
    // Written as 2, which FixTables accepts and raises to 3.
    m.SetInt("version", 2, encryptStr);
    m.SetInt("firstGame", 1, encryptStr);
    CommitPair(std::move(m));
}

// ---------------------------------------------------------------- full load and save


template <class F>
void DbController::LoadOneTable(F&& get) {
    // A load of a tag that was never saved keeps the start-up default; a damaged tag is the
    // fatal stop of a changed store.
    try {
        // Within a full load the tables come from one store that has been checked; alone, the main
        // file is opened for this one table.
        if (batch_) {
            get(*batch_);
        } else {
            eng::TagStore main = OpenMainOrStop();
            get(main);
        }
    } catch (const eng::StoreError& e) {
        eng::Log(std::string("save store: ") + e.what());
        G::Freeze(kTampered);
    }
}

template <class F>
void DbController::SaveOneTable(F&& set) {
    if (FatalStopUnderWay()) return;
    // Within a batch this changes memory only, and the caller's CommitPair writes the tables
    // together.
    if (batch_) {
        set(*batch_);
        return;
    }
    // Alone (the restore answer): the table is written, the hash is left to SaveIntegrity.
    eng::TagStore main = OpenMainOrStop();
    set(main);
    // The other tags were read from the file just before, so they are written back unchanged
    // beside the new table.
    CommitMainOnly(main);
}

namespace {

// A record newer than this game is refused, not the fatal stop that loading would make of it:
// this is a check of a store, not a load.
template <class S>
struct Trial {
    S inner;
    template <class R>
    void Write(const R& record, eng::SaveWriter& w) const {
        inner.Write(record, w);
    }
    auto Read(eng::SaveReader& r) const {
        // The version is read from a copy, so r still stands at the start of the record when the
        // inner Read takes the version again.
        eng::SaveReader peek = r;
        if (peek.ReadInt() > inner.codeVersion) throw eng::StoreError("record newer than this game");
        return inner.Read(r);
    }
};

}  // namespace

// Reads a store as a start would, but into the caller's objects and not the G globals. A bad tag
// throws StoreError. The items and heroes are filled before the character is reached, so on false
// or a throw they may already have changed.
bool DbController::ReadAsStartUp(const eng::TagStore& m, ::CharacterSave& player,
                                 std::map<int, std::shared_ptr<Item>>& items,
                                 std::map<int, std::shared_ptr<Hero>>& heros) const {
    const std::string& psw = encryptStr;
    // A tag never saved keeps start-up's default; one of another kind stops start-up.
    auto present = [&](const char* tag, eng::TagKind kind) {
        // An absent tag answers false and is skipped; a tag of the wrong kind throws instead of
        // being taken for absent.
        auto have = m.KindOf(tag);
        if (have && *have != kind) throw eng::StoreError(std::string(tag) + " is not of the kind the game reads");
        return have.has_value();
    };
    // The values are thrown away: reading them shows that they can be read, since a damaged one
    // throws.
    for (const char* tag : {"version", "music", "effect", "battleEffect", "rating", "interstitial", "firstGame"})
        if (present(tag, eng::TagKind::Int)) m.GetInt(tag, psw);
    for (const char* tag : {"language", "error"})
        if (present(tag, eng::TagKind::String)) m.GetString(tag, psw);
    for (const char* tag : {"tb_gift", "tb_ah", "tb_ahGift", "tb_levelGift", "tb_manualGift", "tb_heroGift", "tb_book",
                            "tb_manual"})
        if (present(tag, eng::TagKind::IntArray)) m.GetIntArray(tag, psw);
    for (const char* tag : {"tb_cdkey", "tb_payId"})
        if (present(tag, eng::TagKind::StringList)) m.GetStringList(tag, psw);
    if (present("tb_packet", eng::TagKind::RecordMap))
        if (auto v = m.GetRecordMap<decltype(G::Items)>("tb_packet", Trial<SaveType_Item>{}, psw)) items = std::move(*v);
    if (present("tb_mission", eng::TagKind::RecordMap))
        m.GetRecordMap<decltype(G::Missions)>("tb_mission", Trial<SaveType_Mission>{}, psw);
    if (present("tb_hero", eng::TagKind::RecordMap))
        if (auto v = m.GetRecordMap<decltype(G::Heros)>("tb_hero", Trial<SaveType_Hero>{}, psw)) heros = std::move(*v);
    // The character decides the result: a store without one gives false even when its other tags
    // read well.
    if (!present("tb_character", eng::TagKind::Record)) return false;
    auto s = m.GetRecord<::CharacterSave>("tb_character", Trial<SaveType_Character>{}, psw);
    if (s) player = *s;
    return s.has_value();
}

void DbController::LoadTables() {
    // The batch is a copy of the checked store, so the tables below come from one state of the
    // file. A table whose tag is absent leaves its global as it was.
    batch_ = VerifiedMain();
    BatchGuard guard{batch_};
    CharacterLoad();
    PacketLoad();
    MissionLoad();
    RechargeGiftLoad();
    AhLoad();
    AhGiftLoad();
    LevelGiftLoad();
    ManualGiftLoad();
    HeroGiftLoad();
    BookLoad();
    HeroLoad();
    ManualLoad();
    CdkeyLoad();
    PayIdLoad();
}

void DbController::SaveTables() {
    if (FatalStopUnderWay()) return;
    // Starting from the stored tags and not an empty store keeps the ones no table writes, such as
    // the language and the music setting.
    batch_ = VerifiedMain();
    BatchGuard guard{batch_};
    SaveEveryTable();
    CommitPair(std::move(*batch_));
}


// Makes a Load and a Save from one line: Name gives the method names and Kind the store calls, so
// RechargeGift with IntArray yields RechargeGiftLoad using GetIntArray. The copy through a vector
// of Element lets the global have another element type. An absent tag leaves the global alone,
// while a stored empty list empties it.
#define TH_LIST_TABLE(Name, Tag, Global, Element, Kind)                                          \
    void DbController::Name##Load() {                                                            \
        LoadOneTable([&](const eng::TagStore& doc) {                                             \
            if (auto v = doc.Get##Kind(Tag, encryptStr)) G::Global.assign(v->begin(), v->end()); \
        });                                                                                      \
    }                                                                                            \
    void DbController::Name##Save() {                                                            \
        SaveOneTable([&](eng::TagStore& doc) {                                                   \
            std::vector<Element> v(G::Global.begin(), G::Global.end());                          \
            doc.Set##Kind(Tag, v, encryptStr);                                                   \
        });                                                                                      \
    }

// The tags and kinds here must agree with the lists in ReadAsStartUp; a table added here also
// needs its calls in LoadTables and SaveEveryTable.
TH_LIST_TABLE(RechargeGift, "tb_gift", RechargeGifts, int32_t, IntArray)
TH_LIST_TABLE(Ah, "tb_ah", Ahs, int32_t, IntArray)
TH_LIST_TABLE(AhGift, "tb_ahGift", AhGifts, int32_t, IntArray)
TH_LIST_TABLE(LevelGift, "tb_levelGift", LevelGifts, int32_t, IntArray)
TH_LIST_TABLE(ManualGift, "tb_manualGift", ManualGifts, int32_t, IntArray)
TH_LIST_TABLE(HeroGift, "tb_heroGift", HeroGifts, int32_t, IntArray)
TH_LIST_TABLE(Book, "tb_book", Books, int32_t, IntArray)
TH_LIST_TABLE(Manual, "tb_manual", Manuals, int32_t, IntArray)
TH_LIST_TABLE(Cdkey, "tb_cdkey", Cdkeys, std::string, StringList)
TH_LIST_TABLE(PayId, "tb_payId", PayIds, std::string, StringList)
#undef TH_LIST_TABLE

void DbController::CharacterLoad() {
    LoadOneTable([&](const eng::TagStore& doc) {
        // The whole record is replaced at once, so anything set in G::P->S before the load is lost
        // when the tag exists.
        if (auto s = doc.GetRecord<::CharacterSave>("tb_character", SaveType_Character{}, encryptStr)) G::P->S = *s;
    });
}
void DbController::CharacterSave() {
    SaveOneTable([&](eng::TagStore& doc) { doc.SetRecord("tb_character", G::P->S, SaveType_Character{}, encryptStr); });
}

// The same pair of methods for maps of records, with Type describing how a record is written. A
// load replaces the whole map, so entries added before it do not survive.
#define TH_RECORD_TABLE(Name, Tag, Global, Type)                                                                    \
    void DbController::Name##Load() {                                                                               \
        LoadOneTable([&](const eng::TagStore& doc) {                                                                \
            if (auto m = doc.GetRecordMap<decltype(G::Global)>(Tag, Type{}, encryptStr)) G::Global = std::move(*m); \
        });                                                                                                         \
    }                                                                                                               \
    void DbController::Name##Save() {                                                                               \
        SaveOneTable([&](eng::TagStore& doc) { doc.SetRecordMap(Tag, G::Global, Type{}, encryptStr); });            \
    }

TH_RECORD_TABLE(Packet, "tb_packet", Items, SaveType_Item)
TH_RECORD_TABLE(Mission, "tb_mission", Missions, SaveType_Mission)
TH_RECORD_TABLE(Hero, "tb_hero", Heros, SaveType_Hero)
#undef TH_RECORD_TABLE

// ---------------------------------------------------------------- accessors

int DbController::PacketMaxId() const { return SmallestFreeKey(G::Items); }
// The item gets the smallest free id, replacing the one it had, so nothing in the bag is
// overwritten. Ids of deleted items are used again, so an id kept from before a deletion may name
// another item.
void DbController::PacketItemAdd(const std::shared_ptr<Item>& item) {
    if (!item) return;
    item->mId = PacketMaxId();
    G::Items[item->mId] = item;
}
void DbController::PacketItemDelete(const std::shared_ptr<Item>& item) {
    // Removal goes by id and not by pointer, so the item must be one that PacketItemAdd has
    // numbered.
    if (item) G::Items.erase(item->mId);
}
int DbController::MissionMaxId() const { return SmallestFreeKey(G::Missions); }
void DbController::MissionItemAdd(const std::shared_ptr<Mission>& mission) {
    if (!mission) return;
    // Numbered like bag items: with missions 1 and 3 present, the new one becomes 2.
    mission->mId = MissionMaxId();
    G::Missions[mission->mId] = mission;
}
void DbController::MissionItemDelete(const std::shared_ptr<Mission>& mission) {
    if (mission) G::Missions.erase(mission->mId);
}

bool DbController::IsGiftDone(int id) const { return FlagAt(G::RechargeGifts, id) != 0; }
void DbController::DoneGift(int id) { SetFlagAt(G::RechargeGifts, id, 1); }
bool DbController::IsAhDone(int id) const { return FlagAt(G::Ahs, id) != 0; }
// An entry has three states: 0 not done, 1 done, 2 done with its point taken. So 2 passes both
// this test and IsAhDone.
bool DbController::IsAhPointDone(int id) const { return FlagAt(G::Ahs, id) > 1; }
// Writes 1 whatever was there, so calling it after DoneAhPoint would put the entry back from 2 to
// 1.
void DbController::DoneAh(int id) { SetFlagAt(G::Ahs, id, 1); }
void DbController::DoneAhPoint(int id) { SetFlagAt(G::Ahs, id, 2); }
bool DbController::IsAhGiftDone(int id) const { return FlagAt(G::AhGifts, id) != 0; }
void DbController::DoneAhGift(int id) { SetFlagAt(G::AhGifts, id, 1); }
bool DbController::IsLevelGiftDone(int id) const { return FlagAt(G::LevelGifts, id) != 0; }
void DbController::DoneLevelGift(int id) { SetFlagAt(G::LevelGifts, id, 1); }
bool DbController::IsManualGiftDone(int id) const { return FlagAt(G::ManualGifts, id) != 0; }
void DbController::DoneManualGift(int id) { SetFlagAt(G::ManualGifts, id, 1); }
bool DbController::IsHeroGiftDone(int id) const { return FlagAt(G::HeroGifts, id) != 0; }
void DbController::DoneHeroGift(int id) { SetFlagAt(G::HeroGifts, id, 1); }
bool DbController::IsManualDone(int itemId) const { return FlagAt(G::Manuals, itemId) != 0; }
// Manuals use the same three states as the entries of G::Ahs: 0, 1 and 2.
bool DbController::IsManualPointDone(int itemId) const { return FlagAt(G::Manuals, itemId) > 1; }
void DbController::DoneManual(int itemId) { SetFlagAt(G::Manuals, itemId, 1); }
void DbController::DoneManualPoint(int itemId) { SetFlagAt(G::Manuals, itemId, 2); }

int DbController::GetBookEnhance(int id) const { return FlagAt(G::Books, id, -1); }
// Slots added by growing the array get -1, the same answer GetBookEnhance gives beyond its end, so
// growth does not change what other books report.
void DbController::SetBookEnhance(int id, int value) { SetFlagAt(G::Books, id, value, -1); }

int DbController::GetHeroPoint(const std::string& index) const {
    auto h = HeroOf(index);
    return h ? h->point : 0;
}
void DbController::SetHeroPoint(const std::string& index, int value) {
    if (auto h = HeroOf(index)) h->point = value;
}
std::string DbController::GetHeroProperty(const std::string& index) const {
    auto h = HeroOf(index);
    // An unknown index gives "n", so a caller cannot tell a missing hero from one whose property
    // is "n".
    return h ? h->property : "n";
}
void DbController::SetHeroProperty(const std::string& index, const std::string& value) {
    if (auto h = HeroOf(index)) h->property = value;
}
bool DbController::IsHeroDone(const std::string& index) const {
    auto h = HeroOf(index);
    return h && h->isDone != 0;
}
void DbController::DoneHero(const std::string& index) {
    if (auto h = HeroOf(index)) h->isDone = 1;
}

bool DbController::CdkeyContains(const std::string& cdkey) const {
    return std::find(G::Cdkeys.begin(), G::Cdkeys.end(), cdkey) != G::Cdkeys.end();
}
void DbController::CdkeyAdd(const std::string& cdkey) {
    // A code is added once, so the list has no repeats from here and adding it again changes
    // nothing.
    if (!CdkeyContains(cdkey)) G::Cdkeys.push_back(cdkey);
}
bool DbController::PayIdContains(const std::string& payId) const {
    return std::find(G::PayIds.begin(), G::PayIds.end(), payId) != G::PayIds.end();
}
void DbController::PayIdAdd(const std::string& payId) {
    // The same rule for payment ids: the first add is kept and later ones are ignored.
    if (!PayIdContains(payId)) G::PayIds.push_back(payId);
}

// ---------------------------------------------------------------- player identifier

// This platform has no device build fields: the device is identified by a random id made once
// and kept in the persistent-data folder, so the identifier is stable for this install.
std::string DbController::GetAndroidUid() const {
    fs::path file = SaveFolders::persistentData / kDeviceIdFile;
    std::string id;
    if (auto bytes = eng::ReadWholeFile(file)) id.assign(bytes->begin(), bytes->end());
    // The kept id must be exactly 32 lower-case hex digits. A missing file, an upper-case digit or
    // a trailing newline, which makes 33 characters, leads to a new id and so to a different
    // identifier.
    if (id.size() != 32 || !IsLowerHex(id)) {
        std::random_device rd;
        std::array<uint8_t, 16> raw{};
        // Each draw gives one byte, its low eight bits; 16 bytes become 32 hex digits, the length
        // tested above.
        for (auto& b : raw) b = static_cast<uint8_t>(rd());
        id = eng::crypto::HexLower(raw);
        try {
            std::error_code ec;
            fs::create_directories(SaveFolders::persistentData, ec);
            eng::WriteFileAtomic(file, eng::crypto::AsBytes(id));
        } catch (const eng::FileError& e) {
            eng::Log(std::string("device id cannot be kept: ") + e.what());
            // An id that cannot be kept would differ at the next start, so none is returned and
            // CreatTables stops on the empty text.
            return "";
        }
    }
    // The result is the first 10 characters of the lower-case digest, so the same id file gives
    // the same identifier.
    return Lower(G::Md5Sum("35" + id)).substr(0, 10);
}
