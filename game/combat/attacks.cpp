// Half-turns of a duel: regeneration, ticks, attacks, skills and status effects.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"

namespace {
// Plays one side's half-turn in a duel between G::P and G::E. BeforeAttack heals the acting side
// and makes the other side suffer its freeze and burn; Attack then computes the damage, picks a
// skill or a plain blow, applies effects and takes the life. Both methods are given the defender's
// name and derive the attacker from it. Effects are kept in each character's F as a remaining
// count paired with a strength, and the bars and texts of the fight panel are redrawn from that
// state after changes.
constexpr eng::Rgba kGreen{0, 1, 0, 1};
constexpr eng::Rgba kBlue{0, 0, 1, 1};
constexpr eng::Rgba kRed{1, 0, 0, 1};
constexpr eng::Rgba kYellow{1, 0.9215686f, 0.0156863f, 1};

// Pins a 64-bit result to the int32 range, so a huge product or sum stops at the limit instead of
// wrapping to the other sign.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// p percent of x: the product, as a float, divided by 100 and truncated.
int Percent(int x, int p) {
    // Percent(99, 50) is 4950 / 100 = 49.5, which gives 49. The product is limited before the
    // division, so large inputs level off at about 21.4 million.
    return TruncToInt(static_cast<float>(Saturate(static_cast<int64_t>(x) * p)) / 100.0f);
}

// A critical hit: (critical damage rate / 100) × x.
int Critical(const Character& c, int x) {
    // The rate is the whole multiplier, not a bonus on top: a rate of 150 turns 80 into 120.
    return TruncToInt(static_cast<float>(c.mCrtDamageRate) / 100.0f * static_cast<float>(x));
}

// Each call draws a new random number; Chance(25) holds when the draw is below 0.25.
bool Chance(int percent) {
    return eng::Random::Instance().Value01() < static_cast<float>(percent) / 100.0f;
}

// Uses up one turn of an effect and clears its strength with the last one: a count of 2 becomes 1
// and keeps the value, a count of 1 becomes 0 and the value goes to 0. An effect that is not
// running is left alone.
void RunDown(int& count, int& value) {
    if (count > 0) {
        count -= 1;
        if (count == 0) value = 0;
    }
}
}  // namespace

// The target string both picks the character and names its node in the fight panel, so it must be
// one of the TARGET names. A maximum life of 0 gives an empty bar instead of a division by zero.
void GameControllerCore::UpdateLifeBar(const std::string& target) {
    const Character& c = target == TARGET::Player ? *G::P : *G::E;
    eng::Node* side = fightPanel->Find(target);
    if (!side) return;
    const float ratio =
        c.mLife > 0 ? static_cast<float>(c.F.mLifeFight) / static_cast<float>(c.mLife) : 0.0f;
    if (auto* s = side->Get<eng::Slider>("Slider")) s->SetValue(ratio);
    if (auto* t = side->Get<eng::Text>("Slider/Text"))
        t->SetText(IntToText(c.F.mLifeFight) + "/" + IntToText(c.mLife));
}

void GameControllerCore::DisplayFightText(const std::string& target, const std::string& message,
                                          eng::Rgba color) {
    if (G::battleEffect == 0 || !fightTextP) return;
    eng::Node* side = fightPanel->Find(target);
    if (!side) return;
    eng::Node* copy = app.GetScene().Instantiate(*fightTextP, side);
    if (auto* t = copy->Get<eng::Text>("FightText")) {
        t->SetText(message);
        t->SetColor(color);
    }
    copy->localScale = {1, 1, 1};
    // A random offset keeps several numbers from the same attack from lying exactly on top of each
    // other.
    const int x = eng::Random::Instance().Range(-61, 79);
    const int y = eng::Random::Instance().Range(-120, -100);
    copy->localPosition = {static_cast<float>(x), static_cast<float>(y), 0};
}

// Builds the whole line anew from the running effects, so finished ones drop out and a side with
// none gets an empty text. The number beside each label is the remaining count, not the strength.
void GameControllerCore::UpdateFightEffectText(const std::string& targetType) {
    const bool player = targetType == TARGET::Player;
    const Character& c = player ? *G::P : *G::E;
    const CharacterFight& f = c.F;
    const auto& L = *G::L;
    std::string s;
    auto bad = [&](const char* key, const char* mark, int n) {
        s += "<color=#ff0000ff>[" + L.Text(key) + mark + IntToText(n) + "]</color>";
    };
    auto good = [&](const char* key, int n) {
        s += "<color=#00ff00ff>[" + L.Text(key) + "↑" + IntToText(n) + "]</color>";
    };
    if (f.mFrozen > 0) bad("bindong", "", f.mFrozen);
    if (f.mBurnCount > 0) bad("saoshang", "", f.mBurnCount);
    if (f.mDizzy > 0) bad("xuanyun", "", f.mDizzy);
    if (f.mBlock > 0) bad("fensuo", "", f.mBlock);
    if (f.mAtkUpCount > 0) good("gongji", f.mAtkUpCount);
    if (f.mDefUpCount > 0) good("fanyu", f.mDefUpCount);
    if (f.mAtkDownCount > 0) bad("gongji", "↓", f.mAtkDownCount);
    if (f.mDefDownCount > 0) bad("fanyu", "↓", f.mDefDownCount);
    if (auto* t = fightPanel->Get<eng::Text>(player ? "Player/BufferText" : "Enemy/BufferText"))
        t->SetText(s);
}

