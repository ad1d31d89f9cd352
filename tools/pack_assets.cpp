// Turns the authored assets into their shipped form: the encrypted resources (key material
// texts and the nine data tables) and the initial save pair.
//
//   th_pack_assets SOURCE_ASSETS_DIR STAGED_ASSETS_DIR
//
// Reads SOURCE/settings/keys.json, SOURCE/texts/{cultivate,manual}.txt and SOURCE/data/*.json;
// writes STAGED/settings/keys.json, STAGED/resources/*.bytes and STAGED/initial/{main,integrity}.
// The output depends only on the sources, so two runs give the same bytes.
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "engine/app.h"
#include "engine/atomic_file.h"
#include "engine/crypto.h"
#include "engine/log.h"
#include "engine/tag_store.h"
#include "game/data/g.h"
#include "game/online/keys.h"
#include "game/save/db_controller.h"
#include "game/save/resource_texts.h"
#include "game/save/save_folders.h"

namespace fs = std::filesystem;

namespace {

const char* const kTables[] = {"item", "adventure", "hero", "dungeon", "tower", "expedition", "smithy", "shop", "skill"};

std::string ReadText(const fs::path& file) {
    auto bytes = eng::ReadWholeFile(file);
    if (!bytes) throw std::runtime_error("cannot read " + file.string());
    std::string s(bytes->begin(), bytes->end());
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void PackText(const fs::path& to, const std::string& text, const std::string& password) {
    eng::TagStore s;
    s.SetString(kResourceTextTag, text, password);
    s.Commit(to);
}

void Copy(const fs::path& from, const fs::path& to) {
    auto bytes = eng::ReadWholeFile(from);
    if (!bytes) throw std::runtime_error("cannot read " + from.string());
    eng::WriteFileAtomic(to, *bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: th_pack_assets SOURCE_ASSETS_DIR STAGED_ASSETS_DIR\n";
        return 2;
    }
    eng::SetLogQuiet(true);
    const fs::path src = argv[1], out = argv[2];
    fs::path scratch;
    try {
        fs::create_directories(out / "settings");
        fs::create_directories(out / "resources");
        fs::create_directories(out / "initial");
        Copy(src / "settings" / "keys.json", out / "settings" / "keys.json");
        SaveFolders::assets = out;

        const std::string basic = GetBasicKey();
        PackText(out / "resources" / "cultivate.bytes", ReadText(src / "texts" / "cultivate.txt"), basic);
        PackText(out / "resources" / "manual.bytes", ReadText(src / "texts" / "manual.txt"), basic);

        const std::string tableKey = GetKey(5);
        for (const std::string name : kTables) {
            std::string json = ReadText(src / "data" / (name + ".json"));
            if (!nlohmann::json::accept(json)) throw std::runtime_error("data/" + name + ".json is not JSON");
            PackText(out / "resources" / (name + ".bytes"), json, tableKey);
        }

        // The initial pair: a fresh store from the start-up defaults, written in a scratch
        // folder with a fixed device id so that the shipped files do not change between builds.
        scratch = fs::temp_directory_path() / ("th-pack-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        std::string fixedId(32, '0');
        eng::WriteFileAtomic(scratch / "device-id", eng::crypto::AsBytes(fixedId));
        SaveFolders::persistentData = scratch;
        G::CreateState();
        G::D = std::make_shared<DbController>();
        G::D->SetPsw(GetKey(1));
        G::D->CreatTables();
        Copy(G::D->MainPath(), out / "initial" / G::D->dbName);
        Copy(G::D->IntegrityPath(), out / "initial" / G::D->validDbName);
        fs::remove_all(scratch);
    } catch (const eng::FatalStop& e) {
        std::cerr << "th_pack_assets: stopped: " << e.what() << "\n";
        if (!scratch.empty()) fs::remove_all(scratch);
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "th_pack_assets: " << e.what() << "\n";
        if (!scratch.empty()) fs::remove_all(scratch);
        return 1;
    }
    return 0;
}
