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
    for (const char* e : exts) {
        std::string p = std::string(path) + e;
        if (Exists(p)) return p;
    }
    return std::nullopt;
}

Sprite Resources::LoadSprite(std::string_view path) const {
    return {std::string(path), FindWithExtension(path, {".png", ".webp", ".jpg", ".svg"}).has_value()};
}

AudioClip Resources::LoadClip(std::string_view path) const {
    return {std::string(path), FindWithExtension(path, {".ogg", ".mp3", ".wav"}).has_value()};
}

}  // namespace eng
