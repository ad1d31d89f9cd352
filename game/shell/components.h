#pragma once
// The game's own scene-data components and small file utilities.
#include <filesystem>
#include <string>

#include "engine/components.h"

// Localises a fixed label when it first starts, then removes itself.
class LanguageText : public eng::ComponentOf<LanguageText> {
public:
    std::string Key;
    std::string_view Kind() const override { return "LanguageText"; }
    void Start() override;
};

// Destroys its object lifeTime seconds after it starts (0 or less: it stays).
class DestroyByTime : public eng::ComponentOf<DestroyByTime> {
public:
    float lifeTime = 0;
    std::string_view Kind() const override { return "DestroyByTime"; }
    void Start() override;
};

// Registers "LanguageText" and "DestroyByTime"; call before the scene is built.
void RegisterGameComponents(eng::ComponentRegistry& registry);

// The localised text of a key.
std::string Localize(const std::string& key);

class XFunction {
public:
    // Empties the app's own cache folder, keeping "Snapshots". Refuses any other folder.
    static void DeleteAllFilesInCachesFolder();
    // Empties a folder inside the app's cache folder (links are removed, never followed).
    static void DeleteAllFilesInFolder(const std::string& dir);
};
