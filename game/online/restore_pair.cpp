// The restore's staging: nothing touches the player's files until the pair from the server has
// passed every check that loading would make. The scene reload that follows is the caller's.
#include "game/online/restore_pair.h"

#include "engine/atomic_file.h"
#include "engine/crypto.h"
#include "engine/tag_store.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/save/save_check.h"
#include "game/save/save_types.h"

namespace {

constexpr const char* kIntegrityTag = "integrity";
constexpr const char* kCharacterTag = "tb_character";

// Tags start-up does not read must still decrypt: the store is whole.
void CheckOtherTags(const eng::TagStore& main, const std::string& psw) {
    for (const std::string& tag : main.Tags()) {
        switch (*main.KindOf(tag)) {
            case eng::TagKind::Int: main.GetInt(tag, psw); break;
            case eng::TagKind::String: main.GetString(tag, psw); break;
            case eng::TagKind::IntArray: main.GetIntArray(tag, psw); break;
            case eng::TagKind::StringList: main.GetStringList(tag, psw); break;
            case eng::TagKind::Record:
            case eng::TagKind::RecordMap: break;  // records have no reader but their own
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
        if (!hash || *hash != G::Md5Sum(*db)) {
            why = "the hash does not match";
            return false;
        }
        eng::TagStore main = eng::TagStore::FromBytes(*db, d.dbName);
        const int version = main.GetInt("version", psw).value_or(0);
        if (version <= 1 || version > d.codeVersion) {
            why = "store version " + std::to_string(version);
            return false;
        }
        CheckOtherTags(main, psw);
        // Loaded as start-up will load it, then checked against the data tables.
        CharacterSave record;
        decltype(G::Items) items;
        decltype(G::Heros) heros;
        if (!d.ReadAsStartUp(main, record, items, heros)) {
            why = "no player record";
            return false;
        }
        if (std::string fault = SavedDataFault(record, items, heros); !fault.empty()) {
            why = "unknown to this game: " + fault;
            return false;
        }
        // The restored progress keeps this device's identifier.
        if (record.mUID != keepUid) {
            record.mUID = keepUid;
            main.SetRecord(kCharacterTag, record, SaveType_Character{}, psw);
        }
        mainBytes = main.ToBytes();
        integrity.SetString(kIntegrityTag, G::Md5Sum(mainBytes), psw);
    } catch (const eng::StoreError& e) {
        why = e.what();
        return false;
    }
    try {
        eng::WriteFileDurable(d.PendingIntegrityPath(), integrity.ToBytes());
        eng::WriteFileAtomic(d.MainPath(), mainBytes);
    } catch (const eng::FileError& e) {
        eng::RemoveFileIfPresent(d.PendingIntegrityPath());
        why = e.what();
        return false;
    }
    try {
        eng::RenameFile(d.PendingIntegrityPath(), d.IntegrityPath());
    } catch (const eng::FileError&) {
        // The next check completes the pair from the staged hash.
    }
    return true;
}
