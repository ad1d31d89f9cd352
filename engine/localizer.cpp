#include "engine/localizer.h"

#include "engine/atomic_file.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace eng {
namespace {
nlohmann::json ReadJson(const std::filesystem::path& file) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) throw std::runtime_error("cannot read " + file.string());
    try {
        return nlohmann::json::parse(bytes->begin(), bytes->end());
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}
}  // namespace

void Localizer::Load(const std::filesystem::path& langDir) {
    languages_.clear();
    dirs_.clear();
    texts_.clear();
    current_ = 0;
    currentTexts_ = nullptr;
    struct Found {
        int order;
        Language lang;
        std::filesystem::path dir;
    };
    std::vector<Found> found;
    if (!std::filesystem::is_directory(langDir))
        throw std::runtime_error("language folder missing: " + langDir.string());
    std::vector<std::filesystem::path> dirs;
    for (const auto& e : std::filesystem::directory_iterator(langDir))
        if (e.is_directory()) dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    for (const auto& dir : dirs) {
        auto metaFile = dir / "language.json";
        if (!std::filesystem::exists(metaFile)) continue;
        nlohmann::json meta = ReadJson(metaFile);
        Language lang;
        try {
            lang.code = meta.at("code").get<std::string>();
            lang.englishName = meta.at("englishName").get<std::string>();
            lang.nativeName = meta.at("nativeName").get<std::string>();
            found.push_back({meta.value("order", 1000), lang, dir});
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(metaFile.string() + ": " + e.what());
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.order < b.order; });
    for (auto& f : found) {
        languages_.push_back(std::move(f.lang));
        dirs_.push_back(std::move(f.dir));
    }
    if (languages_.empty()) throw std::runtime_error("no language under " + langDir.string());
}

const Localizer::Texts& Localizer::TextsOf(const Language& lang) const {
    if (auto it = texts_.find(lang.code); it != texts_.end()) return it->second;
    const auto& dir = dirs_[static_cast<size_t>(&lang - languages_.data())];
    Texts texts;
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".json" && f.path().filename() != "language.json") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        nlohmann::json j = ReadJson(f);
        if (!j.is_object()) throw std::runtime_error(f.string() + ": not an object of texts");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it.value().is_string())
                throw std::runtime_error(f.string() + ": text of '" + it.key() + "' is not a string");
            if (!texts.emplace(it.key(), std::move(it.value().get_ref<std::string&>())).second)
                throw std::runtime_error(f.string() + ": key '" + it.key() + "' given twice in " + lang.code);
        }
    }
    return texts_.emplace(lang.code, std::move(texts)).first->second;
}

const Localizer::Texts& Localizer::CurrentTexts() const {
    if (!currentTexts_) currentTexts_ = &TextsOf(Current());
    return *currentTexts_;
}

std::string Localizer::Text(std::string_view key) const {
    std::string out;
    TextTo(key, out);
    return out;
}

void Localizer::TextTo(std::string_view key, std::string& out) const {
    if (keysAsTexts_) return void(out.assign(key));
    const auto& texts = CurrentTexts();
    auto it = texts.find(key);
    if (it != texts.end()) return void(out.assign(it->second));
    if (asked_.find(key) == asked_.end()) asked_.emplace(key);
    out.clear();
}

bool Localizer::Has(std::string_view key) const {
    if (keysAsTexts_) return true;
    const auto& texts = CurrentTexts();
    return texts.find(key) != texts.end();
}

bool Localizer::IsSupported(std::string_view code) const {
    return std::any_of(languages_.begin(), languages_.end(),
                       [&](const Language& l) { return l.code == code; });
}

std::string Localizer::DeviceLanguageCode() const {
    std::string v = deviceOverride_;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!v.empty()) break;
        if (const char* e = std::getenv(name)) v = e;
    }
    // "zh_CN.UTF-8" or "zh-CN:en" -> "zh"
    auto cut = v.find_first_of("_-.:@");
    if (cut != std::string::npos) v = v.substr(0, cut);
    if (v.empty() || v == "C" || v == "POSIX") v = "en";
    return v;
}

std::optional<Language> Localizer::DeviceLanguageIfSupported() const {
    std::string code = DeviceLanguageCode();
    for (const auto& l : languages_)
        if (l.code == code) return l;
    return std::nullopt;
}

const Language& Localizer::Current() const {
    if (languages_.empty()) throw std::logic_error("Localizer used before Load");
    return languages_[current_];
}

void Localizer::SwitchTo(std::string_view code) {
    for (size_t i = 0; i < languages_.size(); ++i)
        if (languages_[i].code == code) {
            currentTexts_ = &TextsOf(languages_[i]);  // a broken file shows here, not in a frame
            current_ = i;
        }
}

std::vector<std::string> Localizer::MissingKeys() const {
    for (const auto& l : languages_) TextsOf(l);
    std::set<std::string> all;
    for (const auto& [code, texts] : texts_)
        for (const auto& [k, v] : texts) all.insert(k);
    std::vector<std::string> out;
    for (const auto& [code, texts] : texts_)
        for (const auto& k : all)
            if (texts.find(k) == texts.end()) out.push_back(code + ": " + k);
    return out;
}

}  // namespace eng
