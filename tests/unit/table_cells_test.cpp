/*
 * Holds TableCells, which reads a JSON table into rows and cells, to the behaviour of a general
 * JSON library. DiffAgainstLibrary reads a text both ways and gives an empty string when they
 * agree, so the first two tests need no expected values of their own. They feed it hand-made edge
 * cases, the table files, and one table cut at every length. The last two tests state directly
 * what the cells hold and how a rejection is worded.
 */
#include "game/data/table_cells.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/data/data_tables.h"
#include "tests/support/table_cells_reference.h"

namespace {

using namespace std::string_literals;

// A value as the one cell of the first data row.
std::string AsCell(const std::string& v) { return "[[],[]," + ("[" + v) + "]]"; }

}  // namespace

// Agreement counts in both directions: a text the library rejects must be rejected here, and one
// it accepts must give the same content. Adding a case therefore takes only the text, with no
// verdict beside it.
TEST(TableCells, ReadsEveryTrickyTextAsTheLibraryDoes) {
    // AsCell puts a value in the third row, so "01" is read as [[],[],[01]]; entries without it
    // are the whole text. Texts with a zero byte carry the s suffix, since a plain literal would
    // end at that byte when made into a std::string. Many cases come as neighbours on both sides
    // of a limit: 18446744073709551615 is the largest unsigned 64-bit number and the next one no
    // longer fits, and 5000 opening brackets appear once with as many closing ones and once with
    // one too few.
    const std::string texts[] = {
        // the whole text: empty, whitespace, byte order mark, what may follow the value
        "", " ", "\n\t\r ", "[]", " [ ] ", "\t[\n]\r", "[\f]", "[\v]", "\xC2\xA0[]", "[]\xC2\xA0",
        "\xEF\xBB\xBF", "\xEF\xBB\xBF[]", "\xEF\xBB\xBF [1]", "\xEF\xBB[]", "\xEF[]", " \xEF\xBB\xBF[]", "[]\xEF\xBB\xBF",
        "\xEF\xBB\xBF\xEF\xBB\xBF[]", "\0"s, "\0[]"s, "[]\0"s, "[]\0garbage"s, "[] \0 x"s, "[1,\0]"s, "[\0]"s,
        "[] []", "[],", "[]]", "[] x", "[", "[[]", "]", "{}", "1", "\"x\"", "null", "true", "[[]]",
        "{\"a\":[1]}", "{\"a\":1,}", "{\"a\"}", "{\"a\":}", "{1:2}", "{\"a\" 1}", "{\"a\":1 \"b\":2}",
        "{\"a\":1,\"a\":2}", "{,}", "[1,]", "[,1]", "[1 2]", "[1,,2]", "[[1,2],[3]]x",
        // rows and nesting
        "[[],[],[1,[2,[3]],{\"a\":{\"b\":[]}}],{\"r\":[1,2]},5,\"s\",[]]",
        "[[],[],{\"id\":1,\"k\":[1]}]", "[1,2,[3,4]]", "[[[[[[[[[[\"deep\"]]]]]]]]]]",
        std::string(5000, '[') + std::string(5000, ']'), std::string(5000, '[') + std::string(4999, ']'),
        "[" + std::string(3000, '{') + "]", "[{\"a\":[{\"b\":{}}],\"c\":\"\\u00e9\"}]",
        // literals
        AsCell("true,false,null"), AsCell("tru"), AsCell("nul"), AsCell("nulll"), AsCell("True"), AsCell("nan"),
        AsCell("Infinity"), AsCell("t"), "t", "fals", "nu",
        // numbers
        AsCell("0"), AsCell("-0"), AsCell("1"), AsCell("-1"), AsCell("01"), AsCell("-01"), AsCell("00"),
        AsCell("1.5"), AsCell("-1.5"), AsCell("1."), AsCell(".5"), AsCell("-"), AsCell("-a"), AsCell("+1"),
        AsCell("1e5"), AsCell("1E+5"), AsCell("1e-5"), AsCell("1e"), AsCell("1e+"), AsCell("0.0e0"), AsCell("0e0"),
        AsCell("-0.0"), AsCell("2147483648"), AsCell("-2147483649"), AsCell("9223372036854775807"),
        AsCell("9223372036854775808"), AsCell("-9223372036854775808"), AsCell("-9223372036854775809"),
        AsCell("18446744073709551615"), AsCell("18446744073709551616"), AsCell("-18446744073709551616"),
        AsCell("99999999999999999999"), AsCell("1e308"), AsCell("1.7976931348623157e308"), AsCell("1.8e308"),
        AsCell("1e309"), AsCell("-1e309"), AsCell("1e-400"), AsCell("4.9e-324"), AsCell("1" + std::string(400, '0')),
        AsCell("-1" + std::string(400, '0')), AsCell("0." + std::string(400, '0') + "1"), AsCell("0x10"),
        AsCell("1_000"), AsCell("1.5.5"), AsCell("1e5e5"), AsCell("1-2"), AsCell("--1"), AsCell("1.e5"),
        AsCell("1e05"), "0", "-", "12 ", "1e400",
        // strings: escapes
        AsCell("\"\""), AsCell("\"a\""), AsCell("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\""), AsCell("\"\\u0041\\u00e9\\u4E2D\""),
        AsCell("\"\\u0000\""), AsCell("\"a\\u0000b\""), AsCell("\"\\uD83D\\uDE00\""), AsCell("\"\\ud83d\\ude00\""),
        AsCell("\"\\uDBFF\\uDFFF\""), AsCell("\"\\uD800\\uDC00\""), AsCell("\"\\uD83D\""), AsCell("\"\\uD83D\\u0041\""),
        AsCell("\"\\uD83D\\uD83D\""), AsCell("\"\\uDE00\""), AsCell("\"\\uDE00\\uD83D\""), AsCell("\"\\uD83Dx\""),
        AsCell("\"\\uD83D\\\""), AsCell("\"\\uD83D\\u12\""), AsCell("\"\\u12\""), AsCell("\"\\u12G4\""),
        AsCell("\"\\u\""), AsCell("\"\\U0041\""), AsCell("\"\\x41\""), AsCell("\"\\'\""), AsCell("\"\\0\""),
        AsCell("\"\\a\""), AsCell("\"\\"), AsCell("\"\\u00"), AsCell("\"\\uD83D\\u"), AsCell("\"\\uFFFF\\uFFFE\""),
        // strings: raw bytes
        AsCell("\"\x01\""), AsCell("\"\x1f\""), AsCell("\"\x7f\""), AsCell("\"a\tb\""), AsCell("\"a\nb\""),
        AsCell("\"a\0b\""s), AsCell("\"abc"), AsCell("\"abc]]"), "\"", "[\"", AsCell("'a'"),
        AsCell("\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\""), AsCell("\"\xC0\x80\""), AsCell("\"\xC1\xBF\""),
        AsCell("\"\xC2\x80\""), AsCell("\"\xDF\xBF\""), AsCell("\"\xE0\x80\x80\""), AsCell("\"\xE0\x9F\xBF\""),
        AsCell("\"\xE0\xA0\x80\""), AsCell("\"\xED\x9F\xBF\""), AsCell("\"\xED\xA0\x80\""), AsCell("\"\xEE\x80\x80\""),
        AsCell("\"\xEF\xBF\xBF\""), AsCell("\"\xF0\x80\x80\x80\""), AsCell("\"\xF0\x8F\xBF\xBF\""),
        AsCell("\"\xF0\x90\x80\x80\""), AsCell("\"\xF4\x8F\xBF\xBF\""), AsCell("\"\xF4\x90\x80\x80\""),
        AsCell("\"\xF5\x80\x80\x80\""), AsCell("\"\xFF\""), AsCell("\"\x80\""), AsCell("\"\xBF\""),
        AsCell("\"\xE4\xB8\""), AsCell("\"\xE4\""), AsCell("\"\xF0\x9F\x98\""), AsCell("\"\xC3\xC3\""),
        "[\"\xE4\xB8", "[\"\xC3", AsCell("\xC3\xA9"), "[\xF0\x9F\x98\x80]",
        // keys are strings with the same rules
        "[{\"\\uD83D\":1}]", "[{\"\xC0\x80\":1}]", "[{\"\\u00e9\xC3\xA9\":1}]", "[{\"a\x01\":1}]",
    };
    // One reader takes all the texts in turn, so rows or cells left over from an earlier text,
    // accepted or rejected, would show as a difference in a later one.
    TableCells mine;
    // EXPECT and not ASSERT, so one run lists every text that differs.
    for (const std::string& t : texts) EXPECT_EQ(tabletest::DiffAgainstLibrary(mine, t), "") << "text: " << t;
}

