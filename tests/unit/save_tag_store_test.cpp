/*
 * Exercises the tagged, password-sealed store and the file helpers beneath it, from single values
 * up to flushed groups of files. One sample store holding every kind of value feeds the
 * round-trip, same-bytes and damage tests, so a new kind has to be added there and in the damage
 * probe's switch. Refused store data shows up as StoreError and failed file work as FileError,
 * while a tag never saved or a file that doesn't exist reads as an empty optional. Tests that
 * touch the disk each work in their own temporary folder.
 */
#include "engine/tag_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "engine/atomic_file.h"
#include "tests/support/fresh_dir.h"

namespace fs = std::filesystem;

namespace {

struct Pt {
    int32_t x = 0;
    float f = 0;
    std::string s = "n";
};
// Carries no type information of its own: Read has to take the fields in the order Write put them,
// so a field added to one must go at the same place in the other.
struct PtSer {
    void Write(const Pt& p, eng::SaveWriter& w) const {
        w.WriteInt(p.x);
        w.WriteFloat(p.f);
        w.WriteString(p.s);
    }
    Pt Read(eng::SaveReader& r) const {
        Pt p;
        p.x = r.ReadInt();
        p.f = r.ReadFloat();
        p.s = r.ReadString();
        return p;
    }
};

// Owns the folder for one test. The destructor also runs when a failed ASSERT leaves the test
// early, so nothing is left on disk.
class TempDir {
public:
    TempDir() : path_(gametest::FreshDir("th-tags-")) {}
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

constexpr const char* kPw = "0123456789abcdef";

// Builds the same content on each call, which lets tests compare separate calls byte for byte. The
// order of the Set calls matters, as it is the order of the tags. Edge values are included on
// purpose: a negative number, an empty string and an empty list element. The floats are exact in
// binary, so they can be compared with ==.
eng::TagStore Sample() {
    eng::TagStore s;
    s.SetInt("i", -7, kPw);
    s.SetString("s", "", kPw);
    s.SetString("n", "n", kPw);
    s.SetIntArray("a", std::vector<int32_t>{1, 2, 3}, kPw);
    s.SetStringList("l", std::vector<std::string>{"x", "", "yz"}, kPw);
    s.SetRecord("r", Pt{5, 1.5f, ""}, PtSer{}, kPw);
    std::map<int, std::shared_ptr<Pt>> m;
    m[2] = std::make_shared<Pt>(Pt{2, -0.25f, "b"});
    m[9] = std::make_shared<Pt>(Pt{9, 3.0f, "n"});
    s.SetRecordMap("m", m, PtSer{}, kPw);
    return s;
}

}  // namespace

TEST(SaveTagStore, EveryKindRoundTripsThroughAFile) {
    TempDir dir;
    fs::path f = dir.Path() / "x.db";
    Sample().Commit(f);
    // Reading goes through a second store opened from the file, so the values must have come from
    // disk.
    auto s = eng::TagStore::Open(f);
    EXPECT_EQ(*s.GetInt("i", kPw), -7);
    EXPECT_EQ(*s.GetString("s", kPw), "");
    EXPECT_EQ(*s.GetString("n", kPw), "n");
    EXPECT_EQ(*s.GetIntArray("a", kPw), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(*s.GetStringList("l", kPw), (std::vector<std::string>{"x", "", "yz"}));
    auto r = s.GetRecord<Pt>("r", PtSer{}, kPw);
    EXPECT_EQ(r->x, 5);
    EXPECT_EQ(r->f, 1.5f);
    EXPECT_EQ(r->s, "");
    auto m = s.GetRecordMap<std::map<int, std::shared_ptr<Pt>>>("m", PtSer{}, kPw);
    ASSERT_EQ(m->size(), 2u);
    EXPECT_EQ(m->at(9)->s, "n");
    EXPECT_EQ(m->at(2)->f, -0.25f);
    // The map was saved from shared pointers and is read here into plain values: the stored form
    // doesn't depend on how the caller holds its records.
    auto mv = s.GetRecordMap<std::map<int, Pt>>("m", PtSer{}, kPw);
    EXPECT_EQ(mv->at(2).s, "b");

    // Never saved: empty. Another kind or another password: an error, not garbage.
    EXPECT_FALSE(s.GetInt("missing", kPw));
    EXPECT_THROW(s.GetString("i", kPw), eng::StoreError);
    EXPECT_THROW(s.GetInt("i", "fedcba9876543210"), eng::StoreError);
}

TEST(SaveTagStore, SameContentGivesSameBytesAndATagKeepsItsPlace) {
    auto a = Sample().ToBytes();
    auto b = Sample().ToBytes();
    EXPECT_EQ(a, b);

    auto s = Sample();
    s.SetInt("i", 8, kPw);
    EXPECT_NE(s.ToBytes(), a);
    EXPECT_EQ(s.Tags(), Sample().Tags());
    // Going from -7 to 8 and back must restore the exact bytes, so sealing can depend on the tag,
    // value and password but not on a random number or a count of writes.
    s.SetInt("i", -7, kPw);
    EXPECT_EQ(s.ToBytes(), a);

    // A value read back and set again keeps its bytes; under another password it is sealed anew.
    auto read = eng::TagStore::FromBytes(a);
    EXPECT_EQ(read.GetInt("i", kPw), -7);
    read.SetInt("i", -7, kPw);
    EXPECT_EQ(read.ToBytes(), a);
    read.SetInt("i", -7, "another password");
    EXPECT_EQ(read.GetInt("i", "another password"), -7);
    EXPECT_THROW(read.GetInt("i", kPw), eng::StoreError);
    // Parsing the bytes afresh rules out an answer that rests on something the first object
    // remembers.
    EXPECT_THROW(eng::TagStore::FromBytes(read.ToBytes()).GetInt("i", kPw), eng::StoreError);

    // The same value under two tags encrypts differently.
    eng::TagStore t;
    t.SetString("p", "same text, same length", kPw);
    t.SetString("q", "same text, same length", kPw);
    auto bytes = t.ToBytes();
    auto half = bytes.size() / 2;
    EXPECT_NE(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + half),
              std::vector<uint8_t>(bytes.begin() + half, bytes.end()));
}

TEST(SaveTagStore, DamagedBytesAreAnErrorNeverACrash) {
    auto good = Sample().ToBytes();
    // Every truncation, and every single-byte change, is refused or reads as a valid store;
    // then every tag read is refused or gives a value.
    auto probe = [](std::span<const uint8_t> bytes) {
        // Returns whether the layout was accepted, not whether the values were good. The inner
        // catch lets the remaining tags be tried after one is refused. Only StoreError is caught,
        // so another exception type escapes and fails the test.
        try {
            auto s = eng::TagStore::FromBytes(bytes);
            for (const auto& tag : s.Tags()) {
                try {
                    // The dereference relies on each tag from Tags() having a kind.
                    switch (*s.KindOf(tag)) {
                    case eng::TagKind::Int: s.GetInt(tag, kPw); break;
                    case eng::TagKind::String: s.GetString(tag, kPw); break;
                    case eng::TagKind::IntArray: s.GetIntArray(tag, kPw); break;
                    case eng::TagKind::StringList: s.GetStringList(tag, kPw); break;
                    case eng::TagKind::Record: s.GetRecord<Pt>(tag, PtSer{}, kPw); break;
                    case eng::TagKind::RecordMap: s.GetRecordMap<std::map<int, Pt>>(tag, PtSer{}, kPw); break;
                    }
                } catch (const eng::StoreError&) {
                }
            }
            return true;
        } catch (const eng::StoreError&) {
            return false;
        }
    };
    // Covers each proper prefix, from empty to one byte short; the full length is left out because
    // it is valid.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(probe(std::span(good).first(n))) << n;
    int accepted = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        auto bad = good;
        // XOR with a non-zero value is sure to change the byte, and the fresh copy keeps the
        // damage to one place per round.
        bad[i] ^= 0x5a;
        accepted += probe(bad) ? 1 : 0;
    }
    EXPECT_GT(accepted, 0);  // a flipped cipher byte keeps the layout; its value is then refused

