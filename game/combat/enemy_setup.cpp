// Enemy set-up, the fight panel and the fight log.
#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/random.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

// Prepares the opponent and draws both fighters and the fight's log lines. UpdateEnemy fills G::E
// from a queue entry, reading levelOrItemId as an item id in a mount fight and as a level
// otherwise, and ends with UpdateProperty once name, level, hero and colour are set.
// UpdateFightPanel then reads G::E and G::P, so it must run after that. Both depend on
// G::fightType being set first.
void GameControllerCore::UpdateEnemy(const Enemy& enemy) {
    Character& e = *G::E;
    std::string baseColor;
    if (G::fightType == FIGHT_TYPE::Mount) {
        const ItemInfo& m = G::ItemInfos.at(enemy.levelOrItemId);
        e.S.mName = m.name;
        e.S.mLevel = m.level;
        e.F.mMountId = enemy.levelOrItemId;
        baseColor = m.color;
        const int k = eng::Random::Instance().Range(1, 20);
        // The k-th hero of the mount's colour; a smaller group wraps round, an empty one
        // keeps the previous hero.
        int same = 0;
        // The group is counted first so that the draw can be wrapped into it; the second pass
        // walks the same map in the same order.
        for (const auto& [key, h] : G::HeroInfos)
            if (h.color == m.color) ++same;
        if (same > 0) {
            // With k = 5 and three matching heroes this gives 4 % 3 + 1 = 2, the second hero; the
            // result stays within 1 and the group size.
            const int want = (k - 1) % same + 1;
            int n = 0;
            for (const auto& [key, h] : G::HeroInfos)
                if (h.color == m.color && ++n == want) {
                    e.S.mHero = key;
                    break;
                }
        }
    } else {
        const HeroInfo& h = G::HeroInfos.at(enemy.index);
        e.S.mName = h.name;
        e.S.mLevel = enemy.levelOrItemId;
        e.S.mHero = h.index;
        baseColor = h.color;
    }
    static const char* const colors[] = {"w", "g", "b", "p", "r"};
    const int pick = ChooseByProbs({350, 200, 200, 150, 100});
    // The weights add up to 1000 and stand in the order of the colours, 350 for \"w\" down to 100
    // for \"r\". An index outside the table counts as \"w\".
    e.F.mColor = colors[pick < 0 || pick > 4 ? 0 : pick];
    // A red hero or mount stays red whatever was drawn. The low-level rule comes after this one,
    // so up to player level 5 even a red one fights as \"w\".
    if (baseColor == "r") e.F.mColor = "r";
    if (G::P->S.mLevel <= 5) e.F.mColor = "w";
    UpdateProperty(TARGET::Enemy);
}

namespace {
void SetSprite(eng::Node* root, const char* path, const std::string& sprite) {
    if (auto* i = root->Get<eng::Image>(path)) i->SetSprite(sprite);
}
std::string LifeText(const Character& c) {
    return IntToText(c.F.mLifeFight) + "/" + IntToText(c.mLife);
}
}  // namespace

