#pragma once
// Small scene helpers that the stage panels (dungeons, tower, expeditions, chests, mounts) share:
// texts and clicks by path, ticket counts and the placing of an item widget.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/components.h"
#include "engine/scene.h"
#include "game/data/numbers.h"
#include "game/data/records.h"
#include "game/shell/wiring.h"

namespace stages {

using ::OnClick;
using ::SetText;

inline bool ToggleOn(eng::Node* parent, std::string_view path) {
    auto* t = parent ? parent->Get<eng::Toggle>(path) : nullptr;
    return t && t->IsOn();
}

// "x" + the size of a stack; "x0" when there is none.
inline std::string CountText(const std::shared_ptr<Item>& stack) {
    return "x" + IntToText(stack ? stack->mCount : 0);
}

// A widget's name, scale and place; both anchors at `anchor` when asked.
struct Placement {
    eng::Vec3 scale{1, 1, 1};
    eng::Vec3 position{};
    bool anchored = false;
    eng::Vec2 anchor{};
};

// An empty name keeps the copy's own.
inline void Place(eng::Node* widget, const std::string& name, const Placement& p) {
    if (!widget) return;
    if (!name.empty()) widget->SetName(name);
    widget->localScale = p.scale;
    widget->localPosition = p.position;
    if (p.anchored) widget->anchorMin = widget->anchorMax = p.anchor;
}

// An item widget's "CountText" shown (panel kind 0 hides it), with a text when one is given.
inline void ShowCount(eng::Node* widget, const std::string* text = nullptr) {
    if (!widget) return;
    if (eng::Node* count = widget->Find("CountText")) {
        count->SetActive(true);
        if (auto* t = count->Get<eng::Text>(); t && text) t->SetText(*text);
    }
}

}  // namespace stages
