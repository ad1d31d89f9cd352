// The adventure panel: numbered stages of up to six enemies, the fight count, the fight speed
// and the difficulty. A press on an enemy fights a series of that same enemy.
#include <functional>
#include <optional>
#include <string>

#include "engine/components.h"
#include "engine/localizer.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// Wires the adventure panel and keeps its rows in step with the player's progress.
// OnStartAdventurePanel hooks up the buttons, builds a row per stage and then calls
// UpdateAdventurePanel, which shows or hides rows and enemy buttons by finding them under the
// numeric names given at build time. The count and speed chosen here live in G; a press on an
// enemy fills G::Enemys from that count and starts the StartFight routine, which reads both.
void ShowFightCount(eng::Node* panel) { SetText(panel, "FightCountText", IntToText(G::fightCount)); }
// The speed is held as a percentage, so 150 is shown as one and a half.
void ShowFightSpeed(eng::Node* panel) { SetText(panel, "FightSpeedText", F2(G::fightSpeed / 100.0f)); }

// One step of a count or speed button is a tenth of the player's total, rounded up. The total
// is read at each press: the panel is wired before the player's totals are first computed.
int StepOf(int total) { return CeilToInt(static_cast<float>(total) / 10.0f); }

}  // namespace

// The totals are copied before the panel check, so the settings take effect even when there is no
// panel to show them.
void GameControllerCore::ResetAdventureFightSettings() {
    G::fightCount = G::P->mFightCount;
    G::fightSpeed = G::P->mFightSpeedRate;
    if (!adventurePanel) return;
    ShowFightCount(adventurePanel);
    ShowFightSpeed(adventurePanel);
}

void GameControllerCore::OnStartAdventurePanel() {
    eng::Node* panel = adventurePanel;
    G::fightCount = 1;
    G::fightSpeed = 1;
    G::difficulty = app.GetPrefs().GetInt("adventureDifficulty", 2);

    // Options in the order of the difficulty values: hard, normal, easy.
    if (auto* dropdown = panel->Get<eng::Dropdown>("Dropdown")) {
        dropdown->SetOptions({L("nandu.kunnan"), L("nandu.putong"), L("nandu.jiandan")});
        // The stored value is set before the handler is added, so showing it does not write the
        // preference back.
        dropdown->SetValue(G::difficulty);
        dropdown->AddOnValueChanged([this](int value) {
            G::difficulty = value;
            app.GetPrefs().SetInt("adventureDifficulty", value);
        });
    }
    ShowFightCount(panel);
    ShowFightSpeed(panel);

    auto onClick = [panel](const char* path, std::function<void()> f) {
        if (auto* b = panel->Get<eng::Button>(path)) b->AddOnClick(std::move(f));
    };
    onClick("ReduceButton", [panel] {
        // With a total of 25 the step is 3: a count of 4 drops to 1, and a count of 2 would reach
        // -1 and is held at 1.
        G::fightCount -= StepOf(G::P->mFightCount);
        if (G::fightCount <= 0) G::fightCount = 1;
        ShowFightCount(panel);
    });
    onClick("IncreaseButton", [this, panel] {
        const int total = G::P->mFightCount;
        G::fightCount += StepOf(total);
        // With a total of 25 and a step of 3, 24 becomes 27 and is cut to 25 with a toast; landing
        // exactly on 25 gives no toast.
        if (G::fightCount > total) {
            G::fightCount = total;
            DisplayToast(L("xiedaibingfu") + Mark("！"));
        }
        ShowFightCount(panel);
    });
    onClick("ReduceButtonS", [panel] {
        G::fightSpeed -= StepOf(G::P->mFightSpeedRate);
        // Normal speed is the floor: with a total of 150 the step is 15, so 110 would fall to 95
        // and is held at 100.
        if (G::fightSpeed <= 100) G::fightSpeed = 100;
        ShowFightSpeed(panel);
    });
    onClick("IncreaseButtonS", [this, panel] {
        const int total = G::P->mFightSpeedRate;
        G::fightSpeed += StepOf(total);
        if (G::fightSpeed > total) {
            G::fightSpeed = total;
            DisplayToast(L("chengzuozuoji") + Mark("！"));
        }
        ShowFightSpeed(panel);
    });

    eng::Node* content = panel->Find("AdventureScrollView/Viewport/Content");
    // The buttons above are already wired here, so without the list or its templates the count and
    // speed controls still work.
    if (!content || !enemyScrollViewP || !enemyButtonP) return;
    eng::Scene& scene = app.GetScene();
    for (const auto& [id, stage] : G::AdventureInfos) {
        eng::Node* row = scene.Instantiate(*enemyScrollViewP, content);
        // The stage number is the row's name; UpdateAdventurePanel and OnClickCoverButton both
        // find the row by it.
        row->SetName(IntToText(stage.id));
        row->localScale = {1, 1, 1};
        SetText(row, "NameText", stage.name);
        int placed = 0;
        for (int slot = 0; slot < 6; ++slot) {
            const std::string& key = stage.enemy[static_cast<size_t>(slot)];
            if (key == "n") continue;
            auto hero = G::HeroInfos.find(key);
            if (hero == G::HeroInfos.end()) {
                eng::Log("adventure stage " + IntToText(stage.id) + ": no hero " + key);
                continue;
            }
            const int level = stage.enemyLevel[static_cast<size_t>(slot)];
            eng::Node* button = scene.Instantiate(*enemyButtonP, row);
            // Named by slot and not by place in the row, because UpdateAdventurePanel compares
            // slot numbers with the player's progress.
            button->SetName(IntToText(slot));
            button->localScale = {1, 1, 1};
            ++placed;
            // Counting placed buttons closes the gaps left by skipped slots: the first sits at x =
            // 51 and the second at 147, whatever their slots.
            button->localPosition = {static_cast<float>(-45 + 96 * placed), -85, 0};
            if (auto* image = button->Get<eng::Image>()) image->SetSprite(loadHeroImage(hero->second.image));
            if (auto* frame = button->Get<eng::Image>("ColorImage"))
                frame->SetSprite(app.GetResources().LoadSprite("Sprites/Colors/" + hero->second.color));
            SetText(button, "LevelText", "Lv." + IntToText(level));
            SetText(button, "NameText", hero->second.name);
            if (auto* b = button->Get<eng::Button>())
                b->AddOnClick([this, level, key] { OnClickEnemyButton(level, key); });
        }
    }
    UpdateAdventurePanel();
}

