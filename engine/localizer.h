#pragma once
// Texts by key, one set per supported language.
//
// Layout on disk: assets/lang/<code>/language.json holds
//   {"code": "en", "englishName": "English", "nativeName": "English", "order": 1}
// and every other *.json file in that folder is a flat object of key -> text. A key given twice
// within one language is an error. Languages are offered in ascending "order".
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct Language {
    std::string code;
    std::string englishName;
    std::string nativeName;
};

class Localizer {
public:
    // Loads every language under the folder. Throws std::runtime_error naming the file on error.
    void Load(const std::filesystem::path& langDir);

    // The text of a key in the current language; empty when the key has no text.
    // In keys-as-texts mode (tests) every key is its own text.
    std::string Text(std::string_view key) const;
    bool Has(std::string_view key) const;

    const std::vector<Language>& Supported() const { return languages_; }
    bool IsSupported(std::string_view code) const;
    // The device's language (from LANGUAGE, LC_ALL, LC_MESSAGES or LANG, or the override) when
    // it is one of the supported ones.
    std::optional<Language> DeviceLanguageIfSupported() const;
    // The device language's code as the system reports it ("de" for "de_DE.UTF-8"); "en" if unset.
    std::string DeviceLanguageCode() const;
    void SetDeviceLanguageOverride(std::string code) { deviceOverride_ = std::move(code); }

    const Language& Current() const;
    // Switches to a supported language; an unknown code leaves the current one.
    void SwitchTo(std::string_view code);

    void SetKeysAsTexts(bool on) { keysAsTexts_ = on; }
    // Keys present in one language and missing in another, as "code: key" lines.
    std::vector<std::string> MissingKeys() const;
    // Keys that Text() was asked for and had no text for in the current language (tests).
    const std::set<std::string, std::less<>>& AskedWithoutText() const { return asked_; }

private:
    std::vector<Language> languages_;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> texts_;
    size_t current_ = 0;
    bool keysAsTexts_ = false;
    std::string deviceOverride_;
    mutable std::set<std::string, std::less<>> asked_;
};

}  // namespace eng
