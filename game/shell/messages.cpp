// The message panel, toasts and coloured text.
#include "engine/components.h"
#include "engine/log.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/shell/game_controller.h"

// Puts text in front of the player: a message panel with a backdrop, short toasts copied from a
// template, and coloured text made of rich-text tags. Messages and toasts requested before their
// panels are known go to the log instead. The nine colour helpers all go through GetStr, which
// needs no data table, while DisplayItemToast needs the item and colour tables to be loaded.
void GameControllerCore::ShowMessage(const std::string& message) {
    if (!messagePanel) {
        eng::Log("message before loading: " + message);
        return;
    }
    messagePanel->SetActive(true);
    // The backdrop comes up with the message because OnClickBgButton hides both together.
    if (bgButton) bgButton->SetActive(true);
    if (auto* t = messagePanel->Get<eng::Text>("ScrollView/Viewport/Text")) t->SetText(message);
}

void GameControllerCore::DisplayToast(const std::string& toast) {
    if (!toastPanel || !toastP) {
        eng::Log("toast before loading: " + toast);
        return;
    }
    toastPanel->SetActive(true);
    // The copy removes itself: the template carries its lifetime.
    eng::Node* copy = app.GetScene().Instantiate(*toastP, toastPanel);
    if (auto* t = copy->Get<eng::Text>("ToastText")) t->SetText(toast);
}

// Both rows are read with at(), so an unknown item or colour throws. The colour row supplies the
// opening tag, which is closed at the end here.
void GameControllerCore::DisplayItemToast(const Item& item) {
    const ItemInfo& info = G::ItemInfos.at(item.mItemId);
    DisplayToast(G::T->colorInfos.at(info.color).colorStr + WithCount(info.name, item.mCount) +
                 "</color>");
}

// "b" is blue and "g" is green, so black and gray are spelled out. An unknown code is logged and
// the text goes on with an empty tag.
std::string GameControllerCore::GetStr(const std::string& str, const std::string& color) {
    const char* tag = "";
    if (color == "y")
        tag = "<color=#ffff00ff>";
    else if (color == "w")
        tag = "<color=#ffffffff>";
    else if (color == "g")
        tag = "<color=#7FFF00ff>";
    else if (color == "b")
        tag = "<color=#00ffffff>";
    else if (color == "p")
        tag = "<color=#FF00FFff>";
    else if (color == "o")
        tag = "<color=#ffa500ff>";
    else if (color == "r")
        tag = "<color=#ff0000ff>";
    else if (color == "black")
        tag = "<color=#000000ff>";
    else if (color == "gray")
        tag = "<color=#C2C2C2ff>";
    else
        eng::Log("GetStr: unknown colour code '" + color + "'");
    return ColorText(tag, str);
}

std::string GameControllerCore::Green(const std::string& str) { return GetStr(str, "g"); }
std::string GameControllerCore::Red(const std::string& str) { return GetStr(str, "r"); }
std::string GameControllerCore::Purple(const std::string& str) { return GetStr(str, "p"); }
std::string GameControllerCore::Orange(const std::string& str) { return GetStr(str, "o"); }
std::string GameControllerCore::Blue(const std::string& str) { return GetStr(str, "b"); }
std::string GameControllerCore::White(const std::string& str) { return GetStr(str, "w"); }
std::string GameControllerCore::Yellow(const std::string& str) { return GetStr(str, "y"); }
std::string GameControllerCore::Black(const std::string& str) { return GetStr(str, "black"); }
std::string GameControllerCore::Gray(const std::string& str) { return GetStr(str, "gray"); }

void GameControllerCore::StartGame() {
    // Once loading has finished the pointer is null and this does nothing.
    if (loadingPanel) loadingPanel->SetActive(false);
}
