/*
 * Walks a table's text once with a pointer and records just the rows and their cells, while deeper
 * text is still checked in full. Read resets the buffers and runs Parse, whose loop alternates
 * between wanting a value and wanting what follows one, with open_ as an explicit stack in place
 * of recursion. The scanners share p_ and move it past what they accept. The depth of open_
 * decides in AddCell and Open whether a value leaves a record. A syntax error ends in Fail, which
 * builds its message from p_ and returns false up the chain.
 */
#include "game/data/table_cells.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

// Every scan below may read the byte at end_: std::string keeps a NUL there, and a NUL stops
// every scan (outside a string it ends the text, inside one it is a control character), so
// no scan needs a bounds check.

namespace {

// Plain char may be signed: without the cast a byte such as 0xC3 would compare below 0x80 and
// index kPlain with a negative number.
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// The bytes of a string that need no second look: printable ASCII but the quote and backslash.
constexpr std::array<bool, 256> kPlain = [] {
    // Starts all false, so the NUL, the control characters and every byte from 0x80 up stop a run
    // in String. 0x7F stays plain, since JSON allows it unescaped.
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c) t[static_cast<size_t>(c)] = c != '"' && c != '\\';
    return t;
}();

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The default range fits an ordinary continuation byte; Utf8 narrows it for the second byte after
// certain leads. A NUL is outside either range, so a chain of these tests joined by && stops at
// the end of the text.
bool IsContinuation(char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return Byte(c) >= low && Byte(c) <= high;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at `p` (stopping at the first that is not one), or -1.
int32_t Hex4(const char* p) {
    // Four digits give at most 0xFFFF, so -1 cannot be mistaken for a value. For example "00e9"
    // gives 233.
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = HexDigit(p[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// Expects a code point that is no surrogate and at most 0x10FFFF, which Escape ensures. For
// example 0x20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

bool TableCells::Read(const std::string& body, std::string& error) {
    // Clearing empties the previous table, so spans, cell pointers and text views taken from it
    // must not be used after this call. After a failed read the buffers may hold the part read so
    // far.
    cells_.clear();
    rows_.clear();
    text_.clear();
    open_.clear();
    topIsArray_ = false;
    error.clear();
    // The error string and the body are borrowed, not copied: error_, begin_, end_ and p_ mean
    // something just while this call runs.
    error_ = &error;
    begin_ = body.data();
    end_ = begin_ + body.size();
    p_ = begin_;
    // Decoded strings are never longer than their quoted form, so text offsets fit too.
    if (body.size() > std::numeric_limits<uint32_t>::max()) return Fail("the table is too large");
    // A valid object or scalar at the top passes Parse but leaves topIsArray_ false, which gives
    // the false result with an empty error.
    return Parse() && topIsArray_;
}

bool TableCells::Parse() {
    if (Byte(p_[0]) == 0xEF) {
        // The tests run left to right, so the third byte is read just when the second matched and
        // a short body is not overrun.
        if (Byte(p_[1]) != 0xBB || Byte(p_[2]) != 0xBF) return Fail("invalid byte order mark");
        p_ += 3;
    }
    // The loop's one piece of state besides open_: true when a value must start at p_, false when
    // one has just ended.
    bool wantValue = true;
    for (;;) {
        while (IsSpace(*p_)) ++p_;
        if (!wantValue) {
            // After a value: the next one in its container, or the container's end.
            if (open_.empty()) return *p_ == '\0' || Fail("unexpected text after the table");
            const bool array = open_.back();
            if (*p_ == ',') {
                ++p_;
                // In an object the key and colon come before the value, so Key consumes them here.
                // A trailing comma as in "[1,]" comes back wanting a value and is rejected at the
                // bracket.
                wantValue = array || Key();
                if (!wantValue) return false;
            } else if (*p_ == (array ? ']' : '}')) {
                ++p_;
                // wantValue stays false, because the container just closed is itself a finished
                // value of the one around it.
                open_.pop_back();
            } else {
                return Fail(array ? "expected ',' or ']'" : "expected ',' or '}'");
            }
            continue;
        }
        wantValue = false;
        switch (*p_) {
            case '[':
            case '{': {
                const bool array = *p_ == '[';
                // Must run before the push below: Open takes the size of open_ as the depth at
                // which the container itself stands.
                Open(array ? TableCell::Array : TableCell::Object);
                ++p_;
                while (IsSpace(*p_)) ++p_;
                if (*p_ == (array ? ']' : '}')) {
                    ++p_;
                    // An empty container is never pushed; it already counts as a finished value.
                    break;
                }
                open_.push_back(array);
                if (!array && !Key()) return false;
                wantValue = true;
                break;
            }
            case '"': {
                // The text is kept as an offset, since text_ may reallocate as it grows. The cell
                // pointer stays valid across String, which adds no cells. It is null away from
                // cell depth, and then the string is checked but not kept.
                const size_t at = text_.size();
                TableCell* c = AddCell(TableCell::Str);
                if (!String(c != nullptr)) return false;
                if (c) {
                    c->textAt = static_cast<uint32_t>(at);
                    c->textSize = static_cast<uint32_t>(text_.size() - at);
                }
                break;
            }
            // Both words make a Bool cell, and the cell does not record which of the two it was.
            case 't':
                if (!Literal("true", TableCell::Bool)) return false;
                break;
            case 'f':
                if (!Literal("false", TableCell::Bool)) return false;
                break;
            case 'n':
                if (!Literal("null", TableCell::Null)) return false;
                break;
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                if (!Number()) return false;
                break;
            default:
                // A NUL ends the text wherever a value may start.
                if (*p_ == '\0' && open_.empty()) return Fail("the table is empty");
                return Fail("expected a value");
        }
    }
}

// Keys are checked as strings and then dropped, so repeated keys in an object pass unnoticed. On
// success p_ stands just after the colon.
bool TableCells::Key() {
    while (IsSpace(*p_)) ++p_;
    if (*p_ != '"') return Fail("expected a key in quotes");
    if (!String(false)) return false;
    while (IsSpace(*p_)) ++p_;
    if (*p_ != ':') return Fail("expected ':'");
    ++p_;
    return true;
}

bool TableCells::String(bool keep) {
    // Decoding always writes to text_; an unwanted string is cut off again at this mark, so the
    // buffer keeps the text of cells alone.
    const size_t mark = text_.size();
    ++p_;  // the opening quote
    for (;;) {
        // Copies a whole run of plain bytes at once, then handles the single byte that stopped it:
        // the closing quote, an escape, a multi-byte sequence or an error.
        const char* run = p_;
        while (kPlain[Byte(*p_)]) ++p_;
        text_.append(run, p_);
        const unsigned char c = Byte(*p_);
        if (c == '"') break;
        if (c == '\\') {
            if (!Escape()) return false;
        } else if (c >= 0x80) {
            if (!Utf8()) return false;
        } else {
            // Comparing with end_ tells the terminating NUL from a NUL inside the body, which is a
            // control character.
            return Fail(p_ == end_ ? "unterminated string" : "control character in a string");
        }
    }
    ++p_;  // the closing quote
    if (!keep) text_.resize(mark);
    return true;
}

bool TableCells::Escape() {
    char plain = 0;
    switch (p_[1]) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        // Steps past the backslash first, so that the message shows the character that is wrong.
        default: ++p_; return Fail("invalid escape in a string");
    }
    if (plain) {
        text_.push_back(plain);
        p_ += 2;
        return true;
    }
    const int32_t unit = Hex4(p_ + 2);
    if (unit < 0) return Fail("\\u must be followed by four hex digits");
    uint32_t cp = static_cast<uint32_t>(unit);
    // A pair is consumed whole from its high half, so a low half met here has no partner.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a low surrogate without a high one");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A high surrogate pairs with the low one that must follow.
        const int32_t low = p_[6] == '\\' && p_[7] == 'u' ? Hex4(p_ + 8) : -1;
        if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without a low one");
        // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
        // Skips the first escape of the pair; the common step below skips the other six bytes.
        p_ += 6;
    }
    AppendUtf8(text_, cp);
    p_ += 6;
    return true;
}

bool TableCells::Utf8() {
    // Well-formed sequences only: no overlong forms, no surrogates, nothing past U+10FFFF.
    const unsigned char lead = Byte(*p_);
    const char* q = p_ + 1;
    bool ok = false;
    size_t length = 0;
    // Leads 0x80 to 0xC1 and those above 0xF4 match no branch, leave ok false and are refused.
    if (lead >= 0xC2 && lead <= 0xDF) {
        ok = IsContinuation(q[0]);
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // encode a surrogate.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        ok = IsContinuation(q[0], low, high) && IsContinuation(q[1]);
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        ok = IsContinuation(q[0], low, high) && IsContinuation(q[1]) && IsContinuation(q[2]);
        length = 4;
    }
    if (!ok) return Fail("invalid UTF-8 in a string");
    text_.append(p_, length);
    p_ += length;
    return true;
}

bool TableCells::Number() {
    const char* start = p_;
    const bool minus = *p_ == '-';
    if (minus) ++p_;
    uint64_t magnitude = 0;
    bool fits = true;
    if (*p_ == '0') {
        // A leading zero stands alone: in "01" the number ends here and Parse then refuses the 1.
        ++p_;
    } else if (IsDigit(*p_)) {
        constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
        for (; IsDigit(*p_); ++p_) {
            const auto d = static_cast<uint64_t>(*p_ - '0');
            // Tests before multiplying whether magnitude * 10 + d still fits. For a 20-digit
            // number starting 1844674407370955161, a last digit of 5 passes and 6 does not. The
            // loop still consumes the remaining digits; the wrapped magnitude is then unused.
            if (magnitude > (kMax - d) / 10) fits = false;
            magnitude = magnitude * 10 + d;
        }
    } else {
        return Fail("invalid number");
    }
    bool fractional = false;
    if (*p_ == '.') {
        ++p_;
        if (!IsDigit(*p_)) return Fail("invalid number");
        while (IsDigit(*p_)) ++p_;
        fractional = true;
    }
    if (*p_ == 'e' || *p_ == 'E') {
        ++p_;
        if (*p_ == '+' || *p_ == '-') ++p_;
        if (!IsDigit(*p_)) return Fail("invalid number");
        while (IsDigit(*p_)) ++p_;
        fractional = true;
    }
    // A negative integer may reach 2^63, the lowest signed 64-bit value; one further down becomes
    // a Float.
    if (!fractional && fits && (!minus || magnitude <= uint64_t{1} << 63)) {
        if (TableCell* c = AddCell(TableCell::Int)) {
            // "-0" is stored as plain zero, so a set sign means a value below zero.
            c->negative = minus && magnitude != 0;
            c->magnitude = magnitude;
        }
        return true;
    }
    // A fraction, an exponent or an integer beyond 64 bits is a Float, if a double holds it.
    number_.assign(start, p_);
    // strtod expects the decimal point of the current C locale, so under a comma locale "1.5"
    // would be read as 1 without this swap.
    if (const char* point = std::localeconv()->decimal_point; point && *point) {
        for (char& ch : number_)
            if (ch == '.') ch = *point;
    }
    // An overflow such as 1e999 gives infinity and is refused; a value too small for a double
    // comes back finite and is accepted.
    if (!std::isfinite(std::strtod(number_.c_str(), nullptr))) {
        // Moves back so that the error names where the number starts, not where it ends.
        p_ = start;
        return Fail("number out of range");
    }
    AddCell(TableCell::Float);
    return true;
}

bool TableCells::Literal(std::string_view word, TableCell::Kind kind) {
    // Byte by byte, so that the scan stops at the terminating NUL.
    for (char w : word) {
        if (*p_ != w) return Fail("invalid literal");
        ++p_;
    }
    AddCell(kind);
    return true;
}

// A value at depth 1 is a row, at depth 2 a cell; deeper values belong to a nested cell.
TableCell* TableCells::AddCell(TableCell::Kind kind) {
    // At depth 2 a row already exists, because Open adds one before its container is pushed. The
    // returned pointer holds until the next cell is added, which may move the vector.
    const size_t depth = open_.size();
    if (depth == 2) {
        TableCell& c = cells_.emplace_back();
        c.kind = kind;
        ++rows_.back().count;
        return &c;
    }
    if (depth == 1) rows_.push_back({cells_.size(), 0, false});
    return nullptr;
}

// Records a container by its own depth: the top one sets topIsArray_, the next starts a row at the
// current end of cells_, and one inside a row becomes a single cell. Deeper ones leave no record.
void TableCells::Open(TableCell::Kind kind) {
    const size_t depth = open_.size();
    if (depth == 0) {
        topIsArray_ = kind == TableCell::Array;
    } else if (depth == 1) {
        rows_.push_back({cells_.size(), 0, kind == TableCell::Array});
    } else if (depth == 2) {
        AddCell(kind);
    }
}

bool TableCells::Fail(const char* what) {
    const char* at = p_;
    size_t line = 1;
    const char* lineStart = begin_;
    for (const char* q = begin_; q < at; ++q)
        if (*q == '\n') {
            ++line;
            lineStart = q + 1;
        }
    std::string found;
    if (at == end_) {
        found = "the end";
    } else if (Byte(*at) > 0x20 && Byte(*at) < 0x7F) {
        found = std::string("'") + *at + "'";
    } else {
        // A space, a control character or a non-ASCII byte is shown as two hex digits, since it
        // would be invisible or broken in the message.
        static const char kHex[] = "0123456789abcdef";
        found = std::string("byte 0x") + kHex[Byte(*at) >> 4] + kHex[Byte(*at) & 15];
    }
    *error_ = "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1) + ": " + what +
              " (found " + found + ")";
    return false;
}
