#pragma once
// The tagged save-data store: one value per string tag in a file, each value encrypted under a
// password. Values are ints, strings, int arrays, string lists, records and maps from int to
// record; records go through serialisers that write and read int, float and string fields.
//
// The same content always gives the same bytes (the key and IV come from the password and the
// tag), so saving unchanged values leaves a file unchanged. Every length and count read from a
// file is checked against the bytes that remain: a damaged file raises StoreError, never an
// over-read or an unbounded allocation.
#include <array>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

using Bytes = std::vector<uint8_t>;

// A store file or value that cannot be read: damaged, truncated, of another kind or under
// another password. The text names the file or tag, never a password.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SaveWriter {
public:
    void WriteInt(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<uint8_t>(u >> shift));
    }
    void WriteFloat(float v);
    void WriteString(std::string_view s);
    const Bytes& Data() const { return data_; }
    Bytes Take() { return std::move(data_); }
    void Clear() { data_.clear(); }
    size_t Size() const { return data_.size(); }
    void Reserve(size_t n) { data_.reserve(n); }
    // Overwrites the int written at byte offset at (a count or length known only later).
    void PatchInt(size_t at, int32_t v);

private:
    Bytes data_;
};

class SaveReader {
public:
    explicit SaveReader(std::span<const uint8_t> data) : data_(data) {}
    int32_t ReadInt();
    float ReadFloat();
    std::string ReadString();
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ == data_.size(); }

private:
    std::span<const uint8_t> Take(size_t n);
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// A record serialiser: Write(record, writer) and Read(reader) -> record.
template <class S, class R>
concept RecordSerialiser = requires(const S& s, const R& r, SaveWriter& w, SaveReader& rd) {
    s.Write(r, w);
    { s.Read(rd) } -> std::convertible_to<R>;
};

enum class TagKind : uint8_t { Int = 1, String = 2, IntArray = 3, StringList = 4, Record = 5, RecordMap = 6 };

namespace tagvalue {
// Plain (decrypted) value encodings; public so that the fuzz target can reach them directly.
Bytes EncodeInt(int32_t v);
Bytes EncodeString(std::string_view s);
Bytes EncodeIntArray(std::span<const int32_t> v);
Bytes EncodeStringList(std::span<const std::string> v);
int32_t DecodeInt(std::span<const uint8_t> plain);
std::string DecodeString(std::span<const uint8_t> plain);
std::vector<int32_t> DecodeIntArray(std::span<const uint8_t> plain);
std::vector<std::string> DecodeStringList(std::span<const uint8_t> plain);
// A record map is: count, then per entry key, record length and the record's bytes, keys
// strictly ascending. Calls each(key, recordBytes) in order.
void WalkRecordMap(std::span<const uint8_t> plain, const std::function<void(int32_t, std::span<const uint8_t>)>& each);
}  // namespace tagvalue

class TagStore {
public:
    // Largest file the store reads or writes; anything bigger is treated as damaged.
    static constexpr size_t kMaxFileBytes = size_t{64} << 20;

    TagStore() = default;
    // A missing file opens as an empty store; a damaged one raises StoreError.
    static TagStore Open(const std::filesystem::path& file);
    static TagStore FromBytes(std::span<const uint8_t> bytes, std::string_view name = "store");
    Bytes ToBytes() const;
    // Writes the whole store atomically (FileError when the disk refuses).
    void Commit(const std::filesystem::path& file) const;

    bool Has(std::string_view tag) const;
    std::optional<TagKind> KindOf(std::string_view tag) const;
    std::vector<std::string> Tags() const;

    void SetInt(std::string_view tag, int32_t v, std::string_view password);
    void SetString(std::string_view tag, std::string_view v, std::string_view password);
    void SetIntArray(std::string_view tag, std::span<const int32_t> v, std::string_view password);
    void SetStringList(std::string_view tag, std::span<const std::string> v, std::string_view password);

    // Each getter: empty when the tag was never saved; StoreError when it holds another kind
    // or cannot be decrypted and decoded.
    std::optional<int32_t> GetInt(std::string_view tag, std::string_view password) const;
    std::optional<std::string> GetString(std::string_view tag, std::string_view password) const;
    std::optional<std::vector<int32_t>> GetIntArray(std::string_view tag, std::string_view password) const;
    std::optional<std::vector<std::string>> GetStringList(std::string_view tag, std::string_view password) const;

