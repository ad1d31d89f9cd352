/*
 * Holds the preferences in one map in memory and mirrors it to a JSON file with a section for each
 * of the three value types. The constructor fills the map, getters read it without touching the
 * disk, and each setter changes it and calls Flush, which rewrites the whole file. A key has one
 * value of one type: setting it with another type replaces the old value.
 */
#include "engine/prefs.h"

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"

namespace eng {

using nlohmann::json;

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) {
    auto text = ReadFile(file_);
    if (!text) return;
    try {
        json j = json::parse(*text);
        for (auto& [k, v] : j.at("ints").items()) values_[k] = v.get<int>();
        // Floats are written as the double of the 32-bit value, so they read back exactly.
        for (auto& [k, v] : j.at("floats").items()) values_[k] = static_cast<float>(v.get<double>());
        for (auto& [k, v] : j.at("strings").items()) values_[k] = v.get<std::string>();
    } catch (const std::exception& e) {
        // Loading is all or nothing: a missing section or one value of the wrong type throws too,
        // and the entries read before it are dropped.
        values_.clear();
        std::filesystem::path aside = file_;
        aside += ".damaged";
        std::error_code ec;
        // With the error code a failed rename does not throw, so the constructor still ends with
        // empty preferences.
        std::filesystem::rename(file_, aside, ec);
        Log("preferences file damaged, set aside as " + aside.string() + ": " + e.what());
    }
}

int Prefs::GetInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    // A value stored under another type counts as absent: after SetFloat("x", 2), GetInt("x", 7)
    // gives 7.
    return it != values_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : def;
}
float Prefs::GetFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : def;
}
std::string Prefs::GetString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second)
                                                                                  : std::string(def);
}
bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::SetInt(std::string_view key, int v) {
    values_[std::string(key)] = v;
    Flush();
}
void Prefs::SetFloat(std::string_view key, float v) {
    values_[std::string(key)] = v;
    Flush();
}
void Prefs::SetString(std::string_view key, std::string_view v) {
    values_[std::string(key)] = std::string(v);
    Flush();
}
void Prefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // An absent key leaves the map as it was, so no write is needed.
    if (it == values_.end()) return;
    values_.erase(it);
    Flush();
}

void Prefs::Flush() {
    json j{{"ints", json::object()}, {"floats", json::object()}, {"strings", json::object()}};
    for (const auto& [k, v] : values_) {
        if (auto* i = std::get_if<int>(&v)) j["ints"][k] = *i;
        else if (auto* f = std::get_if<float>(&v)) j["floats"][k] = static_cast<double>(*f);
        else j["strings"][k] = std::get<std::string>(v);
    }
    try {
        WriteFileAtomic(file_, j.dump(1));
    } catch (const std::exception& e) {
        // A failed write is logged and not thrown; the new value stays in memory, and the next
        // Flush tries again.
        Log(std::string("preferences not saved: ") + e.what());
    }
}

}  // namespace eng