    // Hostile counts inside a value never allocate what they claim.
    auto huge = eng::tagvalue::EncodeInt(-1);  // count 0xffffffff and nothing after it
    // A decoder that reserved space from the count alone would ask for 4294967295 integers, nearly
    // 16 GiB, before noticing that no bytes follow.
    EXPECT_THROW(eng::tagvalue::DecodeIntArray(huge), eng::StoreError);
    EXPECT_THROW(eng::tagvalue::DecodeStringList(huge), eng::StoreError);
    EXPECT_THROW(eng::tagvalue::WalkRecordMap(huge, [](int32_t, std::span<const uint8_t>) {}), eng::StoreError);
}

TEST(SaveTagStore, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    fs::path f = dir.Path() / "a.bin";
    EXPECT_FALSE(eng::FileExists(f));
    EXPECT_FALSE(eng::ReadWholeFile(f));
    // The second content is far shorter than the first, so an overwrite in place without
    // truncation would leave 99998 old bytes behind and fail the comparison.
    std::vector<uint8_t> one(100000, 1), two{2, 3};
    eng::WriteFileAtomic(f, one);
    eng::WriteFileAtomic(f, two);
    EXPECT_EQ(*eng::ReadWholeFile(f), two);
    EXPECT_FALSE(fs::exists(dir.Path() / "a.bin.tmp"));
    // Missing parent folders are an error; they are not created on the way.
    EXPECT_THROW(eng::WriteFileAtomic(dir.Path() / "no" / "such" / "dir", two), eng::FileError);
}