    template <class R, class S>
        requires RecordSerialiser<S, R>
    void SetRecord(std::string_view tag, const R& record, const S& ser, std::string_view password) {
        SaveWriter w;
        ser.Write(record, w);
        Put(tag, TagKind::Record, w.Data(), password);
    }

    template <class R, class S>
        requires RecordSerialiser<S, R>
    std::optional<R> GetRecord(std::string_view tag, const S& ser, std::string_view password) const {
        auto plain = Plain(tag, TagKind::Record, password);
        if (!plain) return std::nullopt;
        SaveReader r(*plain);
        R rec = ser.Read(r);
        if (!r.AtEnd()) throw StoreError("record of tag " + std::string(tag) + " has trailing bytes");
        return rec;
    }

    // Map values may be records or shared pointers to records (null pointers are skipped).
    template <class Map, class S>
    void SetRecordMap(std::string_view tag, const Map& map, const S& ser, std::string_view password) {
        // One buffer, sized as the value was last time: each record is written in place and its
        // length filled in after it.
        SaveWriter out;
        if (const Entry* e = Find(tag)) out.Reserve(size_t{e->plainLen} + 256);
        out.WriteInt(0);
        int32_t count = 0;
        for (const auto& [key, value] : map) {
            const auto* r = Deref(value);
            if (r == nullptr) continue;
            out.WriteInt(static_cast<int32_t>(key));
            const size_t lengthAt = out.Size();
            out.WriteInt(0);
            ser.Write(*r, out);
            out.PatchInt(lengthAt, static_cast<int32_t>(out.Size() - lengthAt - 4));
            ++count;
        }
        out.PatchInt(0, count);
        Put(tag, TagKind::RecordMap, out.Data(), password);
    }

    // Fills a std::map<int, R> or std::map<int, std::shared_ptr<R>>.
    template <class Map, class S>
    std::optional<Map> GetRecordMap(std::string_view tag, const S& ser, std::string_view password) const {
        auto plain = Plain(tag, TagKind::RecordMap, password);
        if (!plain) return std::nullopt;
        Map map;
        tagvalue::WalkRecordMap(*plain, [&](int32_t key, std::span<const uint8_t> bytes) {
            SaveReader r(bytes);
            auto rec = ser.Read(r);
            if (!r.AtEnd()) throw StoreError("record in tag " + std::string(tag) + " has trailing bytes");
            map.emplace(key, Wrap<typename Map::mapped_type>(std::move(rec)));
        });
        return map;
    }

    // Read-only load of one string tag from a resource file among the app's assets.
    // Empty when the file or tag is missing; StoreError when it is damaged.
    static std::optional<std::string> LoadResourceString(const std::filesystem::path& file, std::string_view tag,
                                                         std::string_view password);

private:
    struct Entry {
        std::string tag;
        TagKind kind;
        uint32_t plainLen;
        uint32_t check;
        Bytes cipher;
        // The value as last set or read, and the key and IV it is under: setting the same value
        // again keeps the cipher instead of encrypting and checking it anew.
        mutable std::optional<Bytes> plain;
        mutable std::array<uint8_t, 32> sealedWith{};
    };

    void Put(std::string_view tag, TagKind kind, std::span<const uint8_t> plain, std::string_view password);
    std::optional<Bytes> Plain(std::string_view tag, TagKind kind, std::string_view password) const;
    const Entry* Find(std::string_view tag) const;

    template <class T>
    static const T* Deref(const T& v) {
        return &v;
    }
    template <class T>
    static const T* Deref(const std::shared_ptr<T>& v) {
        return v.get();
    }
    template <class V, class R>
    static V Wrap(R&& r) {
        if constexpr (std::is_same_v<V, std::decay_t<R>>)
            return std::forward<R>(r);
        else
            return std::make_shared<std::decay_t<R>>(std::forward<R>(r));
    }

    std::string name_ = "store";
    std::vector<Entry> entries_;
};

}  // namespace eng
