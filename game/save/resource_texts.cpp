/*
 * Builds the callback that turns a table name into its decrypted text, reading the resource anew
 * on each call and caching nothing.
 */
#include "game/save/resource_texts.h"

#include <stdexcept>

#include "engine/tag_store.h"
#include "game/online/keys.h"
#include "game/save/save_folders.h"

DataSource EncryptedResourceDataSource() {
    return [](const std::string& name) -> std::string {
        std::optional<std::string> text;
        try {
            text = eng::TagStore::LoadResourceString(SaveFolders::Resources() / (name + ".bytes"), kResourceTextTag,
                                                     GetKey(5));
        } catch (const eng::StoreError& e) {
            throw std::runtime_error("data table " + name + " cannot be read: " + e.what());
        }
        // A load that returns no text without throwing is an error too, so no caller mistakes it
        // for an empty table.
        if (!text) throw std::runtime_error("data table " + name + " is missing");
        return *text;
    };
}