// currentFightCount is the duel's number in the series, as StartFight counts it. Only an
// expedition uses it here: its first duel sets up the player, and the later ones leave the
// player's side of the panel as it stands.
void GameControllerCore::UpdateFightPanel(int currentFightCount) {
    Character& p = *G::P;
    Character& e = *G::E;
    // An expedition carries the player's life and effects from one enemy to the next.
    if (!(G::fightType == FIGHT_TYPE::Expedition && currentFightCount > 1)) {
        p.FightInit();
        SetText(fightPanel, "Player/BufferText", "");
        const HeroInfo& h = G::HeroInfos.at(p.S.mHero);
        SetSprite(fightPanel, "Player/HeroImage", loadHeroImage(h.image));
        SetSprite(fightPanel, "Player/ColorImage", "Sprites/Colors/" + h.color);
        if (G::fightType == FIGHT_TYPE::Pk)
            SetText(fightPanel, "Player/NameText",
                    "Lv" + IntToText(p.S.mLevel) + " " + p.S.mName + "(" + IntToText(G::pkPid) + ")");
        else
            SetText(fightPanel, "Player/NameText", "Lv." + IntToText(p.S.mLevel) + " " + p.S.mName);
        if (auto* s = fightPanel->Get<eng::Slider>("Player/Slider")) s->SetValue(1);
        // Written after FightInit, since the text shows the fight's current life next to the
        // total.
        SetText(fightPanel, "Player/Slider/Text", LifeText(p));
    }

    e.FightInit();
    SetText(fightPanel, "Enemy/BufferText", "");
    // A hero key that is not in the table leaves the pictures already on the panel.
    if (auto it = G::HeroInfos.find(e.S.mHero); it != G::HeroInfos.end()) {
        SetSprite(fightPanel, "Enemy/HeroImage", loadHeroImage(it->second.image));
        SetSprite(fightPanel, "Enemy/ColorImage", "Sprites/Colors/" + it->second.color);
    }
    // Runs after the hero's pictures are set and replaces them: a mount fight shows the mount,
    // though a hero key was drawn for it too.
    if (G::fightType == FIGHT_TYPE::Mount) {
        const ItemInfo& m = G::ItemInfos.at(e.F.mMountId);
        SetSprite(fightPanel, "Enemy/HeroImage", loadItemImage(m.image));
        SetSprite(fightPanel, "Enemy/ColorImage", "Sprites/Colors/" + m.color);
    }
    const std::string level = "Lv" + IntToText(e.S.mLevel);
    std::string name;
    // A player opponent is shown in red with the target's id and no rank; other opponents take
    // both text colour and rank from F.mColor.
    if (G::fightType == FIGHT_TYPE::Pk) {
        name = Red(level + " " + e.S.mName + "(" + IntToText(G::pkTargetPid) + ")");
    } else {
        const std::string& c = e.F.mColor;
        auto labelled = [&](const char* key) {
            return level + WordGap() + e.S.mName + WordGap() + "[" + G::L->Text(key) + "]";
        };
        if (c == "w")
            name = White(level + " " + e.S.mName);
        else if (c == "g")
            name = Green(labelled("xiaowei"));
        else if (c == "b")
            name = Blue(labelled("fujiang"));
        else if (c == "p")
            name = Purple(labelled("jiangjun"));
        else if (c == "r")
            name = Red(labelled("dajiangjun"));
    }
    SetText(fightPanel, "Enemy/NameText", name);
    if (auto* s = fightPanel->Get<eng::Slider>("Enemy/Slider")) s->SetValue(1);
    SetText(fightPanel, "Enemy/Slider/Text", LifeText(e));
    // Animations left from the previous enemy.
    if (eng::Node* fx = fightPanel->Find("Enemy/Effects"))
        for (int n = 0; n < fx->ChildCount(); ++n) fx->Child(n)->Destroy();
}

// Does nothing without the panel, its list or the line template, so callers need not check. At
// LogLimit the oldest line is removed for the new one.
void GameControllerCore::FightLog(const std::string& log) {
    eng::Node* list = fightPanel ? fightPanel->Find("FightScrollView/Viewport/Content") : nullptr;
    if (!list || !logTextP) return;
    // Counted as it stands: lines removed earlier in this frame are still there.
    if (list->ChildCount() >= G::COMMON->LogLimit) list->Child(0)->Destroy();
    eng::Node* line = app.GetScene().Instantiate(*logTextP, list);
    line->localScale = {1, 1, 1};
    if (auto* t = line->Get<eng::Text>()) t->SetText(log);
}

void GameControllerCore::FightLogClear() {
    eng::Node* list = fightPanel ? fightPanel->Find("FightScrollView/Viewport/Content") : nullptr;
    if (!list) return;
    // The loop can go forward by index because destroyed children stay in the list until later in
    // the frame.
    for (int n = 0; n < list->ChildCount(); ++n) list->Child(n)->Destroy();
}

// Gives the shared prefab itself, not a copy: callers instantiate it before placing it, and test
// for null first.
const eng::Node* GameControllerCore::GetSkillTemplate(int pIndex) {
    return app.GetScene().Prefab("Prefabs/Skills/" + IntToText(pIndex));
}

eng::Sprite GameControllerCore::loadItemImage(const std::string& image) {
    return app.GetResources().LoadSprite("Sprites/Items/" + image);
}

eng::Sprite GameControllerCore::loadHeroImage(const std::string& image) {
    return app.GetResources().LoadSprite("Sprites/Heros/" + image);
}
