// Red-dot markers and unlock levels.
#include "engine/components.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/model/character.h"
#include "game/shell/game_controller.h"

namespace {

// The red dot of the object at path (under the canvas); "n" is no object.
void SetMarker(eng::Node* canvas, const std::string& path, bool on) {
    if (path == "n") return;
    if (eng::Node* mark = canvas->Find(path + "/MarkRed")) mark->SetActive(on);
}

}  // namespace

void GameControllerCore::ShowNew(int type, bool isShow) {
    const NewTypeInfo& r = G::T->newTypeInfos.at(type);
    SetMarker(mainCanvas, r.path1, isShow);
    SetMarker(mainCanvas, r.path2, isShow);
}

void GameControllerCore::CheckNew(int type) {
    const NewTypeInfo& r = G::T->newTypeInfos.at(type);
    if (r.content == "n") return;
    bool on = false;
    if (eng::Node* content = mainCanvas->Find(r.content + "/Viewport/Content")) {
        // Rows destroyed this frame are still children and still count; the row's own flag
        // decides, whatever its parents show.
        for (const eng::NodeRef& row : content->Children()) {
            eng::Node* button = row->TryFind("Button");
            if (button && button->ActiveSelf()) {
                on = true;
                break;
            }
        }
    }
    ShowNew(type, on);
}

void GameControllerCore::CheckLimit() {
    const int level = G::P->S.mLevel;
    for (const auto& [key, r] : G::T->limitInfos) {
        auto* image = mainCanvas->Get<eng::Image>(r.path);
        if (!image) continue;
        image->SetColor(level < r.level ? eng::Rgba{0.5f, 0.5f, 0.5f, 1} : eng::Rgba{1, 1, 1, 1});
    }
}

bool GameControllerCore::CheckLimitOpen(int limitKey) {
    const LimitInfo& r = G::T->limitInfos.at(limitKey);
    if (G::P->S.mLevel < r.level) {
        DisplayToast(r.toast);
        return false;
    }
    return true;
}
