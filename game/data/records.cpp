/*
 * Ties the field names of the three saved record classes to their members, so that a field can be
 * read or written by a name held in a string. Each Fields() hands out one shared table, and the
 * lookups in FieldTable come back to the report function here when a name or its kind does not
 * match.
 */
#include "game/data/records.h"

#include "engine/log.h"

// Also called when the field exists but has the other kind: GetInt with "mStar1" on an Item logs
// that Item has no int field "mStar1".
void ReportUnknownField(const char* className, std::string_view name, FieldKind kind) {
    eng::Log(std::string(className) + " has no " + (kind == FieldKind::Int ? "int" : "string") +
             " field \"" + std::string(name) + "\"");
}

const FieldTable<Item>& Item::Fields() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The table stores pointers to the names, which is why they are string literals.
    static const FieldTable<Item> table("Item",
                                        {
                                            IntField("mId", &Item::mId),
                                            IntField("mItemId", &Item::mItemId),
                                            IntField("mCount", &Item::mCount),
                                            StringField("mQuality", &Item::mQuality),
                                            IntField("mQualityExt", &Item::mQualityExt),
                                            IntField("mStarLevel", &Item::mStarLevel),
                                            StringField("mStar1", &Item::mStar1),
                                            StringField("mStar2", &Item::mStar2),
                                            StringField("mStar3", &Item::mStar3),
                                            StringField("mStar4", &Item::mStar4),
                                            StringField("mStar5", &Item::mStar5),
                                            IntField("mEnhance", &Item::mEnhance),
                                            StringField("mEnchantType", &Item::mEnchantType),
                                            IntField("mEnchantLevel", &Item::mEnchantLevel),
                                        });
    return table;
}

const FieldTable<Hero>& Hero::Fields() {
    // The compiler checks that a member fits IntField or StringField, but not that the quoted name
    // matches it.
    static const FieldTable<Hero> table("Hero", {
                                                    IntField("isDone", &Hero::isDone),
                                                    IntField("point", &Hero::point),
                                                    StringField("property", &Hero::property),
                                                });
    return table;
}

const FieldTable<Mission>& Mission::Fields() {
    // Entry order matters to the serialisers, so inserting or moving a line changes the saved
    // layout.
    static const FieldTable<Mission> table("Mission",
                                           {
                                               IntField("mId", &Mission::mId),
                                               IntField("type", &Mission::type),
                                               IntField("targetId", &Mission::targetId),
                                               StringField("heroIndex", &Mission::heroIndex),
                                               IntField("level", &Mission::level),
                                               IntField("count", &Mission::count),
                                               IntField("currentCount", &Mission::currentCount),
                                           });
    return table;
}
