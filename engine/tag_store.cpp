/*
 * Keeps a list of encrypted, tagged values in memory and turns it to and from the bytes of one
 * file. A setter encodes its value and hands it to Put, which encrypts it into an entry; nothing
 * reaches the disk until Commit. A getter goes through Plain, which decrypts and verifies the
 * entry, and then decodes the result. Loading checks only the layout and needs no password, so a
 * wrong password shows up at the first read of a tag. All integers are stored little-endian.
 */
#include "engine/tag_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "engine/atomic_file.h"
#include "engine/crypto.h"

namespace eng {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'H', 'T', 'S'};
// Written after the magic bytes; FromBytes refuses any other number, so a change to the layout
// needs a new one and a way to read the old.
constexpr uint32_t kFormat = 1;
constexpr size_t kMaxTags = 4096;
constexpr size_t kMaxTagLen = 255;

// Reads four bytes, lowest first: 01 02 00 00 gives 513. There is no bounds check here, so the
// caller must ensure that at + 3 lies inside b.
uint32_t U32At(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

void AppendU32(Bytes& out, uint32_t v) {
    uint8_t le[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                     static_cast<uint8_t>(v >> 24)};
    out.insert(out.end(), le, le + 4);
}

// Bounds-checked cursor over untrusted bytes.
class Cursor {
public:
    // Holds views only: both the bytes and the text of what must outlive the cursor.
    Cursor(std::span<const uint8_t> b, std::string_view what) : b_(b), what_(what) {}
    size_t Remaining() const { return b_.size() - pos_; }
    bool AtEnd() const { return pos_ == b_.size(); }
    std::span<const uint8_t> Take(size_t n) {
        // Comparing with what remains, instead of adding n to pos_, cannot overflow however large
        // a length the file claims.
        if (n > Remaining()) Fail("is truncated");
        auto s = b_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    uint32_t U32() { return U32At(Take(4), 0); }
    uint8_t U8() { return Take(1)[0]; }
    // A count of items that each take at least minBytes: never more than what remains.
    size_t Count(size_t minBytes) {
        uint32_t n = U32();
        // Dividing avoids the overflow that n * minBytes could cause. With 10 bytes left and 4 per
        // item, at most 2 items are accepted. Callers size vectors from the result, so this check
        // also bounds their memory. minBytes must not be 0.
        if (n > Remaining() / minBytes) Fail("has a count beyond its length");
        return n;
    }
    [[noreturn]] void Fail(const char* why) const { throw StoreError(std::string(what_) + " " + why); }

private:
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
    std::string_view what_;
};

std::string Text(std::span<const uint8_t> b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

struct KeyIv {
    std::array<uint8_t, 16> key;
    std::array<uint8_t, 16> iv;
    // Key followed by IV as one block, to compare with an entry's sealedWith; equal blocks mean
    // the cached value belongs to this password and tag.
    std::array<uint8_t, 32> Both() const {
        std::array<uint8_t, 32> b{};
        std::memcpy(b.data(), key.data(), 16);
        std::memcpy(b.data() + 16, iv.data(), 16);
        return b;
    }
};

// Key from the password alone, IV from the password and the tag: deterministic bytes, and equal
// values under different tags still encrypt differently.
KeyIv DeriveNow(std::string_view password, std::string_view tag) {
    // The two labels give the key and the IV different hash inputs from the same password. The
    // zero byte marks where one part ends: without it, password "ab" with tag "c" would hash like
    // "a" with "bc". Changing any of this text makes existing files unreadable.
    std::string k = "tag-store key";
    k.push_back('\0');
    k.append(password);
    std::string v = "tag-store iv";
    v.push_back('\0');
    v.append(password);
    v.push_back('\0');
    v.append(tag);
    // SHA-256 gives 32 bytes; the first 16 of each digest are used, the size of an AES-128 key and
    // of one block.
    auto dk = crypto::Sha256(crypto::AsBytes(k));
    auto dv = crypto::Sha256(crypto::AsBytes(v));
    KeyIv out{};
    std::memcpy(out.key.data(), dk.data(), 16);
    std::memcpy(out.iv.data(), dv.data(), 16);
    return out;
}

// A save derives the same few keys every time: remember them (per thread, a bounded number).
KeyIv Derive(std::string_view password, std::string_view tag) {
    // One map per thread, so no lock is needed.
    thread_local std::unordered_map<std::string, KeyIv> known;
    std::string id;
    id.reserve(password.size() + 1 + tag.size());
    id.append(password).push_back('\0');
    id.append(tag);
    if (auto it = known.find(id); it != known.end()) return it->second;
    // A full map is emptied rather than trimmed; the only cost is hashing again. Results are
    // returned by value, so clearing does not affect earlier callers.
    if (known.size() >= 512) known.clear();
    return known.emplace(std::move(id), DeriveNow(password, tag)).first->second;
}

// The first four bytes of the MD5 of the plain value. Put stores it and Plain recomputes it, to
// notice a wrong password or altered data after decryption.
uint32_t Check(std::span<const uint8_t> plain) {
    auto d = crypto::Md5(plain);
    return U32At(d, 0);
}

// The range matches the TagKind values 1 to 6 and must grow with that enum, or files with a new
// kind will be refused on loading.
bool ValidKind(uint8_t k) { return k >= 1 && k <= 6; }

}  // namespace

// ---- record fields ----

void SaveWriter::PatchInt(size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    // Uses the same byte order as WriteInt. at() throws out_of_range if the four bytes were not
    // written before, so patching cannot lengthen the buffer.
    for (int i = 0; i < 4; ++i) data_.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(u >> (8 * i));
}
// Stores the bit pattern, so the value comes back exactly, including the sign of -0.0. 1.0 is
// written as 00 00 80 3F.
void SaveWriter::WriteFloat(float v) { AppendU32(data_, std::bit_cast<uint32_t>(v)); }
void SaveWriter::WriteString(std::string_view s) {
    // The length counts bytes, not characters, and no terminator follows: "hi" takes 4 + 2 bytes.
    WriteInt(static_cast<int32_t>(static_cast<uint32_t>(s.size())));
    data_.insert(data_.end(), s.begin(), s.end());
}

std::span<const uint8_t> SaveReader::Take(size_t n) {
    // Every read of a record passes through here, so a serialiser that asks for more than was
    // saved gets a StoreError. The span returned points into the reader's data and is not a copy.
    if (n > Remaining()) throw StoreError("record is truncated");
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
}
int32_t SaveReader::ReadInt() { return static_cast<int32_t>(U32At(Take(4), 0)); }
float SaveReader::ReadFloat() { return std::bit_cast<float>(U32At(Take(4), 0)); }
std::string SaveReader::ReadString() {
    // The length is kept unsigned: a damaged one such as FF FF FF FF becomes a huge count that
    // Take refuses, not a negative number.
    uint32_t n = U32At(Take(4), 0);
    return Text(Take(n));
}

// ---- plain value encodings ----

namespace tagvalue {

Bytes EncodeInt(int32_t v) {
    Bytes b;
    AppendU32(b, static_cast<uint32_t>(v));
    return b;
}
Bytes EncodeString(std::string_view s) {
    Bytes b;
    b.reserve(4 + s.size());
    AppendU32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return b;
}
// A count, then four bytes per item: {1, 2} takes 12 bytes.
Bytes EncodeIntArray(std::span<const int32_t> v) {
    Bytes b;
    b.reserve(4 + 4 * v.size());
    AppendU32(b, static_cast<uint32_t>(v.size()));
    for (int32_t x : v) AppendU32(b, static_cast<uint32_t>(x));
    return b;
}
// A count, then a length and the bytes for each string: {"a", "bc"} takes 4 + 5 + 6 = 15 bytes.
Bytes EncodeStringList(std::span<const std::string> v) {
    Bytes b;
    AppendU32(b, static_cast<uint32_t>(v.size()));
    for (const auto& s : v) {
        AppendU32(b, static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

int32_t DecodeInt(std::span<const uint8_t> plain) {
    Cursor c(plain, "int value");
    int32_t v = static_cast<int32_t>(c.U32());
    // Each decoder must use up its input exactly; leftover bytes mean the value was not written by
    // the matching encoder.
    if (!c.AtEnd()) c.Fail("has trailing bytes");
    return v;
}
std::string DecodeString(std::span<const uint8_t> plain) {
    Cursor c(plain, "string value");
    uint32_t n = c.U32();
    std::string s = Text(c.Take(n));
    if (!c.AtEnd()) c.Fail("has trailing bytes");
    return s;
}
std::vector<int32_t> DecodeIntArray(std::span<const uint8_t> plain) {
    Cursor c(plain, "int array");
    size_t n = c.Count(4);
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(c.U32());
    if (!c.AtEnd()) c.Fail("has trailing bytes");
    return v;
}
std::vector<std::string> DecodeStringList(std::span<const uint8_t> plain) {
    Cursor c(plain, "string list");
    // Even an empty string takes four bytes for its length, hence the minimum of 4 per item.
    size_t n = c.Count(4);
    std::vector<std::string> v;
    v.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t len = c.U32();
        v.push_back(Text(c.Take(len)));
    }
    if (!c.AtEnd()) c.Fail("has trailing bytes");
    return v;
}
void WalkRecordMap(std::span<const uint8_t> plain, const std::function<void(int32_t, std::span<const uint8_t>)>& each) {
    Cursor c(plain, "record map");
    // Key and length take 8 bytes together, the size of an entry whose record is empty.
    size_t n = c.Count(8);
    bool first = true;
    int32_t last = 0;
    for (size_t i = 0; i < n; ++i) {
        int32_t key = static_cast<int32_t>(c.U32());
        // Strict order also rules out duplicate keys. The first flag is needed because last starts
        // at 0, which would refuse a first key of 0 or below. SetRecordMap writes keys in the
        // order its map yields them, so that map must be sorted by key.
        if (!first && key <= last) c.Fail("has keys out of order");
        first = false;
        last = key;
        uint32_t len = c.U32();
        // The span points into plain and is valid only while plain is. Records are handed over as
        // the walk goes, so the callback may have run several times before a later error throws.
        each(key, c.Take(len));
    }
    if (!c.AtEnd()) c.Fail("has trailing bytes");
}

}  // namespace tagvalue

// ---- the store ----

TagStore TagStore::Open(const std::filesystem::path& file) {
    if (!FileExists(file)) {
        // The empty store still takes the file's name, so later messages can say which store they
        // mean.
        TagStore s;
        s.name_ = file.filename().string();
        return s;
    }
    auto bytes = ReadWholeFile(file);
    if (!bytes) throw StoreError(file.filename().string() + " cannot be read");
    return FromBytes(*bytes, file.filename().string());
}

TagStore TagStore::FromBytes(std::span<const uint8_t> bytes, std::string_view name) {
    TagStore s;
    s.name_ = std::string(name);
    // Checked before any parsing; Commit applies the same limit, so it does not write a file that
    // this would refuse for its size.
    if (bytes.size() > kMaxFileBytes) throw StoreError(s.name_ + " is too large");
    Cursor c(bytes, s.name_);
    auto magic = c.Take(4);
    if (!std::equal(magic.begin(), magic.end(), std::begin(kMagic))) c.Fail("is not a tagged store");
    if (c.U32() != kFormat) c.Fail("has an unknown layout");
    // Each entry takes at least 11 bytes: tag length, one tag byte, kind, length, check.
    size_t n = c.Count(11);
    if (n > kMaxTags) c.Fail("has too many tags");
    s.entries_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Entry e;
        uint8_t tagLen = c.U8();
        if (tagLen == 0) c.Fail("has an empty tag");
        e.tag = Text(c.Take(tagLen));
        // Find returns the first match, so a second entry with the same tag could never be read or
        // replaced.
        if (s.Find(e.tag) != nullptr) c.Fail("has a tag twice");
        uint8_t kind = c.U8();
        if (!ValidKind(kind)) c.Fail("has an unknown value kind");
        e.kind = static_cast<TagKind>(kind);
        e.plainLen = c.U32();
        e.check = c.U32();
        // The cipher length is not stored but worked out by rounding up to whole 16-byte blocks: 0
        // gives 0, 16 gives 16 and 17 gives 32. Widening to size_t before adding 15 keeps a length
        // near the 32-bit limit from wrapping round.
        size_t cipherLen = (size_t{e.plainLen} + 15) / 16 * 16;
        auto cipher = c.Take(cipherLen);
        e.cipher.assign(cipher.begin(), cipher.end());
        s.entries_.push_back(std::move(e));
    }
    if (!c.AtEnd()) c.Fail("has trailing bytes");
    return s;
}

Bytes TagStore::ToBytes() const {
    Bytes out;
    // 12 is magic, format and count at four bytes each. The 10 per entry is one byte of tag
    // length, one of kind and four each for plainLen and check.
    size_t total = 12;
    for (const auto& e : entries_) total += 10 + e.tag.size() + e.cipher.size();
    out.reserve(total);
    for (uint8_t m : kMagic) out.push_back(m);
    AppendU32(out, kFormat);
    AppendU32(out, static_cast<uint32_t>(entries_.size()));
    for (const auto& e : entries_) {
        // Fits in one byte because Put limits a tag to 255 bytes and FromBytes reads its length
        // from a single byte.
        out.push_back(static_cast<uint8_t>(e.tag.size()));
        out.insert(out.end(), e.tag.begin(), e.tag.end());
        out.push_back(static_cast<uint8_t>(e.kind));
        AppendU32(out, e.plainLen);
        AppendU32(out, e.check);
        out.insert(out.end(), e.cipher.begin(), e.cipher.end());
    }
    return out;
}

void TagStore::Commit(const std::filesystem::path& file) const {
    Bytes b = ToBytes();
    // Tested before the write, so a store that has grown too large leaves the file on disk as it
    // was.
    if (b.size() > kMaxFileBytes) throw StoreError(file.filename().string() + " would be too large");
    WriteFileAtomic(file, b);
}

// A linear search in file order. The pointer is good only until entries_ changes, as adding an
// entry may move them all.
const TagStore::Entry* TagStore::Find(std::string_view tag) const {
    for (const auto& e : entries_)
        if (e.tag == tag) return &e;
    return nullptr;
}

bool TagStore::Has(std::string_view tag) const { return Find(tag) != nullptr; }

std::optional<TagKind> TagStore::KindOf(std::string_view tag) const {
    const Entry* e = Find(tag);
    if (!e) return std::nullopt;
    return e->kind;
}

std::vector<std::string> TagStore::Tags() const {
    std::vector<std::string> t;
    for (const auto& e : entries_) t.push_back(e.tag);
    return t;
}

void TagStore::Put(std::string_view tag, TagKind kind, std::span<const uint8_t> plain, std::string_view password) {
    if (tag.empty() || tag.size() > kMaxTagLen) throw StoreError("tag name must have 1 to 255 bytes");
    // The limit of 64 MiB also ensures that the size fits the 32-bit plainLen field.
    if (plain.size() > kMaxFileBytes) throw StoreError("value of tag " + std::string(tag) + " is too large");
    KeyIv k = Derive(password, tag);
    const auto sealed = k.Both();
    Entry* old = nullptr;
    for (auto& o : entries_)
        if (o.tag == tag) old = &o;
    // Nothing is done if kind, password and bytes all match what is cached. An entry loaded from a
    // file and not read yet has no cached value, so it is encrypted again, which gives the same
    // bytes.
    if (old && old->kind == kind && old->plain && old->sealedWith == sealed &&
        std::equal(old->plain->begin(), old->plain->end(), plain.begin(), plain.end()))
        return;
    // The new entry is completed before the old one is touched, so an exception while encrypting
    // leaves the stored value intact.
    Entry e;
    e.tag = std::string(tag);
    e.kind = kind;
    e.plainLen = static_cast<uint32_t>(plain.size());
    e.check = Check(plain);
    e.cipher = crypto::AesCbcEncryptZeroPad(k.key, k.iv, plain);
    e.plain.emplace(plain.begin(), plain.end());
    e.sealedWith = sealed;
    // A tag keeps its place in the file; a new tag goes last.
    if (old) {
        *old = std::move(e);
        return;
    }
    // The limit applies only to new tags; an existing one can still be replaced when the store
    // holds 4096.
    if (entries_.size() >= kMaxTags) throw StoreError(name_ + " has too many tags");
    entries_.push_back(std::move(e));
}

// An unknown tag gives an empty result, while a tag of another kind, a wrong password or damaged
// data throws. Three tests follow decryption: enough bytes, zero padding and a matching check.
std::optional<Bytes> TagStore::Plain(std::string_view tag, TagKind kind, std::string_view password) const {
    const Entry* e = Find(tag);
    if (!e) return std::nullopt;
    if (e->kind != kind) throw StoreError("tag " + std::string(tag) + " of " + name_ + " holds another kind");
    KeyIv k = Derive(password, tag);
    // A cached value is used only under the same key and IV, so asking with another password still
    // goes through decryption and its checks.
    if (e->plain && e->sealedWith == k.Both()) return e->plain;
    // Zero padding cannot be told from zeros that end the value, so the decrypted blocks come back
    // whole and plainLen decides where to cut. A 5-byte value has 11 padding bytes to test.
    auto plain = crypto::AesCbcDecryptKeepZeros(k.key, k.iv, e->cipher);
    if (!plain || plain->size() < e->plainLen) throw StoreError("tag " + std::string(tag) + " of " + name_ + " cannot be decrypted");
    // Anything after the value in the last block is padding and must be zero.
    for (size_t i = e->plainLen; i < plain->size(); ++i)
        if ((*plain)[i] != 0) throw StoreError("tag " + std::string(tag) + " of " + name_ + " cannot be decrypted");
    plain->resize(e->plainLen);
    if (Check(*plain) != e->check) throw StoreError("tag " + std::string(tag) + " of " + name_ + " cannot be decrypted");
    // Remembered only after every check has passed. This writes to the entry although the method
    // is const, so threads sharing a store need a lock even for reading.
    e->plain = *plain;
    e->sealedWith = k.Both();
    return plain;
}

void TagStore::SetInt(std::string_view tag, int32_t v, std::string_view password) {
    // The kind and encoder here must pair with the kind and decoder in the matching getter; the
    // setters and getters below follow the same pattern.
    Put(tag, TagKind::Int, tagvalue::EncodeInt(v), password);
}
void TagStore::SetString(std::string_view tag, std::string_view v, std::string_view password) {
    Put(tag, TagKind::String, tagvalue::EncodeString(v), password);
}
void TagStore::SetIntArray(std::string_view tag, std::span<const int32_t> v, std::string_view password) {
    Put(tag, TagKind::IntArray, tagvalue::EncodeIntArray(v), password);
}
void TagStore::SetStringList(std::string_view tag, std::span<const std::string> v, std::string_view password) {
    Put(tag, TagKind::StringList, tagvalue::EncodeStringList(v), password);
}

std::optional<int32_t> TagStore::GetInt(std::string_view tag, std::string_view password) const {
    auto p = Plain(tag, TagKind::Int, password);
    // Only a tag that is not in the store ends here; a saved 0 comes back as a value.
    if (!p) return std::nullopt;
    return tagvalue::DecodeInt(*p);
}
std::optional<std::string> TagStore::GetString(std::string_view tag, std::string_view password) const {
    auto p = Plain(tag, TagKind::String, password);
    if (!p) return std::nullopt;
    return tagvalue::DecodeString(*p);
}
std::optional<std::vector<int32_t>> TagStore::GetIntArray(std::string_view tag, std::string_view password) const {
    auto p = Plain(tag, TagKind::IntArray, password);
    if (!p) return std::nullopt;
    return tagvalue::DecodeIntArray(*p);
}
std::optional<std::vector<std::string>> TagStore::GetStringList(std::string_view tag, std::string_view password) const {
    auto p = Plain(tag, TagKind::StringList, password);
    if (!p) return std::nullopt;
    return tagvalue::DecodeStringList(*p);
}

std::optional<std::string> TagStore::LoadResourceString(const std::filesystem::path& file, std::string_view tag,
                                                        std::string_view password) {
    if (!FileExists(file)) return std::nullopt;
    // Reads and parses the whole file on each call and keeps nothing, so a caller that needs the
    // string often should hold on to it.
    return Open(file).GetString(tag, password);
}

}  // namespace eng
