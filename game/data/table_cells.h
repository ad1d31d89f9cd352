#pragma once
// Reads one data table's JSON text in a single pass into flat rows of cells: the top-level
// array's values are the rows, a row's values are its cells, anything nested inside a cell is
// one Array or Object cell. It accepts exactly standard JSON (RFC 8259, well-formed UTF-8
// inside strings, an optional byte order mark, nothing but whitespace or a NUL byte after the
// value) and nothing else. What the cells mean is left to the caller.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One cell as the rows need it: its kind and, for integers and strings, its value. An integer
// keeps its sign and magnitude (it fits 64 bits; a larger one is a Float). A string's bytes
// live in the reader's text buffer.
struct TableCell {
    enum Kind : unsigned char { Null, Bool, Int, Float, Str, Array, Object } kind = Null;
    bool negative = false;
    uint32_t textAt = 0;
    uint32_t textSize = 0;
    uint64_t magnitude = 0;
};

class TableCells {
public:
    struct RowSpan {
        size_t first = 0;    // index of the row's first cell
        size_t count = 0;
        bool isArray = true;  // a row given as anything but an array has no cells of its own
    };

    // Reads `body`. False with `error` naming the line and column when the bytes are not JSON;
    // false with `error` empty when they are JSON but not an array. Buffers keep their capacity
    // from one table to the next.
    bool Read(const std::string& body, std::string& error);

    const std::vector<RowSpan>& Rows() const { return rows_; }
    const TableCell* CellsOf(const RowSpan& r) const { return cells_.data() + r.first; }
    std::string_view TextOf(const TableCell& c) const { return std::string_view(text_).substr(c.textAt, c.textSize); }

private:
    bool Parse();
    bool String(bool keep);
    bool Escape();
    bool Utf8();
    bool Number();
    bool Literal(std::string_view word, TableCell::Kind kind);
    bool Key();
    TableCell* AddCell(TableCell::Kind kind);
    void Open(TableCell::Kind kind);
    bool Fail(const char* what);

    std::vector<TableCell> cells_;
    std::vector<RowSpan> rows_;
    std::string text_;
    std::vector<bool> open_;  // the containers around the read position, true for an array
    std::string number_;      // a fractional number's text, for its range check
    bool topIsArray_ = false;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    const char* p_ = nullptr;
    std::string* error_ = nullptr;
};
