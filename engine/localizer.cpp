/*
 * Finds the languages under a folder and answers text lookups by key for the current one. Load
 * must come first: it fills the language list and the matching folder list, and leaves every text
 * unread. The first lookup or switch that needs a language goes through TextsOf, which streams its
 * JSON files into one Texts table and keeps that table in a map. Later lookups go straight to that
 * table through a cached pointer. The const lookups fill these mutable caches without a lock, so
 * calls must not overlap across threads.
 */
#include "engine/localizer.h"

#include "engine/atomic_file.h"

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace eng {
namespace {
// Turns an unreadable file and malformed JSON alike into a runtime_error that names the file.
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
    // Points into texts_, which was just emptied, so it has to be reset along with it.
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
    // Directory iteration has no fixed order; sorting by path makes the result the same on every
    // machine.
    std::sort(dirs.begin(), dirs.end());
    for (const auto& dir : dirs) {
        auto metaFile = dir / "language.json";
        // A folder without language.json is passed over, while one whose language.json is broken
        // stops the load.
        if (!std::filesystem::exists(metaFile)) continue;
        nlohmann::json meta = ReadJson(metaFile);
        Language lang;
        try {
            lang.code = meta.at("code").get<std::string>();
            lang.englishName = meta.at("englishName").get<std::string>();
            lang.nativeName = meta.at("nativeName").get<std::string>();
            lang.spacesBetweenWords = meta.value("spacesBetweenWords", false);
            // A language that gives no order gets 1000, so it comes after those with smaller
            // numbers.
            found.push_back({meta.value("order", 1000), lang, dir});
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(metaFile.string() + ": " + e.what());
        }
    }
    // Stable, so languages of equal order stay in the path order set above.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.order < b.order; });
    // Both lists are filled in step: TextsOf uses a language's position in languages_ to find its
    // folder in dirs_.
    for (auto& f : found) {
        languages_.push_back(std::move(f.lang));
        dirs_.push_back(std::move(f.dir));
    }
    if (languages_.empty()) throw std::runtime_error("no language under " + langDir.string());
}

namespace {
// Cut to 32 bits, so different keys can share a hash; Put and Find therefore compare the keys too.
uint32_t HashKey(std::string_view s) { return static_cast<uint32_t>(std::hash<std::string_view>{}(s)); }

// Reads one file of texts (a flat object of key -> text) straight into a language's table.
template <class Table>
struct TextFileReader {
    using Json = nlohmann::json;
    TextFileReader(Table& t, uint32_t s) : texts(t), source(s) {}
    Table& texts;
    uint32_t source;
    int depth = 0;
    std::string lastKey;
    std::string error;  // empty: the parser's own error
    // Set when Put refuses a key. The error text then stays empty, and TextsOf words the message
    // because it knows the language code.
    bool duplicate = false;

    bool NotText() {
        error = depth == 0 ? "not an object of texts" : "text of '" + lastKey + "' is not a string";
        return false;
    }
    bool null() { return NotText(); }
    bool boolean(bool) { return NotText(); }
    bool number_integer(Json::number_integer_t) { return NotText(); }
    bool number_unsigned(Json::number_unsigned_t) { return NotText(); }
    bool number_float(Json::number_float_t, const std::string&) { return NotText(); }
    bool binary(Json::binary_t&) { return NotText(); }
    bool start_array(size_t) { return NotText(); }
    bool end_array() { return true; }
    bool start_object(size_t) {
        // The outer object raises depth to 1 and nothing lowers it, so an object met as a value is
        // refused.
        if (depth != 0) return NotText();
        ++depth;
        return true;
    }
    bool end_object() { return true; }
    bool key(std::string& k) {
        // The parser reports a key before its value, so this names the text that string() stores
        // or NotText() complains about.
        lastKey.assign(k);
        return true;
    }
    bool string(std::string& v) {
        if (depth == 0) return NotText();
        if (!texts.Put(lastKey, v, source)) {
            duplicate = true;
            return false;
        }
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }
};
}  // namespace

uint32_t Localizer::Texts::Append(std::string_view s) {
    // Entries hold 32-bit offsets and sizes, so the buffer must not outgrow them.
    if (bytes_.size() + s.size() > UINT32_MAX) throw std::runtime_error("texts too large");
    const auto at = static_cast<uint32_t>(bytes_.size());
    bytes_.append(s);
    return at;
}

// Doubles the index and places every entry anew, since its slot depends on the mask. The entries
// themselves don't move.
void Localizer::Texts::Grow() {
    index_.assign(index_.empty() ? 1024 : index_.size() * 2, 0);
    const size_t mask = index_.size() - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
        size_t i = entries_[e].hash & mask;
        while (index_[i] != 0) i = (i + 1) & mask;
        index_[i] = static_cast<uint32_t>(e + 1);
    }
}

