/*
 * Checks how the localizer lists languages, reads their texts and reports broken files, using the
 * shipped folder and small ones written by the tests. Load reads the list with codes and names;
 * the texts of a language are read when SwitchTo picks it, so a broken text file shows up there
 * and not in Load. A key without a text gives an empty string, unless keys are set to stand in for
 * texts.
 */
#include "engine/localizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stdexcept>

#include "engine_fixture.h"

TEST(Localizer, ShippedLanguagesLoadInOrder) {
    eng::Localizer l;
    l.Load(TH_SOURCE_DIR "/assets/lang");
    ASSERT_GE(l.Supported().size(), 2u);
    // The order matters because callers here address the languages by index.
    EXPECT_EQ(l.Supported()[0].code, "en");
    EXPECT_EQ(l.Supported()[1].code, "zh");
    EXPECT_EQ(l.Text("no.such.key"), "");
    l.SetKeysAsTexts(true);
    EXPECT_EQ(l.Text("no.such.key"), "no.such.key");
}

TEST(Localizer, OnlyTheLanguageInUseIsRead) {
    eng::Localizer l;
    l.Load(TH_SOURCE_DIR "/assets/lang");
    // The list and the names are there before any texts are read.
    EXPECT_EQ(l.Supported()[1].englishName, "Chinese (Simplified)");
    EXPECT_FALSE(l.IsLoaded("en"));
    EXPECT_FALSE(l.IsLoaded("zh"));
    l.SwitchTo("zh");
    EXPECT_TRUE(l.IsLoaded("zh"));
    EXPECT_FALSE(l.IsLoaded("en"));
    const std::string zh = l.Text("huode");
    // Makes sure the comparison with English below is not passed by an empty text.
    EXPECT_FALSE(zh.empty());
    l.SwitchTo("en");
    EXPECT_TRUE(l.IsLoaded("en"));
    EXPECT_NE(l.Text("huode"), zh);
    l.SwitchTo("xx");  // unknown: the current one stays
    EXPECT_EQ(l.Current().code, "en");
}

namespace {
// A language folder "<root>/xx" with the given files (name -> JSON text).
std::filesystem::path LanguageFolder(const std::string& test, const std::map<std::string, std::string>& files) {
    auto root = enginetest::TempDir("localizer-" + test);
    std::filesystem::create_directories(root / "xx");
    std::ofstream(root / "xx" / "language.json") << R"({"code": "xx", "englishName": "X", "nativeName": "X"})";
    // Each entry becomes a text file of its own next to language.json.
    for (const auto& [name, body] : files) std::ofstream(root / "xx" / name) << body;
    return root;
}
}  // namespace

TEST(Localizer, EveryKeyOfManyIsFoundAndALaterTextInOneFileWins) {
    std::string big = "{";
    for (int i = 0; i < 5000; ++i) big += "\"k." + std::to_string(i) + "\": \"t" + std::to_string(i) + "\",";
    // One object may repeat a key, and its last value wins. The same key in two files is an error,
    // as the next test shows.
    big += "\"twice\": \"first\", \"twice\": \"second\"}";
    eng::Localizer l;
    l.Load(LanguageFolder("many", {{"a.json", big}, {"b.json", R"({"other": "o"})"}}));
    l.SwitchTo("xx");
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(l.Text("k." + std::to_string(i)), "t" + std::to_string(i));
    EXPECT_EQ(l.Text("twice"), "second");
    EXPECT_EQ(l.Text("other"), "o");
    // Keys run from k.0 to k.4999, so this is the first one past the end.
    EXPECT_FALSE(l.Has("k.5000"));
    EXPECT_EQ(l.Text("k.5000"), "");
    // The failed lookup is remembered under its key.
    EXPECT_EQ(l.AskedWithoutText().count("k.5000"), 1u);
}

TEST(Localizer, BrokenTextFilesFailNamingFileAndKey) {
    // The messages are matched as parts of the full text, so the syntax case can stop before the
    // JSON library's own wording.
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        const char* message;
    } cases[] = {
        {"twice", {{"a.json", R"({"k": "1"})"}, {"b.json", R"({"k": "2"})"}}, "b.json: key 'k' given twice in xx"},
        {"number", {{"a.json", R"({"k": 1})"}}, "a.json: text of 'k' is not a string"},
        {"nested", {{"a.json", R"({"k": {"x": "y"}})"}}, "a.json: text of 'k' is not a string"},
        {"array", {{"a.json", R"(["k"])"}}, "a.json: not an object of texts"},
        {"syntax", {{"a.json", R"({"k": "1",)"}}, "a.json: [json.exception.parse_error"},
    };
    for (const auto& c : cases) {
        eng::Localizer l;
        // Outside the try block, because loading the list must succeed even when the texts are
        // broken.
        l.Load(LanguageFolder(c.name, c.files));
        try {
            l.SwitchTo("xx");
            // Reached when nothing was thrown, which would otherwise pass silently.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}