// defStr names the side about to be attacked. The order matters: the acting side heals and is
// capped at its maximum, then the defender's effects take their damage and run down by one.
void GameControllerCore::BeforeAttack(const std::string& defStr) {
    const bool playerActs = defStr == TARGET::Enemy;
    Character& act = playerActs ? *G::P : *G::E;
    Character& def = playerActs ? *G::E : *G::P;
    const std::string actName = playerActs ? TARGET::Player : TARGET::Enemy;
    const std::string defName = playerActs ? TARGET::Enemy : TARGET::Player;

    // In a Pk fight neither kind of regeneration applies. Elsewhere they add up: a maximum life of
    // 1000 with a flat 20 and a rate of 3 gives 20 + 30.
    if (G::fightType != FIGHT_TYPE::Pk) {
        if (act.mRegeneration > 0) {
            act.F.mLifeFight += act.mRegeneration;
            DisplayFightText(actName, "+" + IntToText(act.mRegeneration), kGreen);
        }
        if (act.mRegenerationRate > 0) {
            const int h = Percent(act.mLife, act.mRegenerationRate);
            act.F.mLifeFight += h;
            DisplayFightText(actName, "+" + IntToText(h), kGreen);
        }
    }
    if (act.F.mLifeFight > act.mLife) act.F.mLifeFight = act.mLife;
    UpdateLifeBar(actName);

    // Computed once and shared, so freeze and burn are both percentages of the same attack value:
    // with c = 200 and mIceHurt = 30 the freeze takes 60.
    const int c = FormulaDamage(act, def);
    if (def.F.mFrozen > 0) {
        const int d = Percent(c, def.F.mIceHurt);
        def.F.mLifeFight -= d;
        DisplayFightText(defName, "-" + IntToText(d), kBlue);
        def.F.mFrozen -= 1;
        // The strength is cleared after the last tick has used it, so that tick still does its
        // damage.
        if (def.F.mFrozen == 0) def.F.mIceHurt = 0;
        // The player is the defender when the enemy acts, so this counts ticks the player suffers.
        if (!playerActs) AddOneAndCheckAh(AH_TYPE::mFrozenCount);
    }
    if (def.F.mBurnCount > 0) {
        const int d = Percent(c, def.F.mBurn);
        def.F.mLifeFight -= d;
        DisplayFightText(defName, "-" + IntToText(d), kBlue);
        def.F.mBurnCount -= 1;
        if (def.F.mBurnCount == 0) def.F.mBurn = 0;
        if (!playerActs) AddOneAndCheckAh(AH_TYPE::mBurnCount);
    }
    if (def.F.mLifeFight <= 0) def.F.mLifeFight = 0;
    UpdateLifeBar(defName);

    UpdateFightEffectText(TARGET::Player);
    UpdateFightEffectText(TARGET::Enemy);
}

