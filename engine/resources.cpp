#include "engine/resources.h"

#include "engine/files.h"

namespace eng {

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

std::optional<std::string> Resources::FindWithExtension(std::string_view path,
                                                        std::initializer_list<const char*> exts) const {
    if (exts.size() == 0) return std::nullopt;
    // The extensions only lengthen the last name of the path, so one folder answers for all.
    const std::string first = std::string(path) + *exts.begin();
    const auto f = Resolve(first);
    if (f.empty()) return std::nullopt;
    std::string stem = f.filename().string();
    stem.resize(stem.size() - std::string_view(*exts.begin()).size());
    const auto& files = FilesIn(f.parent_path());
    for (const char* e : exts)
        if (files.contains(stem + e)) return std::string(path) + e;
    return std::nullopt;
}

const std::set<std::string, std::less<>>& Resources::FilesIn(const std::filesystem::path& folder) const {
    auto it = filesIn_.find(folder);
    if (it != filesIn_.end()) return it->second;
    std::set<std::string, std::less<>> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
        std::error_code typeEc;
        if (d->is_regular_file(typeEc)) names.insert(d->path().filename().string());
    }
    return filesIn_.emplace(folder, std::move(names)).first->second;
}

Sprite Resources::LoadSprite(std::string_view path) const {
    return {std::string(path), FindWithExtension(path, {".png", ".webp", ".jpg", ".svg"}).has_value()};
}

AudioClip Resources::LoadClip(std::string_view path) const {
    return {std::string(path), FindWithExtension(path, {".ogg", ".mp3", ".wav"}).has_value()};
}

}  // namespace eng