TEST(TableCells, EveryShippedTableAndEveryPrefixOfOneReadAsTheLibraryDoes) {
    TableCells mine;
    for (const char* dir : {TH_SOURCE_DIR "/assets/data", TH_SOURCE_DIR "/tests/fixtures/data"}) {
        const DataSource files = FolderDataSource(dir);
        // Goes by the program's own list of table names, so a table added there is checked here
        // without a change to this test.
        for (const auto& name : DataTableNames()) {
            const std::string body = files(name);
            EXPECT_EQ(tabletest::DiffAgainstLibrary(mine, body), "") << dir << " " << name;
        }
    }
    // Cut anywhere, a table must be rejected as the library rejects it (and never over-read).
    const std::string shop = FolderDataSource(TH_SOURCE_DIR "/assets/data")("shop");
    // substr makes a string of just the first n bytes, so the rest of the table does not lie
    // behind the cut to hide a read past the end. ASSERT stops at the first difference, as one
    // mistake would likely repeat for many longer cuts.
    for (size_t n = 0; n < shop.size(); ++n)
        ASSERT_EQ(tabletest::DiffAgainstLibrary(mine, shop.substr(0, n)), "") << "first " << n << " bytes";
}

TEST(TableCells, CellsKeepKindSignMagnitudeAndDecodedText) {
    TableCells t;
    std::string error;
    // Four top-level entries: a header row, an object, a row with one cell of each sort, and a
    // bare number.
    ASSERT_TRUE(t.Read("[[\"h\"],{},[-5,18446744073709551615,\"a\\u00e9\\n\",1.5,[1,[2]],{\"k\":1},null,true],7]",
                       error))
        << error;
    // Entries that are not arrays keep their place, so a row's index is its position in the JSON.
    ASSERT_EQ(t.Rows().size(), 4u);
    EXPECT_FALSE(t.Rows()[1].isArray);
    EXPECT_FALSE(t.Rows()[3].isArray);  // a bare value is a row without cells
    EXPECT_EQ(t.Rows()[3].count, 0u);
    const auto& row = t.Rows()[2];
    // A nested array or object counts as a single cell, whatever it holds: [1,[2]] is one of the
    // eight.
    ASSERT_EQ(row.count, 8u);
    // Points at the first cell of the row; only indexes below row.count belong to it.
    const TableCell* c = t.CellsOf(row);
    EXPECT_EQ(c[0].kind, TableCell::Int);
    // Sign and size are kept apart: -5 is negative with magnitude 5. That way the largest unsigned
    // 64-bit number fits in the same cell type as negative ones.
    EXPECT_TRUE(c[0].negative);
    EXPECT_EQ(c[0].magnitude, 5u);
    EXPECT_EQ(c[1].magnitude, 18446744073709551615u);
    EXPECT_FALSE(c[1].negative);
    EXPECT_EQ(c[2].kind, TableCell::Str);
    EXPECT_EQ(t.TextOf(c[2]), "a\xC3\xA9\n");
    // Expected kinds of cells 3 to 7, in order: 1.5, [1,[2]], {"k":1}, null and true.
    const TableCell::Kind kinds[] = {TableCell::Float, TableCell::Array, TableCell::Object, TableCell::Null,
                                     TableCell::Bool};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c[3 + i].kind, kinds[i]) << i;

    // Read returns false here as it does for broken text, so a caller can tell the two apart only
    // by the error being empty.
    EXPECT_FALSE(t.Read("{\"rows\":[]}", error));
    EXPECT_EQ(error, "");  // JSON, but not an array
}

