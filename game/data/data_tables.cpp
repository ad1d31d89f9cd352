/*
 * Reads the game's nine JSON tables into typed records, checks them and puts them into the globals
 * of G. LoadJsons asks the current data source for each table's text, TableReader flattens it into
 * cells, and Row checks the kind and range of every cell that Loader copies into a record.
 * References between tables are collected on the way and checked after the last table, since a row
 * may name a record that is read later. A fault throws std::runtime_error naming the table and,
 * where known, the row and column, before any global is replaced. SetDataSource has to come before
 * LoadJsons.
 */
#include "game/data/data_tables.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <initializer_list>
#include <unordered_set>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/localizer.h"
#include "game/data/g.h"

namespace {

using Json = nlohmann::json;

// Codes the rules look up in their own tables; anything else in a data cell is a data fault.
struct Vocabulary {
    std::array<std::vector<std::string_view>, 128> byFirst;  // codes by their first letter
    // The codes and letters are views, so the text behind them must live as long as the
    // vocabulary; the constants below use string literals.
    std::string_view letters;  // one-letter vocabularies are checked without searching
    Vocabulary(std::initializer_list<std::string_view> codes, std::string_view l) : letters(l) {
        // Every code needs at least one character, as its first one chooses the bucket. The mask
        // keeps the index within the 128 buckets.
        for (auto c : codes) byFirst[static_cast<unsigned char>(c[0]) & 127].push_back(c);
    }
    bool Has(std::string_view s) const {
        // When letters are given, the code lists are not consulted, and only a string of exactly
        // one listed letter passes: "w" does, "wh" and the empty string do not.
        if (!letters.empty()) return s.size() == 1 && letters.find(s[0]) != std::string_view::npos;
        // Data cells can hold any UTF-8 text, so a first byte above 127 is turned away before it
        // is used as an index.
        if (s.empty() || static_cast<unsigned char>(s[0]) > 127) return false;
        const auto& few = byFirst[static_cast<unsigned char>(s[0])];
        return std::find(few.begin(), few.end(), s) != few.end();
    }
};
// The empty code list together with a letter string selects the one-letter check in Has.
const Vocabulary kSlots{{}, "whasmtp"};
const Vocabulary kColors{{}, "wgbpor"};
const Vocabulary kWeaponTypes{{}, "djqg"};
// "n" is listed as a code of its own, so a cell holding it passes the check like any other code.
const Vocabulary kPropertyCodes{{"n",   "l",   "a",   "d",   "c",   "cd",       "r",     "blr",    "bar",    "bdr",
                                 "cr",  "cdr", "rr",  "drr", "dir", "idr",      "mdr",   "er",     "sr",     "hr",
                                 "fsr", "rc",  "fc",  "qinglong", "baihu", "zhuque", "xuanwu", "qilin", "xiulian"}, {}};

// The row is the zero-based position in the JSON array, including the two leading rows that
// ReadTable skips, so the first data row is reported as row 2. A negative column leaves the column
// out, for faults of a whole row.
[[noreturn]] void Fail(std::string_view table, size_t row, int col, const std::string& what) {
    std::ostringstream m;
    m << "data table \"" << table << "\", row " << row;
    if (col >= 0) m << ", column " << col;
    m << ": " << what;
    throw std::runtime_error(m.str());
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// One cell as the rows need it: its kind and, for integers and strings, its value. A string's
// bytes live in the reader's text buffer (one buffer for the table instead of one per cell).
struct Cell {
    enum Kind : unsigned char { Null, Bool, Int, Float, Str, Array, Object } kind = Null;
    // Sign and magnitude are kept apart so that any 64-bit integer the parser delivers fits;
    // whether it fits an int is decided in Row::Int.
    bool negative = false;
    // An offset, not a pointer, because the text buffer may move while it grows.
    uint32_t textAt = 0;
    uint32_t textSize = 0;
    uint64_t magnitude = 0;
};

// Collects a table's rows as flat cells straight from the library's event parser, with no
// document tree: the top-level array's values are the rows, a row's values its cells, anything
// nested inside a cell is one Array or Object cell.
class TableReader {
public:
    struct RowSpan {
        // An index into the cell vector for the same reason: later cells can make the vector move
        // its storage.
        size_t first = 0;
        size_t count = 0;
        bool isArray = true;  // a row given as anything but an array has no cells of its own
    };

    // False with `error` saying where the text breaks when the bytes are not JSON; false with
    // `error` empty when they are JSON but not an array. Buffers keep their capacity.
    bool Parse(const std::string& body, std::string& error) {
        cells_.clear();
        rows_.clear();
        text_.clear();
        depth_ = 0;
        topIsArray_ = false;
        // The event handlers write through this pointer, so the caller's string has to live until
        // the parse is over.
        error_ = &error;
        // The parser stops as soon as an event returns false. Well-formed text with another
        // top-level value still fails here, with the error left empty.
        return Json::sax_parse(body, this) && topIsArray_;
    }

    const std::vector<RowSpan>& Rows() const { return rows_; }
    // The pointer, like the view from TextOf, is good only until the next Parse, which clears and
    // refills the buffers.
    const Cell* CellsOf(const RowSpan& r) const { return cells_.data() + r.first; }
    std::string_view TextOf(const Cell& c) const { return std::string_view(text_).substr(c.textAt, c.textSize); }

    // The parser's events.
    bool null() { return Scalar(Cell::Null); }
    bool boolean(bool) { return Scalar(Cell::Bool); }
    bool number_integer(Json::number_integer_t v) {
        if (Cell* c = Add(Cell::Int)) {
            c->negative = v < 0;
            // The subtraction is done in unsigned arithmetic, so the most negative 64-bit value
            // causes no overflow. For -5 the cast gives 2^64 - 5, and 0 minus that wraps round to
            // 5.
            c->magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        }
        return true;
    }
    // The library reports integers without a minus sign here and negative ones through
    // number_integer, so both have to fill the same kind of cell.
    bool number_unsigned(Json::number_unsigned_t v) {
        if (Cell* c = Add(Cell::Int)) c->magnitude = v;
        return true;
    }
    // The value is dropped and only the kind kept, so 3.0 in an integer column is refused and not
    // rounded.
    bool number_float(Json::number_float_t, const std::string&) { return Scalar(Cell::Float); }
    bool string(std::string& v) {
        // Only a string that is itself a cell is stored. Strings deeper inside a nested cell get a
        // null pointer from Add and leave no text behind.
        if (Cell* c = Add(Cell::Str)) {
            // Offsets and sizes are 32 bits wide, so the total is checked before the casts below
            // could cut it off.
            if (text_.size() + v.size() > std::numeric_limits<uint32_t>::max()) {
                *error_ = "table too large";
                return false;
            }
            c->textAt = static_cast<uint32_t>(text_.size());
            c->textSize = static_cast<uint32_t>(v.size());
            text_.append(v);
        }
        return true;
    }
    // JSON text has no binary values; the parser's event interface still requires the handler.
    bool binary(Json::binary_t&) { return Scalar(Cell::Object); }
    bool start_object(size_t) { return Open(Cell::Object); }
    // Keys are ignored, because an object is only ever noted as a single cell or as a row of the
    // wrong kind.
    bool key(std::string&) { return true; }
    bool end_object() { return Close(); }
    bool start_array(size_t) { return Open(Cell::Array); }
    bool end_array() { return Close(); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
        // The library's text names the line and column; its "[json.exception...] " tag says nothing.
        std::string_view what = e.what();
        if (const size_t tag = what.find("] "); what.starts_with('[') && tag != std::string_view::npos)
            what.remove_prefix(tag + 2);
        // The text is copied because the view points into the exception, which does not outlive
        // the parse.
        error_->assign(what);
        return false;
    }

private:
    // A value at depth 1 is a row, at depth 2 a cell; deeper values belong to a nested cell.
    Cell* Add(Cell::Kind kind) {
        // For [[1,[2,3]],5] the first row gets two cells, the integer 1 and one array cell; 2 and
        // 3 arrive at depth 3 and are ignored. The 5 arrives at depth 1 and becomes a row without
        // cells.
        if (depth_ == 2) {
            Cell& c = cells_.emplace_back();
            c.kind = kind;
            ++rows_.back().count;
            return &c;
        }
        // Such a row is kept so that later rows keep their numbers; the Row constructor reports it
        // if it is among the data rows.
        if (depth_ == 1) rows_.push_back({cells_.size(), 0, false});
        return nullptr;
    }
    bool Scalar(Cell::Kind kind) {
        Add(kind);
        return true;
    }
    bool Open(Cell::Kind kind) {
        // The depth still belongs to the surrounding value here, which is why it is raised only
        // after the branches. Raising it first would take each row for a cell.
        if (depth_ == 0) {
            topIsArray_ = kind == Cell::Array;
        } else if (depth_ == 1) {
            rows_.push_back({cells_.size(), 0, kind == Cell::Array});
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

    std::vector<Cell> cells_;
    std::vector<RowSpan> rows_;
    std::string text_;
    int depth_ = 0;
    bool topIsArray_ = false;
    std::string* error_ = nullptr;
};

// One data row with the checks every cell read goes through.
class Row {
public:
    // A row is a light view on the reader's buffers and must not be used after the next Parse.
    // ReadTable makes one per row and drops it when the record is filled.
    Row(const TableReader& reader, std::string_view table, size_t index, const TableReader::RowSpan& span)
        : reader_(reader), table_(table), index_(index), cells_(reader.CellsOf(span)), count_(span.count) {
        const bool isArray = span.isArray;
        if (!isArray) Fail(table_, index_, -1, "a row must be an array of cells");
    }

    int Int(int col) const {
        const Cell& c = At(col);
        if (c.kind != Cell::Int) Fail(table_, index_, col, "expected an integer, found " + std::string(Kind(c)));
        // The negative side reaches one further than the positive: -2147483648 is accepted,
        // 2147483648 is not.
        const uint64_t limit = c.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
        if (c.magnitude > limit) Fail(table_, index_, col, "integer out of range");
        // The negation is done in 64 bits, since 2147483648 would not fit an int before its sign
        // is changed.
        return c.negative ? static_cast<int>(-static_cast<int64_t>(c.magnitude)) : static_cast<int>(c.magnitude);
    }

    // The result is a view into the reader's text buffer, so a caller that keeps the string has to
    // copy it, as the record fields do.
    std::string_view Str(int col) const {
        const Cell& c = At(col);
        if (c.kind != Cell::Str) Fail(table_, index_, col, "expected a string, found " + std::string(Kind(c)));
        return reader_.TextOf(c);
    }

    // The last argument completes the message, as in "x" is not a colour, and so has to include
    // its article.
    std::string_view Code(int col, const Vocabulary& vocabulary, const char* what) const {
        std::string_view s = Str(col);
        if (!vocabulary.Has(s)) Fail(table_, index_, col, Quoted(s) + " is not " + what);
        return s;
    }

    [[noreturn]] void Error(int col, const std::string& what) const { Fail(table_, index_, col, what); }
    size_t Index() const { return index_; }

private:
    const Cell& At(int col) const {
        // Cells beyond the columns that a reader asks for are never looked at, so a longer row is
        // accepted while a shorter one fails at its first missing column.
        if (static_cast<size_t>(col) >= count_)
            Fail(table_, index_, col, "missing cell (the row has " + std::to_string(count_) + ")");
        return cells_[col];
    }
    static const char* Kind(const Cell& c) {
        switch (c.kind) {
            case Cell::Null: return "null";
            case Cell::Bool: return "a boolean";
            case Cell::Float: return "a fractional number";
            case Cell::Str: return "a string";
            case Cell::Array: return "an array";
            case Cell::Object: return "an object";
            default: return "an integer";
        }
    }

    const TableReader& reader_;
    std::string_view table_;
    size_t index_;
    const Cell* cells_;
    size_t count_;
};

// A reference to another table, checked once every table is read. A hero or skill key views the
// record's own string, which stays where it is once the record is in its table.
struct Ref {
    const char* table;
    size_t row;
    int col;
    enum Kind { Hero, Skill, Item } kind;
    std::string_view key;  // hero or skill key
    int id = 0;            // item id
};

class Loader {
public:
    // The source is held by reference and must outlive the loader. The localizer may be null, in
    // which case Text leaves names and details empty.
    Loader(const DataSource& source, const eng::Localizer* texts) : source_(source), texts_(texts) {
        refs_.reserve(2048);
    }

    // The tables can be read in any order, since no reader looks into another table. CheckRefs has
    // to stay after the last of them and before out_ is moved away. The move empties the loader,
    // so it serves for one run.
    DataTables Run() {
        ReadTable("item", &Loader::ReadItem);
        ReadTable("adventure", &Loader::ReadAdventure);
        ReadTable("hero", &Loader::ReadHero);
        ReadTable("dungeon", &Loader::ReadDungeon);
        ReadTable("tower", &Loader::ReadTower);
        ReadTable("expedition", &Loader::ReadExpedition);
        ReadTable("smithy", &Loader::ReadSmithy);
        ReadTable("shop", &Loader::ReadShop);
        ReadTable("skill", &Loader::ReadSkill);
        CheckRefs();
        return std::move(out_);
    }

private:
    using RowReader = void (Loader::*)(const Row&);

    void ReadTable(const char* name, RowReader read) {
        // Set before any row is read, because HeroRef and ItemRef store this pointer for later
        // messages. The names are literals, so it stays valid.
        table_ = name;
        std::string body;
        try {
            body = source_(name);
        } catch (const std::exception& e) {
            // A source knows only its own failure, such as a file that will not open; the table's
            // name is added here.
            throw std::runtime_error(std::string("data table \"") + name + "\" cannot be read: " + e.what());
        }
        std::string error;
        if (!reader_.Parse(body, error)) {
            // An error text means broken JSON. An empty one means that the text parsed but its top
            // level is not an array.
            if (!error.empty()) throw std::runtime_error(std::string("data table \"") + name + "\" is not valid JSON: " + error);
            throw std::runtime_error(std::string("data table \"") + name + "\" must be an array of rows");
        }
        const auto& rows = reader_.Rows();
        // The first two rows are passed over without any check, so a table with two rows or fewer
        // yields no records and no error.
        for (size_t i = 2; i < rows.size(); ++i) (this->*read)(Row(reader_, name, i, rows[i]));
    }

    // The text of "<head><id><tail>" into `out`, the key built in a buffer kept between rows.
    void Text(std::string& out, std::string_view head, int id, std::string_view tail = {}) {
        // Sixteen characters are enough for any int, whose longest form, -2147483648, has eleven.
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
        Text(out, head, std::string_view(digits, static_cast<size_t>(end - digits)), tail);
    }
    void Text(std::string& out, std::string_view head, std::string_view middle, std::string_view tail) {
        // Without a localizer the target is emptied, so a placeholder copied from the cell does
        // not remain.
        if (!texts_) return out.clear();
        key_.assign(head).append(middle).append(tail);
        texts_->TextTo(key_, out);
    }

    void HeroRef(const Row& r, int col, const std::string& key) {
        // "n" marks an empty slot and is not looked up. The key is stored as a view, so callers
        // must pass the string inside the stored record, not a temporary.
        if (key != "n") refs_.push_back({table_, r.Index(), col, Ref::Hero, key, 0});
    }
    void ItemRef(const Row& r, int col, int id) {
        // Zero and negative ids mean no item, the same rule that the reward code uses to skip a
        // slot.
        if (id > 0) refs_.push_back({table_, r.Index(), col, Ref::Item, {}, id});
    }

    // The table's new record for `id`, filled in place by the caller.
    template <class Info>
    Info& New(std::map<int, Info>& table, const Row& r, int id) {
        // A duplicate fails instead of overwriting the earlier record. The message blames column
        // 0, so every table that uses this helper has to keep its id there.
        auto [it, added] = table.try_emplace(id);
        if (!added) r.Error(0, "duplicate id " + std::to_string(id));
        it->second.id = id;
        return it->second;
    }

    void ReadItem(const Row& r) {
        const int id = r.Int(0);
        // The range keeps the id inside the itemIds_ bit set, which is indexed right below without
        // a further check.
        if (id < 1 || id > 999) r.Error(0, "item id " + std::to_string(id) + " is outside 1..999");
        ItemInfo& info = New(out_.ItemInfos, r, id);
        itemIds_[static_cast<size_t>(id)] = true;
        // Column 1 is not read, as the name comes from the localizer: item 7 uses the key
        // item.7.name.
        Text(info.name, "item.", id, ".name");
        info.detail = r.Str(2);
        // A detail of "n" stays as it is and marks an item without one; any other content is
        // replaced by the localized text.
        if (info.detail != "n") Text(info.detail, "item.", id, ".detail");
        info.image = r.Str(3);
        info.type = r.Code(4, kSlots, "a slot letter");
        // The weapon type is checked only for slot "w"; other items may carry any string there.
        info.wType = info.type == "w" ? r.Code(5, kWeaponTypes, "a weapon type") : r.Str(5);
        info.level = r.Int(6);
        info.money = r.Int(7);
        info.color = r.Code(8, kColors, "a colour");
        info.hero = r.Str(9);
        HeroRef(r, 9, info.hero);
        info.suit = r.Code(10, kPropertyCodes, "a property code");
        for (int i = 0; i < 5; ++i) {
            // Value and property code alternate: values in columns 11, 13 and so on to 19, each
            // code in the column after its value.
            info.value[i] = r.Int(11 + 2 * i);
            info.property[i] = r.Code(12 + 2 * i, kPropertyCodes, "a property code");
        }
    }

    void ReadAdventure(const Row& r) {
        AdventureInfo& info = New(out_.AdventureInfos, r, r.Int(0));
        Text(info.name, "adventure.", info.id, ".name");
        // Six pairs of level and key fill columns 2 to 13. The last pair is the one that
        // FightWinOne counts as the stage's boss.
        for (int i = 0; i < 6; ++i) {
            info.enemyLevel[i] = r.Int(2 + 2 * i);
            info.enemy[i] = r.Str(3 + 2 * i);
            HeroRef(r, 3 + 2 * i, info.enemy[i]);
        }
    }

    void ReadHero(const Row& r) {
        const int id = r.Int(0);
        if (id < 1 || id > 499) r.Error(0, "hero id " + std::to_string(id) + " is outside 1..499");
        // Heroes are stored by key, not by id, so the map cannot notice a repeated id. The bit set
        // does, and the range test above keeps the index inside it.
        if (heroIds_[static_cast<size_t>(id)]) r.Error(0, "duplicate hero id " + std::to_string(id));
        heroIds_[static_cast<size_t>(id)] = true;
        const std::string_view index = r.Str(1);
        // A hero named "n" could never be referred to, because that key stands for an empty slot
        // in the other tables.
        if (index.empty() || index == "n") r.Error(1, "a hero key must not be empty or \"n\"");
        auto [it, added] = out_.HeroInfos.try_emplace(std::string(index));
        if (!added) r.Error(1, "duplicate key " + Quoted(index));
        HeroInfo& info = it->second;
        info.id = id;
        info.index = index;
        info.image = r.Str(2);
        Text(info.name, "hero.", id);
        info.color = r.Code(4, kColors, "a colour");
        info.wType = r.Code(5, kWeaponTypes, "a weapon type");
        for (int i = 0; i < 3; ++i) {
            info.skill[i] = r.Str(6 + i);
            // The skill table is read last, so the key can only be noted here and is looked up in
            // CheckRefs.
            if (info.skill[i] != "n") refs_.push_back({table_, r.Index(), 6 + i, Ref::Skill, info.skill[i], 0});
        }
        for (int i = 0; i < 4; ++i) {
            info.item[i] = r.Int(9 + i);
            ItemRef(r, 9 + i, info.item[i]);
        }
    }

    void ReadDungeon(const Row& r) {
        DungeonInfo& info = New(out_.DungeonInfos, r, r.Int(0));
        Text(info.name, "dungeon.", info.id, ".name");
        info.level = r.Int(2);
        for (int i = 0; i < 5; ++i) {
            // Enemies fill columns 3 to 12, and the item slots follow in 13 to 16. FightWinAll
            // rolls the fourth slot only while the hell toggle is on.
            info.enemyLevel[i] = r.Int(3 + 2 * i);
            info.enemy[i] = r.Str(4 + 2 * i);
            HeroRef(r, 4 + 2 * i, info.enemy[i]);
        }
        for (int i = 0; i < 4; ++i) {
            info.itemId[i] = r.Int(13 + i);
            ItemRef(r, 13 + i, info.itemId[i]);
        }
    }

    void ReadTower(const Row& r) {
        TowerInfo& info = New(out_.TowerInfos, r, r.Int(0));
        for (int i = 0; i < 5; ++i) {
            info.enemyLevel[i] = r.Int(1 + 2 * i);
            info.enemy[i] = r.Str(2 + 2 * i);
            HeroRef(r, 2 + 2 * i, info.enemy[i]);
        }
        for (int i = 0; i < 3; ++i) {
            // Each reward id is followed by its count, in columns 11 to 16. FightWinAll hands out
            // that count without a roll.
            info.itemId[i] = r.Int(11 + 2 * i);
            ItemRef(r, 11 + 2 * i, info.itemId[i]);
            info.itemCount[i] = r.Int(12 + 2 * i);
        }
    }

    void ReadExpedition(const Row& r) {
        ExpeditionInfo& info = New(out_.ExpeditionInfos, r, r.Int(0));
        info.level = r.Int(1);
        Text(info.name, "expedition.", info.id, ".name");
        for (int j = 0; j < 26; ++j) {
            // The 26 pairs fill columns 3 to 54. The boss is the last one, index 25, with its
            // level in column 53 and its key in 54.
            info.enemyLevel[j] = r.Int(3 + 2 * j);
            info.enemy[j] = r.Str(4 + 2 * j);
            HeroRef(r, 4 + 2 * j, info.enemy[j]);
        }
        // The boss is always queued, so its slot cannot be empty.
        if (info.enemy[25] == "n") r.Error(54, "the boss slot must hold a hero");
        for (int i = 0; i < 6; ++i) {
            // FightWinAll rolls the first four of these items for an ordinary expedition and the
            // last two for its boss, so their order in the row matters.
            info.itemId[i] = r.Int(55 + i);
            ItemRef(r, 55 + i, info.itemId[i]);
        }
        info.card = r.Int(61);
        if (info.card <= 0) r.Error(61, "an expedition needs a card");
        ItemRef(r, 61, info.card);
    }

    void ReadSmithy(const Row& r) {
        const int id = r.Int(0);
        ItemRef(r, 0, id);
        if (id <= 0) r.Error(0, "a recipe needs a product item id");
        // The product's item id is also the record's id, so a product can have only one recipe; a
        // second row for it is a duplicate.
        SmithyInfo& info = New(out_.SmithyInfos, r, id);
        info.money = r.Int(1);
        for (int i = 0; i < 5; ++i) {
            info.decompose[i] = r.Int(2 + 2 * i);
            ItemRef(r, 2 + 2 * i, info.decompose[i]);
            info.count[i] = r.Int(3 + 2 * i);
        }
    }

    void ReadShop(const Row& r) {
        // Shop rows have an id of their own, so the same item may be offered in several rows with
        // different counts and prices.
        ShopInfo& info = New(out_.ShopInfos, r, r.Int(0));
        info.itemId = r.Int(1);
        if (info.itemId <= 0) r.Error(1, "a shop row needs an item id");
        ItemRef(r, 1, info.itemId);
        info.count = r.Int(2);
        info.price = r.Int(3);
    }

    void ReadSkill(const Row& r) {
        // Filled as a local and inserted at the end, unlike the other records, because this table
        // takes a finished record together with its key.
        SkillInfo info;
        info.id = r.Int(0);
        info.index = r.Str(1);
        if (info.index.empty() || info.index == "n") r.Error(1, "a skill key must not be empty or \"n\"");
        info.pIndex = r.Int(2);
        Text(info.name, "skill.", info.index, ".name");
        Text(info.detail, "skill.", info.index, ".detail");
        info.damage = r.Int(5);
        info.damageCount = r.Int(6);
        info.frozen = r.Int(7);
        info.iceHurt = r.Int(8);
        info.burn = r.Int(9);
        info.burnCount = r.Int(10);
        info.dizzy = r.Int(11);
        info.block = r.Int(12);
        info.blood = r.Int(13);
        info.buff = r.Str(14);
        info.buffValue = r.Int(15);
        info.buffCount = r.Int(16);
        // The key is copied before the record is moved; taken inside the call, it might be read
        // from a string that has already been emptied.
        std::string key = info.index;
        // The message reads the key from the row again, as both key and info may have been moved
        // from by then.
        if (!out_.SkillInfos.Insert(std::move(key), std::move(info))) r.Error(1, "duplicate key " + Quoted(r.Str(1)));
    }

    void CheckRefs() const {
        // Both sets hold views of keys in out_, which nothing changes while this method runs.
        std::unordered_set<std::string_view> heroKeys, skillKeys;
        heroKeys.reserve(out_.HeroInfos.size());
        for (const auto& [key, info] : out_.HeroInfos) heroKeys.insert(key);
        skillKeys.reserve(out_.SkillInfos.size());
        for (const auto& [key, info] : out_.SkillInfos) skillKeys.insert(key);
        // References are checked in the order they were read, so the first fault in table and row
        // order is the one reported.
        for (const Ref& ref : refs_) {
            switch (ref.kind) {
                case Ref::Hero:
                    if (!heroKeys.count(ref.key)) Fail(ref.table, ref.row, ref.col, "unknown hero " + Quoted(ref.key));
                    break;
                case Ref::Skill:
                    if (!skillKeys.count(ref.key)) Fail(ref.table, ref.row, ref.col, "unknown skill " + Quoted(ref.key));
                    break;
                case Ref::Item:
                    // A referenced id comes straight from a cell and can be any positive int, so
                    // it is compared with the size before it indexes the bit set.
                    if (ref.id >= static_cast<int>(itemIds_.size()) || !itemIds_[static_cast<size_t>(ref.id)])
                        Fail(ref.table, ref.row, ref.col, "unknown item " + std::to_string(ref.id));
                    break;
            }
        }
    }

    const DataSource& source_;
    const eng::Localizer* texts_;
    // Kept between loads so that its buffers keep their capacity.
    static inline thread_local TableReader reader_;
    const char* table_ = "";
    std::string key_;  // a text key being built
    DataTables out_;
    std::vector<Ref> refs_;
    std::bitset<500> heroIds_;
    std::bitset<1000> itemIds_;  // ids of the item table (1..999)
};

DataSource& CurrentSource() {
    // Created on first use, so the source exists even when another file's static initialisation
    // asks for it.
    static DataSource source;
    return source;
}

}  // namespace

DataSource FolderDataSource(std::filesystem::path dir) {
    // The file is opened anew on each call, so an edited table takes effect at the next load. The
    // folder is moved into the function, which therefore needs nothing from the caller.
    return [dir = std::move(dir)](const std::string& name) {
        const auto path = dir / (name + ".json");
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path.string());
        std::ostringstream body;
        body << in.rdbuf();
        if (in.bad()) throw std::runtime_error("cannot read " + path.string());
        return body.str();
    };
}

void SetDataSource(DataSource source) { CurrentSource() = std::move(source); }

std::string LoadDataJson(const std::string& name) {
    // The check gives a clear message; calling an empty function would fail without saying what
    // had to be set.
    if (!CurrentSource()) throw std::runtime_error("no data source is set");
    return CurrentSource()(name);
}

const std::vector<std::string>& DataTableNames() {
    // The same names in the same order as the ReadTable calls in Loader::Run. A new table has to
    // be added in both places.
    static const std::vector<std::string> names = {"item",       "adventure", "hero", "dungeon", "tower",
                                                   "expedition", "smithy",    "shop", "skill"};
    return names;
}

// Touches no globals, so a set of tables can be checked without replacing those in use.
DataTables ParseDataTables(const DataSource& source, const eng::Localizer* texts) {
    return Loader(source, texts).Run();
}

void LoadJsons() {
    // Everything is parsed and checked before the first assignment, so an exception leaves the
    // previous tables whole. Localized names are stored in the records, so another language needs
    // another load.
    DataTables t = ParseDataTables(LoadDataJson, G::L.get());
    // The assignments discard the old records, so a pointer such as the one FindItem returns must
    // not be kept across a reload.
    G::ItemInfos = std::move(t.ItemInfos);
    G::AdventureInfos = std::move(t.AdventureInfos);
    G::HeroInfos = std::move(t.HeroInfos);
    G::DungeonInfos = std::move(t.DungeonInfos);
    G::TowerInfos = std::move(t.TowerInfos);
    G::ExpeditionInfos = std::move(t.ExpeditionInfos);
    G::SmithyInfos = std::move(t.SmithyInfos);
    G::ShopInfos = std::move(t.ShopInfos);
    G::SkillInfos = std::move(t.SkillInfos);
}