bool Localizer::Texts::Put(std::string_view key, std::string_view text, uint32_t source) {
    // Keeps the index at most half full, so a probe always reaches a free slot and ends. With 1024
    // slots, 512 entries fit and the 513th doubles the index first. This must precede the mask and
    // slot below, which hold only for the current size.
    if ((entries_.size() + 1) * 2 > index_.size()) Grow();
    const uint32_t h = HashKey(key);
    const size_t mask = index_.size() - 1;
    size_t i = h & mask;
    for (; index_[i] != 0; i = (i + 1) & mask) {
        Entry& e = entries_[index_[i] - 1];
        if (e.hash != h || View(e.keyAt, e.keySize) != key) continue;
        if (e.source != source) return false;
        // The new text goes at the end and the entry is pointed at it; the old bytes stay in the
        // buffer unused.
        e.textAt = Append(text);
        e.textSize = static_cast<uint32_t>(text.size());
        return true;
    }
    const uint32_t keyAt = Append(key);
    const uint32_t textAt = Append(text);
    entries_.push_back({h, keyAt, static_cast<uint32_t>(key.size()), textAt, static_cast<uint32_t>(text.size()), source});
    // Taken after the push, so the size is the new entry's position plus one, leaving 0 to mean
    // free.
    index_[i] = static_cast<uint32_t>(entries_.size());
    return true;
}

// The returned view points into the table's buffer, so a later Put may invalidate it.
std::optional<std::string_view> Localizer::Texts::Find(std::string_view key) const {
    if (index_.empty()) return std::nullopt;
    const uint32_t h = HashKey(key);
    const size_t mask = index_.size() - 1;
    for (size_t i = h & mask; index_[i] != 0; i = (i + 1) & mask) {
        const Entry& e = entries_[index_[i] - 1];
        if (e.hash == h && View(e.keyAt, e.keySize) == key) return View(e.textAt, e.textSize);
    }
    return std::nullopt;
}

const Localizer::Texts& Localizer::TextsOf(const Language& lang) const {
    if (auto it = texts_.find(lang.code); it != texts_.end()) return it->second;
    // The position comes from the address, so lang must be an element of languages_ itself, not a
    // copy of one.
    const auto& dir = dirs_[static_cast<size_t>(&lang - languages_.data())];
    Texts texts;
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".json" && f.path().filename() != "language.json") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    // The file's number serves as the source, which is how Put tells a repeat within one file from
    // a repeat across two.
    for (uint32_t n = 0; n < files.size(); ++n) {
        const auto& f = files[n];
        auto bytes = ReadWholeFile(f);
        if (!bytes) throw std::runtime_error("cannot read " + f.string());
        TextFileReader<Texts> reader(texts, n);
        if (!nlohmann::json::sax_parse(bytes->begin(), bytes->end(), &reader)) {
            if (reader.duplicate)
                throw std::runtime_error(f.string() + ": key '" + reader.lastKey + "' given twice in " + lang.code);
            throw std::runtime_error(f.string() + ": " + reader.error);
        }
    }
    // Stored only after every file was read, so a failure leaves no half-filled table and the next
    // use tries again. Map nodes don't move, so currentTexts_ stays valid as other languages are
    // added.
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
    if (auto text = texts.Find(key)) return void(out.assign(*text));
    // Looking first avoids building a string for a key already recorded.
    if (asked_.find(key) == asked_.end()) asked_.emplace(key);
    out.clear();
}

bool Localizer::Has(std::string_view key) const {
    if (keysAsTexts_) return true;
    return CurrentTexts().Find(key).has_value();
}

bool Localizer::IsSupported(std::string_view code) const {
    return std::any_of(languages_.begin(), languages_.end(),
                       [&](const Language& l) { return l.code == code; });
}

// The override wins, then the first variable that is set and not empty. An override is cut as
// well: "pt-BR" gives "pt". "C.UTF-8" is cut to "C" and so becomes "en".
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
            // Reading comes before current_ changes, so if it throws, the previous language and
            // its texts both stay in use.
            currentTexts_ = &TextsOf(languages_[i]);  // a broken file shows here, not in a frame
            current_ = i;
        }
}

// Gathers the union of all keys, then checks each language against it. If en has a and b but de
// only a, the result is "de: b". Lines come sorted by code, then key.
std::vector<std::string> Localizer::MissingKeys() const {
    for (const auto& l : languages_) TextsOf(l);
    std::set<std::string, std::less<>> all;
    for (const auto& [code, texts] : texts_) texts.ForEachKey([&](std::string_view k) { all.emplace(k); });
    std::vector<std::string> out;
    for (const auto& [code, texts] : texts_)
        for (const auto& k : all)
            if (!texts.Find(k)) out.push_back(code + ": " + k);
    return out;
}

}  // namespace eng
