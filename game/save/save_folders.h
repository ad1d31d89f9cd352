#pragma once
// Where the save store finds its files. Start-up sets both from its flags before the store is
// first used; tests point them at a temporary folder and the staged assets.
#include <filesystem>

struct SaveFolders {
    // Persistent data: the main save file, the integrity file and the device id.
    static inline std::filesystem::path persistentData;
    // The shipped assets: settings/keys.json, resources/*.bytes and the initial save pair
    // under initial/.
    static inline std::filesystem::path assets;

    static std::filesystem::path Resources() { return assets / "resources"; }
    static std::filesystem::path InitialPair() { return assets / "initial"; }
    static std::filesystem::path KeySettings() { return assets / "settings" / "keys.json"; }
};
