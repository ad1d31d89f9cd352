#pragma once
// Read-only resources by path under the assets folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components.h"

namespace eng {

class Resources {
public:
    explicit Resources(std::filesystem::path assetsDir) : dir_(std::move(assetsDir)) {}
    const std::filesystem::path& Dir() const { return dir_; }

    // A file under the assets folder by relative path ("item.bytes", "data/item.json").
    // Paths leaving the folder ("..", absolute) are refused.
    bool Exists(std::string_view path) const;
    std::optional<std::string> Text(std::string_view path) const;
    std::optional<std::vector<uint8_t>> Bytes(std::string_view path) const;
    // "Sprites/Items/101": a .png/.webp/.jpg/.svg file; a missing one is a placeholder
    // (path kept, exists false), never an error.
    Sprite LoadSprite(std::string_view path) const;
    // "Musics/bg": a .ogg/.mp3/.wav file; missing ones keep the path too.
    AudioClip LoadClip(std::string_view path) const;
    // The file for a relative path, or empty when the path is refused.
    std::filesystem::path Resolve(std::string_view path) const;

private:
    // The first extension that names a file of the path's folder, or null.
    const char* FoundExtension(std::string_view path, std::initializer_list<const char*> exts) const;
    // The regular files of one assets folder by name, listed once: the assets do not change
    // while the game runs, and a panel of a hundred pictures would otherwise ask the disk for
    // each extension of each one. Keyed by the folder part of a resource path ("Sprites/Heros/").
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Folder {
        bool allowed = false;  // the folder part stays inside the assets folder
        std::unordered_set<std::string, NameHash, std::equal_to<>> files;
    };
    const Folder& FolderOf(std::string_view folderPart) const;
    std::filesystem::path dir_;
    mutable std::map<std::string, Folder, std::less<>> folders_;
    mutable std::string nameBuffer_;  // a file name being tried
    // Each sprite path's answer, kept: panels set the same pictures at every refresh.
    mutable std::unordered_map<std::string, bool, NameHash, std::equal_to<>> spriteFound_;
};

}  // namespace eng
