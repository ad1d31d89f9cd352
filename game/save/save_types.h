#pragma once
// Record serialisers of the save store: the format version first, then every field in
// declaration order (ints as ints, texts as strings).
#include <string>

#include "engine/tag_store.h"

class CharacterSave;
class Item;
class Mission;
class Hero;

class SaveType_Character {
public:
    int codeVersion = 2;
    void Write(const CharacterSave& record, eng::SaveWriter& w) const;
    // A record newer than codeVersion is the fatal stop; fields a record's version did not have
    // keep their defaults.
    CharacterSave Read(eng::SaveReader& r) const;
};

class SaveType_Item {
public:
    int codeVersion = 1;
    void Write(const Item& record, eng::SaveWriter& w) const;
    Item Read(eng::SaveReader& r) const;
};

class SaveType_Mission {
public:
    int codeVersion = 1;
    void Write(const Mission& record, eng::SaveWriter& w) const;
    Mission Read(eng::SaveReader& r) const;
};

class SaveType_Hero {
public:
    int codeVersion = 1;
    void Write(const Hero& record, eng::SaveWriter& w) const;
    Hero Read(eng::SaveReader& r) const;
};