TEST(TableCells, RejectionsNameLineColumnAndWhatWasFound) {
    // Lines and columns count from 1. A bad character is named where it stands, but a number out
    // of range is reported at its first digit: 1e999 in [[1e999]] is at column 3. An unterminated
    // string is reported one past the last byte, so the six bytes of [["abc give column 7.
    // Printable finds are quoted, others shown as a hex byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", "line 1, column 1: the table is empty (found the end)"},
        {"[\n[1,2,]\n]", "line 2, column 6: expected a value (found ']')"},
        {"[\n [1 2]]", "line 2, column 5: expected ',' or ']' (found '2')"},
        {"[[\"a\tb\"]]", "line 1, column 5: control character in a string (found byte 0x09)"},
        {"[[\"\\uDE00\"]]", "line 1, column 4: a low surrogate without a high one (found '\\')"},
        {"[[\"\xC0\x80\"]]", "line 1, column 4: invalid UTF-8 in a string (found byte 0xc0)"},
        {"[[1e999]]", "line 1, column 3: number out of range (found '1')"},
        {"[[\"abc", "line 1, column 7: unterminated string (found the end)"},
        {"[] x", "line 1, column 4: unexpected text after the table (found 'x')"},
        {"\xEF\xBB[]", "line 1, column 1: invalid byte order mark (found byte 0xef)"},
    };
    TableCells t;
    for (const auto& [text, message] : cases) {
        // A new string for each case, so a message left from the case before cannot pass for this
        // one.
        std::string error;
        EXPECT_FALSE(t.Read(text, error)) << text;
        // The whole message is compared, so a change of wording in the reader has to be made here
        // as well.
        EXPECT_EQ(error, message) << text;
    }
}
