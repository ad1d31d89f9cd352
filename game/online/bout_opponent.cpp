/*
 * Turns a JSON snapshot into a BoutOpponent, or into the first reason why it cannot be one. Both
 * public overloads forward to one template, because the two JSON types are unrelated classes. The
 * template reads each field through a Reader that remembers the first fault, and each later check
 * runs only while no fault is set, so it can rely on the earlier ones.
 */
#include "game/online/bout_opponent.h"

#include <climits>
#include <cstdint>

namespace {

template <class Json>
class Reader {
public:
    explicit Reader(const Json& j) : j_(j) {}
    std::string fault;

    int Int(const char* name) {
        auto it = j_.find(name);
        if (it == j_.end() || !it->is_number_integer()) return Fail(name, "is not a whole number");
        // The JSON library keeps signed and unsigned numbers apart, so each is compared in its own
        // 64-bit type before narrowing: 3000000000 is refused, not wrapped to a negative int.
        if (it->is_number_unsigned() ? it->template get<uint64_t>() > INT_MAX
                                     : (it->template get<int64_t>() < INT_MIN || it->template get<int64_t>() > INT_MAX))
            return Fail(name, "is out of range");
        return it->template get<int>();
    }
    std::string Str(const char* name) {
        auto it = j_.find(name);
        if (it == j_.end() || !it->is_string()) {
            Fail(name, "is not a text");
            return "";
        }
        return it->template get<std::string>();
    }
    // Later faults are dropped. The 0 only lets Int return this call directly; callers judge by
    // fault, not by the value.
    int Fail(const std::string& name, const std::string& what) {
        if (fault.empty()) fault = name + " " + what;
        return 0;
    }

private:
    const Json& j_;
};

template <class Json>
std::optional<BoutOpponent> Read(const Json& snapshot, const BoutData& data, std::string* why) {
    Reader<Json> r(snapshot);
    BoutOpponent o;
    if (!snapshot.is_object()) r.Fail("snapshot", "is not an object");
    if (r.fault.empty()) {
        o.level = r.Int("mLevel");
        o.hero = r.Str("mHero");
        o.name = r.Str("mName");
        // A braced list is evaluated left to right, so the lowest missing skill is the one
        // reported.
        o.skills = {r.Str("mSkill0"), r.Str("mSkill1"), r.Str("mSkill2")};
        for (size_t i = 0; i < kPkTotals.size(); ++i) {
            o.totals[i] = r.Int(kPkTotals[i]);
            if (o.totals[i] < 0) r.Fail(kPkTotals[i], "is negative");
        }
    }
    if (r.fault.empty() && (o.level < 1 || o.level > data.levelLimit))
        r.Fail("mLevel", std::to_string(o.level) + " is outside 1 to " + std::to_string(data.levelLimit));
    // Index 0 is mLife only because kPkTotals lists it first.
    if (r.fault.empty() && o.totals[0] < 1) r.Fail("mLife", "is below 1");
    auto hero = data.heroes.find(o.hero);
    if (r.fault.empty() && hero == data.heroes.end()) r.Fail("mHero", "\"" + o.hero + "\" is not a known hero");
    if (r.fault.empty()) {
        // The skills the property computation gives this hero at this level.
        const HeroInfo& h = hero->second;
        // With an awake level of 30, a red hero at level 29 must carry "n" in its second and third
        // slots.
        const bool asleep = h.color == "r" && o.level < data.redHeroAwakeLevel;
        const std::array<std::string, 3> want{h.skill[0], asleep ? "n" : h.skill[1], asleep ? "n" : h.skill[2]};
        for (size_t i = 0; i < want.size(); ++i)
            if (o.skills[i] != want[i] || (want[i] != "n" && !data.skills.Contains(want[i])))
                r.Fail("mSkill" + std::to_string(i), "\"" + o.skills[i] + "\" is not the skill of " + o.hero);
    }
    if (r.fault.empty()) return o;
    // Callers may pass null when they don't need the reason.
    if (why) *why = r.fault;
    return std::nullopt;
}

}  // namespace

std::optional<BoutOpponent> ReadBoutOpponent(const nlohmann::json& snapshot, const BoutData& data, std::string* why) {
    return Read(snapshot, data, why);
}

std::optional<BoutOpponent> ReadBoutOpponent(const nlohmann::ordered_json& snapshot, const BoutData& data,
                                             std::string* why) {
    return Read(snapshot, data, why);
}
