#pragma once
// What the player owns (items, heroes, missions), one entry of a fight's enemy queue, and an
// item selection. Plain records; field order is the saved layout.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/data/infos.h"

// Rows and rules name record fields by string ("mHelmet", "mStar3"); each record class keeps
// an ordered table of its fields, which is also the order the serialisers write.
enum class FieldKind { Int, String };

template <class T>
struct FieldDef {
    const char* name;
    FieldKind kind;
    int T::*intMember = nullptr;
    std::string T::*stringMember = nullptr;
};

template <class T>
constexpr FieldDef<T> IntField(const char* name, int T::*m) {
    return {name, FieldKind::Int, m, nullptr};
}
template <class T>
constexpr FieldDef<T> StringField(const char* name, std::string T::*m) {
    return {name, FieldKind::String, nullptr, m};
}

// Logs a read or write of a field that the class does not have (a data or code fault).
void ReportUnknownField(const char* className, std::string_view name, FieldKind kind);

template <class T>
class FieldTable {
public:
    FieldTable(const char* className, std::vector<FieldDef<T>> defs)
        : className_(className), defs_(std::move(defs)) {
        names_.reserve(defs_.size());
        for (const auto& d : defs_) names_.emplace_back(d.name);
    }

    const char* ClassName() const { return className_; }
    // Every field in declaration order.
    const std::vector<FieldDef<T>>& Fields() const { return defs_; }
    size_t Count() const { return defs_.size(); }

    const FieldDef<T>* Find(std::string_view name) const {
        for (size_t i = 0; i < names_.size(); ++i)
            if (name == names_[i]) return &defs_[i];
        return nullptr;
    }
    bool HasInt(std::string_view name) const {
        const auto* d = Find(name);
        return d && d->kind == FieldKind::Int;
    }
    bool HasString(std::string_view name) const {
        const auto* d = Find(name);
        return d && d->kind == FieldKind::String;
    }

    // Unknown names (and names of a field of the other kind) read as 0 / "" and write nothing;
    // both are logged, and the setters return false.
    int GetInt(const T& obj, std::string_view name) const {
        const auto* d = Find(name);
        if (!d || d->kind != FieldKind::Int) {
            ReportUnknownField(className_, name, FieldKind::Int);
            return 0;
        }
        return obj.*(d->intMember);
    }
    bool SetInt(T& obj, std::string_view name, int value) const {
        const auto* d = Find(name);
        if (!d || d->kind != FieldKind::Int) {
            ReportUnknownField(className_, name, FieldKind::Int);
            return false;
        }
        obj.*(d->intMember) = value;
        return true;
    }
    std::string GetString(const T& obj, std::string_view name) const {
        const auto* d = Find(name);
        if (!d || d->kind != FieldKind::String) {
            ReportUnknownField(className_, name, FieldKind::String);
            return {};
        }
        return obj.*(d->stringMember);
    }
    bool SetString(T& obj, std::string_view name, std::string value) const {
        const auto* d = Find(name);
        if (!d || d->kind != FieldKind::String) {
            ReportUnknownField(className_, name, FieldKind::String);
            return false;
        }
        obj.*(d->stringMember) = std::move(value);
        return true;
    }

private:
    const char* className_;
    std::vector<FieldDef<T>> defs_;
    std::vector<std::string_view> names_;  // the fields' names with their lengths, for Find
};

// One owned item, kept in G::Items under mId. mId 0: not stored (a preview).
class Item {
public:
    int mId = 0;
    int mItemId = 1;
    int mCount = 1;  // only props stack
    std::string mQuality = "c";
    int mQualityExt = 0;
    int mStarLevel = 0;
    std::string mStar1 = "n";
    std::string mStar2 = "n";
    std::string mStar3 = "n";
    std::string mStar4 = "n";
    std::string mStar5 = "n";
    int mEnhance = 0;
    std::string mEnchantType = "n";
    int mEnchantLevel = 0;

    static const FieldTable<Item>& Fields();
    int GetInt(std::string_view name) const { return Fields().GetInt(*this, name); }
    bool SetInt(std::string_view name, int v) { return Fields().SetInt(*this, name, v); }
    std::string GetString(std::string_view name) const { return Fields().GetString(*this, name); }
    bool SetString(std::string_view name, std::string v) {
        return Fields().SetString(*this, name, std::move(v));
    }
};

// The state of one hero, kept in G::Heros under its table id.
class Hero {
public:
    int isDone = 0;
    int point = 0;
    std::string property = "n";

    static const FieldTable<Hero>& Fields();
};

// One open mission, kept in G::Missions under mId. Complete when currentCount >= count.
class Mission {
public:
    int mId = 0;
    int type = 0;  // MISSION_TYPE
    int targetId = 0;
    std::string heroIndex = "n";
    int level = 0;
    int count = 0;
    int currentCount = 0;

    static const FieldTable<Mission>& Fields();
};

// One entry of the enemy queue: a level (an item id in a mount hunt) and a hero key.
class Enemy {
public:
    int levelOrItemId;
    std::string index;

    Enemy(int levelOrItemId, std::string index)
        : levelOrItemId(levelOrItemId), index(std::move(index)) {}
};

// An item selection. A preview has id 0 (or below) and no stored item.
class SelectedItem {
public:
    ItemInfo itemInfo;
    int itemId = 0;
    int id = 0;
    std::shared_ptr<Item> item;

    SelectedItem() = default;
};