void GameControllerCore::OnClickEnemyButton(int level, const std::string& enemy) {
    G::Enemys.clear();
    // The keys run from 0, so a count of 3 queues the same enemy under 0, 1 and 2. The queue must
    // be filled before StartFight runs, as it takes its length at the start.
    for (int i = 0; i < G::fightCount; ++i) G::Enemys.emplace(i, Enemy(level, enemy));
    app.GetRoutines().Start(StartFight(1));
}

void GameControllerCore::UpdateAdventurePanel() {
    const CharacterSave& s = G::P->S;
    eng::Node* content = adventurePanel->Find("AdventureScrollView/Viewport/Content");
    if (!content) return;
    for (const auto& [id, stage] : G::AdventureInfos) {
        eng::Node* row = content->Find(IntToText(stage.id));
        if (!row) continue;
        // With stage 3 passed, rows up to 4 are shown and 5 onwards are hidden.
        if (stage.id > s.mAdventurePassId + 1) {
            row->SetActive(false);
            continue;
        }
        row->SetActive(true);
        const bool current = stage.id == s.mAdventurePassId + 1;
        for (int slot = 0; slot < 6; ++slot) {
            if (stage.enemy[static_cast<size_t>(slot)] == "n") continue;
            eng::Node* button = row->TryFind(IntToText(slot));
            // A passed stage shows its whole line-up. The current one shows slots up to the
            // progress value: 2 shows slots 0, 1 and 2.
            if (button) button->SetActive(!current || slot <= s.mAdventurePassEnemyId);
        }
    }
}

// The name is that of a stage row and is also used to build the path to its cover. Stage 1 needs
// level 1 and stage 3 needs level 13.
void GameControllerCore::OnClickCoverButton(const std::string& name) {
    const std::optional<int32_t> a = ParseInt32(name);
    if (!a) {
        eng::Log("cover of an unnumbered stage row: " + name);
        return;
    }
    // Stage a opens at level 6a - 5 (64-bit: a row name may be any number).
    if (static_cast<int64_t>(G::P->S.mLevel) < 6 * static_cast<int64_t>(*a) - 5) {
        DisplayToast(L("guankaweikaiqi") + Mark("！"));
        return;
    }
    // A row without a cover has nothing to open.
    if (eng::Node* cover = adventurePanel->TryFind("AdventureScrollView/Viewport/Content/" + name + "/CoverButton"))
        cover->SetActive(false);
}
