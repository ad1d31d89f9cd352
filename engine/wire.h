#pragma once
// The page's JSON written straight to text, for the scene and its components. Object keys go
// in alphabetical order, as the page's messages have always had them: the caller writes them
// in that order. Texts are escaped here; text that is not UTF-8 fails as the JSON library does.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

class WireWriter {
public:
    explicit WireWriter(std::string& out) : out_(out) {}

    // A key of the object being written; its value follows.
    WireWriter& Key(std::string_view key);
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void String(std::string_view s);
    void Int(int64_t v);
    void Bool(bool v);
    // A number kept as a double, written as the JSON library writes it (non-finite: null).
    void Float(double v);
    void Null();
    void Json(const nlohmann::json& v);
    // A value already written as JSON text.
    void Raw(std::string_view json);

    void Field(std::string_view key, std::string_view v) { Key(key).String(v); }
    void Field(std::string_view key, const char* v) { Key(key).String(v); }
    void Field(std::string_view key, bool v) { Key(key).Bool(v); }
    void Field(std::string_view key, int v) { Key(key).Int(v); }
    void Field(std::string_view key, float v) { Key(key).Float(v); }

    std::string& Out() { return out_; }

private:
    void Separate() {
        if (comma_) out_ += ',';
    }
    std::string& out_;
    bool comma_ = false;  // a value was written: the next key or value needs a comma
};

}  // namespace eng
