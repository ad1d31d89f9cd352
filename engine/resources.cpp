#include "engine/resources.h"

#include <dirent.h>
#include <sys/stat.h>

#include "engine/files.h"

namespace eng {

namespace {

// The names of a folder's regular files (links followed); none when it cannot be listed. Read
// straight from the directory: a picture folder holds hundreds of names.
template <class Names>
void ListRegularFiles(const std::filesystem::path& folder, Names& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) names.emplace(e->d_name);
    }
    ::closedir(dir);
}

}  // namespace

std::filesystem::path Resources::Resolve(std::string_view path) const {
    std::filesystem::path rel(path);
    if (path.empty() || rel.is_absolute()) return {};
    for (const auto& part : rel)
        if (part == "..") return {};
    return dir_ / rel;
}

bool Resources::Exists(std::string_view path) const {
    auto f = Resolve(path);
    std::error_code ec;
    return !f.empty() && std::filesystem::is_regular_file(f, ec);
}

std::optional<std::string> Resources::Text(std::string_view path) const {
    auto f = Resolve(path);
    if (f.empty()) return std::nullopt;
    return ReadFile(f);
}

std::optional<std::vector<uint8_t>> Resources::Bytes(std::string_view path) const {
    auto t = Text(path);
    if (!t) return std::nullopt;
    return std::vector<uint8_t>(t->begin(), t->end());
}

const char* Resources::FoundExtension(std::string_view path, std::initializer_list<const char*> exts) const {
    // An extension only lengthens the last name of the path, so the folder part alone decides
    // whether the path is refused, and one listing of that folder answers for every extension.
    const size_t slash = path.rfind('/');
    const std::string_view folderPart = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    const Folder& folder = FolderOf(folderPart);
    if (!folder.allowed) return nullptr;
    const std::string_view stem = path.substr(folderPart.size());
    std::string& name = nameBuffer_;
    for (const char* e : exts) {
        name.assign(stem).append(e);
        if (folder.files.contains(name)) return e;
    }
    return nullptr;
}

const Resources::Folder& Resources::FolderOf(std::string_view folderPart) const {
    auto it = folders_.find(folderPart);
    if (it != folders_.end()) return it->second;
    Folder folder;
    // Any plain name in the folder resolves as every file of it does.
    const auto probe = Resolve(std::string(folderPart) + "x");
    folder.allowed = !probe.empty();
    if (folder.allowed) ListRegularFiles(probe.parent_path(), folder.files);
    return folders_.emplace(std::string(folderPart), std::move(folder)).first->second;
}

Sprite Resources::LoadSprite(std::string_view path) const {
    auto known = spriteFound_.find(path);
    if (known == spriteFound_.end())
        known = spriteFound_.emplace(std::string(path), FoundExtension(path, {".png", ".webp", ".jpg", ".svg"}) != nullptr)
                    .first;
    return {known->first, known->second};
}

AudioClip Resources::LoadClip(std::string_view path) const {
    return {std::string(path), FoundExtension(path, {".ogg", ".mp3", ".wav"}) != nullptr};
}

}  // namespace eng
