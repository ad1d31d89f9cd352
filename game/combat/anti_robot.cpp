// The unattended-play question: a sum of two random numbers that only the right answer closes.
// The fight panel's exit button decides when it is asked.
#include <optional>
#include <string>

#include "engine/components.h"
#include "engine/random.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/combat/stage_panels.h"
#include "game/shell/game_controller.h"

void GameControllerCore::OnStartAntiRobotPanel() {
    if (auto* input = antiRobotPanel->Get<eng::InputField>("InputField")) input->SetText("");
    stages::OnClick(antiRobotPanel, "Button", [this] { OnClickAntiRobotButton(); });
}

void GameControllerCore::ShowAntiRobotPanel() {
    auto& random = eng::Random::Instance();
    const int a = random.Range(1, 100);
    const int b = random.Range(1, 100);
    stages::SetText(antiRobotPanel, "MathText", IntToText(a) + " + " + IntToText(b) + " = ?");
    G::mathResult = a + b;
    antiRobotPanel->SetActive(true);
}

void GameControllerCore::OnClickAntiRobotButton() {
    auto* input = antiRobotPanel->Get<eng::InputField>("InputField");
    if (!input) return;
    const std::optional<int32_t> answer = ParseInt32(input->GetText());
    if (answer && *answer == G::mathResult)
        antiRobotPanel->SetActive(false);
    else
        DisplayToast(L("qingzhengqueshuru"));
    input->SetText("");
}
