// A fighter's totals, rebuilt from scratch from everything that feeds them.
#include <algorithm>

#include "engine/components.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"

namespace {
// The total that a property code feeds.
void AddTotal(Character& c, const std::string& code, int value) {
    // The table maps the code to a field name; an unknown code throws, so callers filter out "n"
    // first.
    const std::string& field = G::T->secondPInfos.at(code).field;
    c.SetInt(field, c.GetInt(field) + value);
}

void AddField(Character& c, const std::string& field, int value) {
    c.SetInt(field, c.GetInt(field) + value);
}

// The rate is in percent: base 110 at rate 150 gives 165. Fractions are dropped.
int LevelGrowth(float base, int rate) {
    return TruncToInt(base * (static_cast<float>(rate) / 100.0f));
}

// Each band includes its upper level. UpdateProperty multiplies the result by the level, so
// crossing a band is a jump: level 20 gives a factor of 1.4, level 21 already 1.63.
float LevelCoefficient(int level) {
    if (level <= 20) return 0.02f;
    if (level <= 30) return 0.03f;
    if (level <= 40) return 0.04f;
    if (level <= 50) return 0.05f;
    if (level <= 60) return 0.06f;
    if (level <= 80) return 0.07f;
    if (level <= 90) return 0.085f;
    return 0.1f;
}
}  // namespace

// Returns null both for an empty slot and for an id that is not among the owned items, so callers
// must test the result.
std::shared_ptr<Item> GameControllerCore::GetEquipItem(const std::string& equipType) {
    const int id = G::P->S.GetInt(G::T->mainPInfos.at(equipType).equipField);
    if (id <= 0) return nullptr;
    auto it = G::Items.find(id);
    return it == G::Items.end() ? nullptr : it->second;
}