TEST(SaveTagStore, FilesFlushedTogetherAreAllWrittenOrAllRemoved) {
    TempDir dir;
    const fs::path a = dir.Path() / "a.pending", b = dir.Path() / "b.tmp";
    std::vector<uint8_t> one(70000, 7), two{4, 5, 6};
    std::vector<std::string> steps;
    eng::WatchFileSteps([&](std::string_view step, const fs::path& p) { steps.push_back(std::string(step) + " " + p.filename().string()); });
    const eng::FileBytes files[] = {{a, one}, {b, two}};
    // From the second round on, both files already exist, so this also covers writing over earlier
    // ones. Each round reports two file syncs and one folder sync, giving the 9 steps checked
    // below.
    for (int round = 0; round < 3; ++round) eng::WriteFilesDurable(files, dir.Path());
    // The callback holds a reference to the local list, so it must be replaced before the test
    // ends, or later file work would write to a dead object.
    eng::WatchFileSteps({});
    EXPECT_EQ(*eng::ReadWholeFile(a), one);
    EXPECT_EQ(*eng::ReadWholeFile(b), two);
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 3),
              (std::vector<std::string>{"sync a.pending", "sync b.tmp", "sync-folder " + dir.Path().filename().string()}));

    // The second file cannot be written (a full disk): neither is left behind, and the error
    // names the one that failed.
    fs::remove(b);
    // On Linux, opening /dev/full succeeds and writing to it fails with ENOSPC, so the failure
    // comes after the first file has been handled.
    fs::create_symlink("/dev/full", b);
    try {
        eng::WriteFilesDurable(files, dir.Path());
        FAIL();
    } catch (const eng::FileError& e) {
        EXPECT_EQ(e.Code(), ENOSPC);
        EXPECT_NE(std::string(e.what()).find("b.tmp"), std::string::npos) << e.what();
    }
    // symlink_status looks at the name itself instead of following the link, so a leftover link
    // would be noticed whatever it points to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(a)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(b)));
    EXPECT_THROW(eng::WriteFilesDurable(files, dir.Path() / "none"), eng::FileError);
}

TEST(SaveTagStore, ResourceLoadReadsOneStringTag) {
    TempDir dir;
    eng::TagStore s;
    s.SetString("text", "pool of characters", kPw);
    s.Commit(dir.Path() / "r.bytes");
    EXPECT_EQ(*eng::TagStore::LoadResourceString(dir.Path() / "r.bytes", "text", kPw), "pool of characters");
    // A missing file gives an empty result, but a file that can't be unsealed throws.
    EXPECT_FALSE(eng::TagStore::LoadResourceString(dir.Path() / "none.bytes", "text", kPw));
    try {
        eng::TagStore::LoadResourceString(dir.Path() / "r.bytes", "text", "wrong-password!!");
        FAIL();
    } catch (const eng::StoreError& e) {
        // The error text must not repeat the password, since such messages can end up in logs.
        EXPECT_EQ(std::string(e.what()).find("wrong-password"), std::string::npos);
    }
}
