#pragma once
// Texts by key, one set per supported language. Only the language in use is read: the list of
// languages (with their names) is read at Load, a language's texts when it is first used.
//
// Layout on disk: assets/lang/<code>/language.json holds
//   {"code": "en", "englishName": "English", "nativeName": "English", "order": 1}
// and every other *.json file in that folder is a flat object of key -> text. A key given twice
// within one language is an error. Languages are offered in ascending "order".
#include <filesystem>
#include <cstdint>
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
    bool spacesBetweenWords = false;  // texts joined from several keys need a space between them
};

class Localizer {
public:
    // Reads the list of languages under the folder. Throws std::runtime_error naming the file on
    // error (a language's texts throw the same way when that language is first used).
    void Load(const std::filesystem::path& langDir);

    // The text of a key in the current language; empty when the key has no text.
    // In keys-as-texts mode (tests) every key is its own text.
    std::string Text(std::string_view key) const;
    // The same text written into `out` (no copy of the key, `out` keeps its buffer).
    void TextTo(std::string_view key, std::string& out) const;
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
    // Switches to a supported language and reads its texts if they are not read yet; an unknown
    // code leaves the current one.
    void SwitchTo(std::string_view code);
    // Whether a language's texts have been read (the others are read when switched to).
    bool IsLoaded(std::string_view code) const { return texts_.count(code) > 0; }

    void SetKeysAsTexts(bool on) { keysAsTexts_ = on; }
    // Whether words joined from separate texts need a space between them (never for bare keys).
    bool SpacesBetweenWords() const { return !keysAsTexts_ && Current().spacesBetweenWords; }
    // Keys present in one language and missing in another, as "code: key" lines (reads every
    // language).
    std::vector<std::string> MissingKeys() const;
    // Keys that Text() was asked for and had no text for in the current language (tests).
    const std::set<std::string, std::less<>>& AskedWithoutText() const { return asked_; }

private:
    // The texts of one language: keys and texts in one buffer, found through an open-addressed
    // index (a lookup touches two small arrays instead of scattered nodes).
    class Texts {
    public:
        // Adds a text. A key given again by the same source (file) takes the later text, as a
        // JSON object does; given by another source it is refused (false).
        bool Put(std::string_view key, std::string_view text, uint32_t source);
        std::optional<std::string_view> Find(std::string_view key) const;
        template <class F>
        void ForEachKey(F f) const {
            for (const auto& e : entries_) f(View(e.keyAt, e.keySize));
        }

    private:
        struct Entry {
            uint32_t hash, keyAt, keySize, textAt, textSize, source;
        };
        std::string_view View(uint32_t at, uint32_t size) const { return std::string_view(bytes_).substr(at, size); }
        uint32_t Append(std::string_view s);
        void Grow();
        std::string bytes_;
        std::vector<Entry> entries_;
        std::vector<uint32_t> index_;  // entry + 1, or 0 for a free slot; size a power of two
    };
    // The texts of a language, read on first use.
    const Texts& TextsOf(const Language& lang) const;
    const Texts& CurrentTexts() const;

    std::vector<Language> languages_;
    std::vector<std::filesystem::path> dirs_;  // per language, its folder
    mutable std::map<std::string, Texts, std::less<>> texts_;
    size_t current_ = 0;
    mutable const Texts* currentTexts_ = nullptr;  // the current language's, once read
    bool keysAsTexts_ = false;
    std::string deviceOverride_;
    mutable std::set<std::string, std::less<>> asked_;
};

}  // namespace eng
