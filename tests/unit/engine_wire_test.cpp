// The page's JSON text: written straight, it must read exactly as the JSON library writes it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/wire.h"

namespace {

// A fresh writer for each value, so the result is the value's text alone, with no separator around
// it.
std::string Written(const std::string& s) {
    std::string out;
    eng::WireWriter(out).String(s);
    return out;
}

std::string WrittenFloat(double v) {
    std::string out;
    eng::WireWriter(out).Float(v);
    return out;
}

TEST(EngineWire, TextsAndNumbersReadAsTheLibraryWritesThem) {
    // The text with a nul gives its length of 14, since a string built from the bare literal would
    // end at the nul.
    const std::string texts[] = {
        "",
        "plain",
        "quote \" and backslash \\ and slash /",
        "lines\nand\ttabs\r\b\f",
        "control \x01\x1f and delete \x7f",
        std::string("a nul \0 inside", 14),
        "<color=#ff0000ff>重生次数</color>：5",
        "emoji \xF0\x9F\x98\x80 and U+10FFFF \xF4\x8F\xBF\xBF",
        "escapes \"\n before \xE9\x87\x8D and after \t\\",
        std::string(119, 'a'), std::string(120, 'b'), std::string(121, 'c'), std::string(500, 'd') + "\"",
    };
    for (const std::string& t : texts) EXPECT_EQ(Written(t), nlohmann::json(t).dump()) << t;

    // 0.0 and -0.0 compare equal but are written differently, so a kept text found by comparing
    // values would mix them up. The floats widened to double need more digits than 0.1 would
    // suggest.
    const double numbers[] = {0.0, -0.0, 1.0, 0.5, static_cast<double>(0.1f), static_cast<double>(1.0f / 3.0f),
                              -2.5, 1e20, 1e-7, 123456789.0};
    // Twice over, and many more numbers than are kept: a kept text is never another number's.
    for (int round = 0; round < 2; ++round)
        for (double v : numbers) EXPECT_EQ(WrittenFloat(v), nlohmann::json(v).dump()) << v;
    for (int round = 0; round < 2; ++round)
        for (int i = -300; i <= 300; ++i) {
            const double v = static_cast<double>(static_cast<float>(i) * 0.37f);
            ASSERT_EQ(WrittenFloat(v), nlohmann::json(v).dump()) << v;
        }
    // JSON has no way to write these, so null takes their place, as in the library.
    EXPECT_EQ(WrittenFloat(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(WrittenFloat(std::numeric_limits<double>::infinity()), "null");
}

TEST(EngineWire, TextThatIsNotUtf8FailsAsTheLibraryFails) {
    const std::string bad[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "cut \xE4\xB8",
                               "\xFF",     "\x80 alone",   "escapes \"\n then \xE9\x87 cut", "\xE9\x87\x8D then \xFF"};
    for (const std::string& t : bad) {
        EXPECT_THROW(nlohmann::json(t).dump(), nlohmann::json::type_error);
        // Nothing of the text is left behind: the writer holds what it held before it.
        std::string out = "[1";
        // The writer appends to whatever the string holds. After "[1" and the number 1 comes the
        // comma meant for the next value; the failed text must leave not even its opening quote
        // behind it.
        eng::WireWriter w(out);
        w.Int(1);
        EXPECT_THROW(w.String(t), nlohmann::json::type_error) << t;
        EXPECT_EQ(out, "[11,") << t;
    }
}

TEST(EngineWire, ObjectsAndArraysAreSeparatedAsJson) {
    std::string out;
    eng::WireWriter w(out);
    w.BeginObject();
    w.Key("a").BeginArray();
    w.Int(1);
    // An empty object inside the array: the values on both sides still need exactly one comma
    // each, and none may slip between the braces.
    w.BeginObject();
    w.EndObject();
    w.Null();
    w.EndArray();
    w.Field("b", true);
    w.Key("c").Json(nlohmann::json{{"x", 1}});
    // A literal converts to bool more readily than to std::string, so this checks that it comes
    // out as text and not as true.
    w.Field("d", "e");
    // Keys are escaped like any other text: the quote inside gets its backslash.
    w.Field("q\"k", 2);
    w.EndObject();
    EXPECT_EQ(out, R"({"a":[1,{},null],"b":true,"c":{"x":1},"d":"e","q\"k":2})");
}

}  // namespace
