/*
 * Turns the records of the save into a flat run of ints and strings and back. Both directions walk
 * the record's own Fields() list, so the stream holds no field names and its meaning rests on that
 * order alone. The four public types only supply the record class and their codeVersion to the
 * shared templates.
 */
#include "game/save/save_types.h"

#include <string_view>

#include "engine/log.h"
#include "game/data/g.h"
#include "game/data/records.h"
#include "game/model/character.h"

namespace {

// The record version that added a field: every field but the two reborn counters of the
// player's record has been there from version 1.
template <class R>
int FieldSince(std::string_view name) {
    // A field added later needs its version here and a higher codeVersion; otherwise older records
    // are read as if they held it.
    if constexpr (std::is_same_v<R, CharacterSave>)
        if (name == "mRebornCount" || name == "mRebornUpCount") return 2;
    return 1;
}

template <class R>
void WriteFields(int version, const R& rec, eng::SaveWriter& w) {
    // The current version is stamped even on a record loaded from an older one, because every
    // field is written.
    w.WriteInt(version);
    for (const auto& f : R::Fields().Fields()) {
        if (f.kind == FieldKind::Int)
            w.WriteInt(rec.*(f.intMember));
        else
            w.WriteString(rec.*(f.stringMember));
    }
}

template <class R>
R ReadFields(int codeVersion, eng::SaveReader& r) {
    int v = r.ReadInt();
    // Freeze throws, so no field of a newer record is read.
    if (v > codeVersion) G::Freeze("cannot use high version db in old version game");
    R rec;
    for (const auto& f : R::Fields().Fields()) {
        // A skipped field consumes nothing from the reader, which keeps the later fields aligned:
        // in a version 1 player record mRebornCount gives 2 > 1 and is passed over.
        if (FieldSince<R>(f.name) > v) {
            eng::Log(std::string("ingnore field=") + f.name);
            continue;
        }
        if (f.kind == FieldKind::Int)
            rec.*(f.intMember) = r.ReadInt();
        else
            rec.*(f.stringMember) = r.ReadString();
    }
    return rec;
}

}  // namespace

void SaveType_Character::Write(const CharacterSave& record, eng::SaveWriter& w) const {
    WriteFields(codeVersion, record, w);
}
CharacterSave SaveType_Character::Read(eng::SaveReader& r) const { return ReadFields<CharacterSave>(codeVersion, r); }

void SaveType_Item::Write(const Item& record, eng::SaveWriter& w) const { WriteFields(codeVersion, record, w); }
Item SaveType_Item::Read(eng::SaveReader& r) const { return ReadFields<Item>(codeVersion, r); }

void SaveType_Mission::Write(const Mission& record, eng::SaveWriter& w) const { WriteFields(codeVersion, record, w); }
Mission SaveType_Mission::Read(eng::SaveReader& r) const { return ReadFields<Mission>(codeVersion, r); }

void SaveType_Hero::Write(const Hero& record, eng::SaveWriter& w) const { WriteFields(codeVersion, record, w); }
Hero SaveType_Hero::Read(eng::SaveReader& r) const { return ReadFields<Hero>(codeVersion, r); }
