// The restore's staging: nothing touches the player's files until the pair from the server has
// passed every check that loading would make. The scene reload that follows is the caller's.
#include "game/online/restore_pair.h"

#include "engine/atomic_file.h"
#include "engine/crypto.h"
#include "engine/tag_store.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/save/save_types.h"

namespace {

constexpr const char* kIntegrityTag = "integrity";
constexpr const char* kCharacterTag = "tb_character";

// A serialiser that refuses a record newer than it can read (loading would stop the game on it)
// instead of stopping.
template <class S>
struct Trial {
    // Supplies the newest readable version (codeVersion) and does the actual decoding.
    S inner;
    template <class R>
    void Write(const R& record, eng::SaveWriter& w) const {
        inner.Write(record, w);
    }
    auto Read(eng::SaveReader& r) const {
        // The leading int is read from a copy, so r still stands at the record's start and
        // inner.Read meets the version again.
        eng::SaveReader peek = r;
        if (peek.ReadInt() > inner.codeVersion) throw eng::StoreError("record newer than this game");
        return inner.Read(r);
    }
};

// The values are dropped: a tag fails by exception, and a StoreError becomes the refusal reason in
// InstallRestoredPair.
void CheckEveryTag(const eng::TagStore& main, const std::string& psw) {
    for (const std::string& tag : main.Tags()) {
        switch (*main.KindOf(tag)) {
            case eng::TagKind::Int: main.GetInt(tag, psw); break;
            case eng::TagKind::String: main.GetString(tag, psw); break;
            case eng::TagKind::IntArray: main.GetIntArray(tag, psw); break;
            case eng::TagKind::StringList: main.GetStringList(tag, psw); break;
            case eng::TagKind::Record:
                if (tag == kCharacterTag) main.GetRecord<CharacterSave>(tag, Trial<SaveType_Character>{}, psw);
                break;
            // Each map needs its own C++ type, so it is tried by tag name; a new map in the save
            // needs a line here to be decoded before the restore.
            case eng::TagKind::RecordMap:
                if (tag == "tb_packet") main.GetRecordMap<decltype(G::Items)>(tag, Trial<SaveType_Item>{}, psw);
                if (tag == "tb_mission") main.GetRecordMap<decltype(G::Missions)>(tag, Trial<SaveType_Mission>{}, psw);
                if (tag == "tb_hero") main.GetRecordMap<decltype(G::Heros)>(tag, Trial<SaveType_Hero>{}, psw);
                break;
        }
    }
}

}  // namespace

bool InstallRestoredPair(const std::string& dbBase64, const std::string& validDbBase64, const std::string& keepUid,
                         std::string& why) {
    DbController& d = *G::D;
    const std::string& psw = d.encryptStr;
    auto db = eng::crypto::Base64Decode(dbBase64);
    auto validDb = eng::crypto::Base64Decode(validDbBase64);
    if (!db || !validDb || db->empty() || validDb->empty()) {
        why = "not Base64";
        return false;
    }
    eng::Bytes mainBytes;
    eng::TagStore integrity;
    try {
        integrity = eng::TagStore::FromBytes(*validDb, d.validDbName);
        auto hash = integrity.GetString(kIntegrityTag, psw);
        // The hash covers the decoded bytes, not the Base64 text, and is compared before the main
        // store is parsed at all.
        if (!hash || *hash != G::Md5Sum(*db)) {
            why = "the hash does not match";
            return false;
        }
        eng::TagStore main = eng::TagStore::FromBytes(*db, d.dbName);
        // A missing version counts as 0 and is refused with the too-old ones. With codeVersion 5,
        // versions 2 to 5 pass while 0, 1 and 6 do not.
        const int version = main.GetInt("version", psw).value_or(0);
        if (version <= 1 || version > d.codeVersion) {
            why = "store version " + std::to_string(version);
            return false;
        }
        CheckEveryTag(main, psw);
        // CheckEveryTag visits only tags that exist, so an absent player record shows up here.
        auto record = main.GetRecord<CharacterSave>(kCharacterTag, Trial<SaveType_Character>{}, psw);
        if (!record) {
            why = "no player record";
            return false;
        }
        // The restored progress keeps this device's identifier.
        if (record->mUID != keepUid) {
            record->mUID = keepUid;
            main.SetRecord(kCharacterTag, *record, SaveType_Character{}, psw);
        }
        mainBytes = main.ToBytes();
        // The hash is taken again even when the identifier was unchanged, because it must match
        // the exact bytes written below, and those come from ToBytes, not from the server's text.
        integrity.SetString(kIntegrityTag, G::Md5Sum(mainBytes), psw);
    } catch (const eng::StoreError& e) {
        why = e.what();
        return false;
    }
    try {
        // Staged before the main file changes, so the new main file is never on disk without its
        // hash.
        eng::WriteFileDurable(d.PendingIntegrityPath(), integrity.ToBytes());
        eng::WriteFileAtomic(d.MainPath(), mainBytes);
    } catch (const eng::FileError& e) {
        // The old main file is still in place, so a staged hash left behind would describe a file
        // that was never installed.
        eng::RemoveFileIfPresent(d.PendingIntegrityPath());
        why = e.what();
        return false;
    }
    try {
        // The main file is already replaced here, so a failed rename still returns true; false
        // would tell the caller that the old files are unchanged.
        eng::RenameFile(d.PendingIntegrityPath(), d.IntegrityPath());
    } catch (const eng::FileError&) {
        // The next check completes the pair from the staged hash.
    }
    return true;
}
