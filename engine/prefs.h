#pragma once
// Device preferences: ints, floats (kept exactly as 32-bit) and strings by key, one file in the
// data folder, written through (atomically) on every set.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class Prefs {
public:
    // Reads the file when it exists; a damaged file is set aside (".damaged") and logged.
    explicit Prefs(std::filesystem::path file);

    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    bool HasKey(std::string_view key) const;
    void SetInt(std::string_view key, int v);
    void SetFloat(std::string_view key, float v);
    void SetString(std::string_view key, std::string_view v);
    void DeleteKey(std::string_view key);
    // Writes the file now (sets already write through; kept for the callers that ask for it).
    void Flush();
    const std::filesystem::path& File() const { return file_; }

private:
    using Value = std::variant<int, float, std::string>;
    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace eng