// The order matters: defaults first, then the player's own sources, level growth for both sides,
// the enemy's multiplier, and last the critical conversion, which needs the finished totals.
void GameControllerCore::UpdateProperty(const std::string& targetName) {
    const bool isPlayer = targetName == TARGET::Player;
    Character& c = isPlayer ? *G::P : *G::E;
    const int L = c.S.mLevel;

    // What follows adds to the present totals, so without this reset a second call would count
    // each source twice.
    c.SetDefault();

    // Skills: a red hero wakes its second and third skill only once the player is strong enough.
    const HeroInfo& h = G::HeroInfos.at(c.S.mHero);
    c.mSkills[0] = h.skill[0];
    // The level tested is the player's even when the enemy is being rebuilt. "n" stands for no
    // skill.
    if (h.color == "r" && G::P->S.mLevel < G::COMMON->redHeroAwakeLevel) {
        c.mSkills[1] = "n";
        c.mSkills[2] = "n";
    } else {
        c.mSkills[1] = h.skill[1];
        c.mSkills[2] = h.skill[2];
    }

    if (isPlayer) {
        for (const auto& [s, mainP] : G::T->mainPInfos) {
            const std::shared_ptr<Item> it = GetEquipItem(s);
            if (!it) continue;
            const ItemInfo& info = G::ItemInfos.at(it->mItemId);

            // Each worn item can give one extra property chosen by its slot; "n" means none.
            std::string k = "n";
            // A weapon tied to a hero gives its suit property only while that hero is in use; one
            // tied to nobody gives none.
            if (s == "w" && info.hero != "n") {
                k = info.hero == c.S.mHero ? info.suit : "n";
            } else if (s == "h" && info.suit != "n" && c.S.mArmor >= 1) {
                // A helmet and the armour of the next item id make a pair.
                auto armour = GetEquipItem("a");
                if (armour && armour->mItemId == it->mItemId + 1) k = info.suit;
            } else if (s == "a" && info.suit != "n" && c.S.mHelmet >= 1) {
                // The mirror of the helmet's test. Each half adds its own suit on its own turn, so
                // a complete pair, say items 40 and 41, brings two bonuses.
                auto helmet = GetEquipItem("h");
                if (helmet && it->mItemId == helmet->mItemId + 1) k = info.suit;
            } else if (s == "s") {
                k = "fc";
            } else if (s == "m") {
                k = "fsr";
            }
            // The zeros stand in for an initial value and an enhance level, neither of which is
            // used for types other than "t".
            if (k != "n") AddTotal(c, k, GetPopertyValue(info, 0, k, 0));

            // Only a treasure's listed values grow with enhance. For the other slots the value in
            // the list is ignored and only its property name counts.
            const int e = s == "t" ? it->mEnhance : 0;
            for (int i = 0; i < 5; ++i) {
                const std::string& p = info.property[i];
                if (p != "n") AddTotal(c, p, GetPopertyValue(info, info.value[i], p, e));
            }

            // A treasure has no main value, stars or enchant.
            if (s != "t") {
                int main = 0;
                // From this enhance level on, the base value comes on top of the enhanced one.
                if (it->mEnhance >= G::COMMON->EnhanceActive) main += GetBasePropertyValue(it->mItemId);
                main += GetBasePropertyEnhanceValue(it->mItemId, it->mId);
                AddField(c, mainP.field, main);
                // Stars count only on items of colour "r", even if others have them set.
                if (info.color == "r") {
                    for (const std::string* star :
                         {&it->mStar1, &it->mStar2, &it->mStar3, &it->mStar4, &it->mStar5})
                        if (*star != "n") AddTotal(c, *star, G::T->starPInfos.at(*star));
                }
                // An enchant feeds the total of its own type, so it can raise a different total
                // than the item's main value does.
                if (it->mEnchantType != "n")
                    AddField(c, G::T->mainPInfos.at(it->mEnchantType).field, GetEnchantValue(*it));
            }
        }

        if (c.S.mBook > 0) {
            const BookInfo& b = G::T->bookInfos.at(c.S.mBook);
            // The book's enhance level drives both its main value, which goes equally to attack
            // and life, and which of its ten extra properties are unlocked.
            const int e = G::D->GetBookEnhance(c.S.mBook);
            const int main = GetBookMainProperty(c.S.mBook, e);
            c.mAtk += main;
            c.mLife += main;
            for (int i = 0; i < 10; ++i)
                if (b.property[i] != "n" && e >= BookUnlockLevel(i)) AddTotal(c, b.property[i], b.value[i]);
        }

        if (c.S.mHero != "n") {
            // Only the property's name is saved for the hero; its amount comes from the table of
            // the hero's colour.
            const std::string p = G::D->GetHeroProperty(c.S.mHero);
            if (p != "n") AddTotal(c, p, G::T->colorInfos.at(h.color).heroPInfos.at(p));
        }

        if (c.S.mTitle > 0) {
            const TitleInfo& t = G::T->titleInfos.at(c.S.mTitle);
            for (int j = 0; j < 2; ++j)
                if (t.property[j] != "n") AddTotal(c, t.property[j], t.value[j]);
        }

        // Points stored in the save go straight into the totals, without any scaling.
        c.mLife += c.S.mLife;
        c.mAtk += c.S.mAtk;
        c.mDef += c.S.mDef;
        c.mCrt += c.S.mCrt;
        c.mCrtDamage += c.S.mCrtDamage;

        // Each rebirth gives 100 life, up to 100 rebirths: 130 of them still give 10000.
        c.mLife += std::min(c.S.mRebornCount, 100) * 100;

        if (c.S.mVipLevel > 0) {
            const VipInfo& v = G::T->vipInfos.at(c.S.mVipLevel);
            c.mExpRate += v.expRate;
            c.mItemDropRate += v.itemDropRate;
            c.mFightCount += v.fightCount;
            c.mReliveCount += v.reliveCount;
        }
    }

    // Both sides get this growth. At level 10 with rates of 100 it is 110 life, 110 attack, 33
    // defence, 22 critical and 33 critical damage. For an enemy it must come before the
    // multiplier, which scales it too.
    const float fl = static_cast<float>(L);
    c.mLife += LevelGrowth(fl * 10.0f + 10.0f, c.mBasicLifeRate);
    c.mAtk += LevelGrowth(fl * 10.0f + 10.0f, c.mBasicAtkRate);
    c.mDef += LevelGrowth(fl * 3.0f + 3.0f, c.mBasicDefRate);
    c.mCrt += 2 * L + 2;
    c.mCrtDamage += 3 * L + 3;

    if (targetName == TARGET::Enemy) {
        // One factor collects colour, fight type and level by multiplication. A colour not listed
        // leaves it at 1.
        float o = 1.0f;
        const std::string& col = c.F.mColor;
        if (col == "g")
            o = 1.05f;
        else if (col == "b")
            o = 1.1f;
        else if (col == "p")
            o = 1.19f;
        else if (col == "r")
            o = 1.2f;

        switch (G::fightType) {
            case FIGHT_TYPE::Adventure:
                if (G::difficulty == DIFFICULTY::Normal)
                    o = o * 1.07f;
                else if (G::difficulty == DIFFICULTY::Hard)
                    o = o * 1.15f;
                break;
            case FIGHT_TYPE::Tower:
                o = o * 1.5f;
                if (G::P->S.mCurrentTower >= 50) o = o * 1.1f;
                break;
            case FIGHT_TYPE::HardDungeon: {
                o = o * 1.15f;
                // The setting is read from the panel's toggle itself; if the panel, the node or
                // its toggle is absent, it counts as off.
                eng::Node* hellNode =
                    dungeonPanel ? dungeonPanel->TryFind("HardScrollView/HellToggle") : nullptr;
                eng::Toggle* hell = hellNode ? hellNode->Get<eng::Toggle>() : nullptr;
                if (hell && hell->IsOn()) {
                    auto d = G::DungeonInfos.find(G::dungeonId);
                    const int level = d == G::DungeonInfos.end() ? 0 : d->second.level;
                    // Stays at 3 for a level not listed below, including the 0 used when the
                    // dungeon has no entry.
                    float f = 3.0f;
                    if (level == 30)
                        f = 1.1f;
                    else if (level == 40)
                        f = 1.2f;
                    else if (level == 50 || level == 60)
                        f = 1.3f;
                    else if (level == 70 || level == 80)
                        f = 1.4f;
                    else if (level == 90 || level == 100)
                        f = 1.5f;
                    o = o * f;
                }
                break;
            }
            case FIGHT_TYPE::Expedition:
            case FIGHT_TYPE::ExpeditionBoss: {
                const int id = G::expeditionId;
                // A boss stands one step of 0.1 above the ordinary fight of the same expedition.
                // Ids outside 1 to 8 keep the factor 3 for both.
                const bool boss = G::fightType == FIGHT_TYPE::ExpeditionBoss;
                float f = 3.0f;
                if (id == 1 || id == 2)
                    f = boss ? 1.4f : 1.3f;
                else if (id == 3 || id == 4)
                    f = boss ? 1.5f : 1.4f;
                else if (id == 5 || id == 6)
                    f = boss ? 1.6f : 1.5f;
                else if (id == 7 || id == 8)
                    f = boss ? 1.7f : 1.6f;
                o = o * f;
                break;
            }
            default:
                break;
        }

        // At level 50 the level part is 0.05 * 50 + 1 = 3.5; with colour "g" in a normal
        // adventure, o becomes 1.05 * 1.07 * 3.5, about 3.93.
        o = o * (LevelCoefficient(L) * fl + 1.0f);
        // Critical values are scaled here, before their caps, so the attack gained from an excess
        // below is not multiplied again.
        c.mLife = TruncToInt(o * static_cast<float>(c.mLife));
        c.mAtk = TruncToInt(o * static_cast<float>(c.mAtk));
        c.mDef = TruncToInt(o * static_cast<float>(c.mDef));
        c.mCrt = TruncToInt(o * static_cast<float>(c.mCrt));
        c.mCrtDamage = TruncToInt(o * static_cast<float>(c.mCrtDamage));
    }

    // Critical chance and damage beyond their caps turn into attack.
    const float u = static_cast<float>(c.mCrt) * 20.0f / 2000.0f;
    if (u > 20) {
        c.mCrtRate += 20;
        c.mAtk += c.mCrt - 2000;
    } else {
        c.mCrtRate += TruncToInt(u);
    }
    // 50 points make one percent: 5000 points would be 100, so 80 are taken and the 1000 points
    // above 4000 go to attack.
    const float v = static_cast<float>(c.mCrtDamage) * 80.0f / 4000.0f;
    if (v > 80) {
        c.mCrtDamageRate += 80;
        c.mAtk += c.mCrtDamage - 4000;
    } else {
        c.mCrtDamageRate += TruncToInt(v);
    }
}