void GameControllerCore::Attack(const std::string& defStr) {
    const bool playerAttacks = defStr == TARGET::Enemy;
    Character& atk = playerAttacks ? *G::P : *G::E;
    Character& def = playerAttacks ? *G::E : *G::P;
    const std::string atkName = playerAttacks ? TARGET::Player : TARGET::Enemy;
    const std::string defName = playerAttacks ? TARGET::Enemy : TARGET::Player;
    const bool effects = G::battleEffect == 1;

    int a = FormulaDamage(atk, def);
    int hits = 1;

    // Durations run down after the roll, so an effect still counts in its last attack.
    RunDown(atk.F.mAtkUpCount, atk.F.mAtkUp);
    // Attack changes run down on the attacker and defence changes on the defender, so each loses a
    // turn just when it has entered the damage above.
    RunDown(atk.F.mAtkDownCount, atk.F.mAtkDown);
    RunDown(def.F.mDefUpCount, def.F.mDefUp);
    RunDown(def.F.mDefDownCount, def.F.mDefDown);

    const SkillInfo* skill = nullptr;
    if (Chance(atk.mSkillRate)) {
        // The three skill slots are given equal weights, and an index out of range falls back to
        // slot 0. Drawing an empty slot ("n") leaves skill null, and the turn becomes a plain
        // attack.
        const int slot = ChooseByProbs({100, 100, 100});
        const std::string& key = atk.mSkills[slot < 0 || slot > 2 ? 0 : slot];
        if (key != "n") skill = &G::SkillInfos.At(key);
    }

    const eng::Node* anim = nullptr;
    std::string animOn = defName;
    bool critical = false;
    if (skill) {
        const SkillInfo& s = *skill;
        if (effects) anim = GetSkillTemplate(s.pIndex);
        a = Percent(a, s.damage);
        hits = s.damageCount;
        if (s.blood >= 1) {
            // The heal is a share of one hit's damage after the skill's scaling: a = 200 with
            // damage 150 gives 300, and blood 20 then heals 60, however many hits follow.
            const int h = Percent(a, s.blood);
            atk.F.mLifeFight += h;
            DisplayFightText(atkName, "+" + IntToText(h), kGreen);
            if (atk.F.mLifeFight > atk.mLife) atk.F.mLifeFight = atk.mLife;
            UpdateLifeBar(atkName);
            if (effects)
                if (const eng::Node* heal = GetSkillTemplate(61))
                    if (eng::Node* fx = fightPanel->Find(atkName + "/Effects")) {
                        eng::Node* copy = app.GetScene().Instantiate(*heal, fx);
                        copy->localPosition = {0, 0, 0};
                        copy->localScale = {1, 1, 1};
                    }
            if (playerAttacks) AddOneAndCheckAh(AH_TYPE::mBloodCount);
        }
        // A new effect replaces the count and strength of a running one rather than adding to
        // them; a skill without it leaves the running one as it is.
        if (s.frozen > 0) {
            def.F.mFrozen = s.frozen;
            def.F.mIceHurt = s.iceHurt;
        }
        if (s.burnCount > 0) {
            def.F.mBurnCount = s.burnCount;
            def.F.mBurn = s.burn;
        }
        if (s.dizzy > 0) def.F.mDizzy = s.dizzy;
        if (s.block > 0) def.F.mBlock = s.block;
        if (s.buff == "atkUp") {
            // This attack's damage is already computed, so the change starts with the attacker's
            // next one. A buffCount of 2 covers two later attacks: the count goes from 2 to 1,
            // then to 0.
            atk.F.mAtkUp = s.buffValue;
            atk.F.mAtkUpCount = s.buffCount;
            if (playerAttacks) AddOneAndCheckAh(AH_TYPE::mAtkUpCount);
            animOn = atkName;
        } else if (s.buff == "defUp") {
            atk.F.mDefUp = s.buffValue;
            atk.F.mDefUpCount = s.buffCount;
            if (playerAttacks) AddOneAndCheckAh(AH_TYPE::mDefUpCount);
            animOn = atkName;
        } else if (s.buff == "atkDown") {
            def.F.mAtkDown = s.buffValue;
            def.F.mAtkDownCount = s.buffCount;
        } else if (s.buff == "defDown") {
            def.F.mDefDown = s.buffValue;
            def.F.mDefDownCount = s.buffCount;
        }
        UpdateFightEffectText(TARGET::Player);
        UpdateFightEffectText(TARGET::Enemy);
        if (playerAttacks) AddOneAndCheckAh(AH_TYPE::mSkillCount);
    } else {
        if (effects) anim = attackP;
        // This roll belongs to plain attacks; skills with two or more hits roll for each hit
        // further down.
        if (Chance(atk.mCrtRate)) {
            critical = true;
            a = Critical(atk, a);
        }
    }

    // anim stays null when battle effects are off. animOn is the defender unless the skill
    // strengthened the attacker.
    if (anim)
        if (eng::Node* fx = fightPanel->Find(animOn + "/Effects")) {
            eng::Node* copy = app.GetScene().Instantiate(*anim, fx);
            copy->localPosition = {0, 0, 0};
            copy->localScale = {1, 1, 1};
        }

    int dealt = a;
    if (critical) {
        DisplayFightText(defName, "-" + IntToText(a) + "!", kYellow);
        if (playerAttacks) AddOneAndCheckAh(AH_TYPE::mCrtCount);
    } else if (a < 1) {
        // nothing to show
    } else if (hits == 1) {
        DisplayFightText(defName, "-" + IntToText(a), kRed);
    } else if (hits >= 2) {
        // Each hit rolls its own critical: a = 100 at a critical rate of 150, with one critical in
        // three hits, gives 100 + 150 + 100 = 350. The sum is 64-bit so that many large hits
        // cannot overflow before Saturate.
        int64_t sum = 0;
        for (int n = 0; n < hits; ++n) {
            if (Chance(atk.mCrtRate)) {
                const int c = Critical(atk, a);
                DisplayFightText(defName, "-" + IntToText(c), kYellow);
                sum += c;
            } else {
                DisplayFightText(defName, "-" + IntToText(a), kRed);
                sum += a;
            }
        }
        if (sum >= 1) dealt = Saturate(sum);
    }

    // Life is lowered once by the total, after all the numbers are shown, and then held at 0 or
    // above.
    def.F.mLifeFight = Saturate(static_cast<int64_t>(def.F.mLifeFight) - dealt);
    if (def.F.mLifeFight < 1) def.F.mLifeFight = 0;
    UpdateLifeBar(defName);
}
