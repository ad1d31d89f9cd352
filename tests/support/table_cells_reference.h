/*
 * Turns a JSON body into rows and cells through nlohmann's event parser and compares the result
 * with what TableCells makes of the same bytes. ReadWithLibrary feeds the events to LibraryReader,
 * which tracks only the nesting depth and appends to a RefTable; DiffAgainstLibrary runs both
 * readers and returns the first mismatch as text. Cells of all rows lie in one flat vector, and
 * each row holds the index of its first cell and a count.
 */
#pragma once
// The same rows and cells as TableCells, read by the JSON library's event parser: the yardstick
// of the table tests and the differential fuzzer. Header-only, so that the fuzz build needs no
// game library.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/data/table_cells.h"

namespace tabletest {

// The sign and magnitude are kept apart so that the negative int64 range and the full uint64 range
// both fit. Kinds other than Int leave them at false and 0.
struct RefCell {
    TableCell::Kind kind = TableCell::Null;
    bool negative = false;
    uint64_t magnitude = 0;
    std::string text;
};

// A body can be valid JSON and still not a table: {"a":1} gives json true and ok false, because
// the top value is not an array.
struct RefTable {
    bool ok = false;
    bool json = false;  // false when the bytes are not JSON at all
    std::vector<TableCells::RowSpan> rows;
    std::vector<RefCell> cells;
};

// Collects the events exactly as the game's table reader understands them.
class LibraryReader {
public:
    using Json = nlohmann::json;
    explicit LibraryReader(RefTable& out) : out_(out) {}
    bool TopIsArray() const { return top_; }

    bool null() { return Scalar(TableCell::Null); }
    bool boolean(bool) { return Scalar(TableCell::Bool); }
    bool number_integer(Json::number_integer_t v) {
        if (RefCell* c = Add(TableCell::Int)) {
            c->negative = v < 0;
            // Negating in unsigned arithmetic avoids signed overflow at the lowest int64, whose
            // magnitude 2^63 has no int64 form. For -5 the result wraps round to 5.
            c->magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        }
        return true;
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        if (RefCell* c = Add(TableCell::Int)) c->magnitude = v;
        return true;
    }
    bool number_float(Json::number_float_t, const std::string&) { return Scalar(TableCell::Float); }
    bool string(std::string& v) {
        if (RefCell* c = Add(TableCell::Str)) c->text = v;
        return true;
    }
    bool binary(Json::binary_t&) { return Scalar(TableCell::Object); }
    bool start_object(size_t) { return Open(TableCell::Object); }
    bool key(std::string&) { return true; }
    bool end_object() { return Close(); }
    bool start_array(size_t) { return Open(TableCell::Array); }
    bool end_array() { return Close(); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    RefCell* Add(TableCell::Kind kind) {
        // Depth counts the open containers: values at 1 are rows, at 2 cells, and deeper ones are
        // dropped. In [[1,{"a":2}],5] the first row gets the cells 1 and the object, the 2 inside
        // is skipped, and 5 becomes a row with no cells. The returned pointer holds only until the
        // next cell is added.
        if (depth_ == 2) {
            out_.cells.push_back({kind, false, 0, {}});
            ++out_.rows.back().count;
            return &out_.cells.back();
        }
        if (depth_ == 1) out_.rows.push_back({out_.cells.size(), 0, false});
        return nullptr;
    }
    bool Scalar(TableCell::Kind kind) {
        Add(kind);
        return true;
    }
    bool Open(TableCell::Kind kind) {
        if (depth_ == 0) {
            top_ = kind == TableCell::Array;
        } else if (depth_ == 1) {
            // The row must exist before the depth reaches 2, because Add counts cells on
            // rows.back().
            out_.rows.push_back({out_.cells.size(), 0, kind == TableCell::Array});
        } else if (depth_ == 2) {
            Add(kind);
        }
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        return true;
    }

    RefTable& out_;
    int depth_ = 0;
    bool top_ = false;
};

inline RefTable ReadWithLibrary(const std::string& body) {
    RefTable t;
    LibraryReader reader(t);
    t.json = nlohmann::json::sax_parse(body, &reader);
    t.ok = t.json && reader.TopIsArray();
    return t;
}

// Empty when TableCells reads `body` exactly as the library does (accepts or rejects it alike,
// and when it accepts, gives the same rows and cells); otherwise the first difference.
inline std::string DiffAgainstLibrary(TableCells& mine, const std::string& body) {
    const RefTable ref = ReadWithLibrary(body);
    std::string error;
    const bool ok = mine.Read(body, error);
    if (ok != ref.ok) return ok ? "accepted, the library rejects it" : "rejected (" + error + "), the library accepts it";
    if (!ok) {
        // When both sides reject, the reasons must agree too: TableCells has to leave the error
        // empty for valid JSON without an array on top, and fill it for bytes that do not parse.
        if (ref.json != error.empty()) return ref.json ? "reported as not JSON: " + error : "reported as JSON";
        return {};
    }
    const auto& rows = mine.Rows();
    if (rows.size() != ref.rows.size()) return "row count " + std::to_string(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& a = rows[r];
        const auto& b = ref.rows[r];
        const std::string where = "row " + std::to_string(r);
        // Equal counts are checked first, so that the cell index below stays inside the reference
        // row.
        if (a.count != b.count || a.isArray != b.isArray) return where + ": a different shape";
        const TableCell* cells = mine.CellsOf(a);
        for (size_t i = 0; i < a.count; ++i) {
            const TableCell& c = cells[i];
            const RefCell& d = ref.cells[b.first + i];
            const std::string at = where + ", cell " + std::to_string(i);
            if (c.kind != d.kind) return at + ": kind " + std::to_string(c.kind) + ", library " + std::to_string(d.kind);
            if (c.negative != d.negative || c.magnitude != d.magnitude) return at + ": a different integer";
            if (c.kind == TableCell::Str && mine.TextOf(c) != d.text) return at + ": a different text";
        }
    }
    return {};
}

}  // namespace tabletest
