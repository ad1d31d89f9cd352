// Feeds arbitrary bytes to the save-store reader: as a whole store file, and as the plain
// bytes of each value kind. Nothing may crash, over-read or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "engine/tag_store.h"

namespace {

constexpr const char* kPw = "fuzz-password-16";

struct Rec {
    int32_t a = 0;
    float f = 0;
    std::string s;
};
struct RecSer {
    void Write(const Rec& r, eng::SaveWriter& w) const {
        w.WriteInt(r.a);
        w.WriteFloat(r.f);
        w.WriteString(r.s);
    }
    Rec Read(eng::SaveReader& r) const {
        Rec x;
        x.a = r.ReadInt();
        x.f = r.ReadFloat();
        x.s = r.ReadString();
        return x;
    }
};

template <class F>
void Quietly(F&& f) {
    try {
        f();
    } catch (const eng::StoreError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> in(data, size);
    Quietly([&] {
        auto s = eng::TagStore::FromBytes(in);
        for (const auto& tag : s.Tags()) {
            Quietly([&] { s.GetInt(tag, kPw); });
            Quietly([&] { s.GetString(tag, kPw); });
            Quietly([&] { s.GetIntArray(tag, kPw); });
            Quietly([&] { s.GetStringList(tag, kPw); });
            Quietly([&] { s.GetRecord<Rec>(tag, RecSer{}, kPw); });
            Quietly([&] { s.GetRecordMap<std::map<int, Rec>>(tag, RecSer{}, kPw); });
        }
        // What was read writes back to the same bytes.
        if (s.ToBytes() != std::vector<uint8_t>(in.begin(), in.end())) __builtin_trap();
    });
    // The same bytes as a decrypted value of every kind.
    Quietly([&] { eng::tagvalue::DecodeInt(in); });
    Quietly([&] { eng::tagvalue::DecodeString(in); });
    Quietly([&] { eng::tagvalue::DecodeIntArray(in); });
    Quietly([&] { eng::tagvalue::DecodeStringList(in); });
    Quietly([&] {
        eng::tagvalue::WalkRecordMap(in, [](int32_t, std::span<const uint8_t> rec) {
            eng::SaveReader r(rec);
            RecSer{}.Read(r);
        });
    });
    return 0;
}
