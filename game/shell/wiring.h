#pragma once
// Wiring and filling a panel's controls by path under a parent: the helpers every panel uses. A
// missing control changes nothing.
#include <functional>
#include <string>
#include <string_view>

#include "engine/components.h"

// Adds a click listener to the button at path under parent.
inline void OnClick(eng::Node* parent, std::string_view path, std::function<void()> f) {
    if (auto* b = parent->Get<eng::Button>(path)) b->AddOnClick(std::move(f));
}

inline void SetText(eng::Node* parent, std::string_view path, std::string text) {
    if (auto* t = parent->Get<eng::Text>(path)) t->SetText(std::move(text));
}

inline void SetSprite(eng::Node* parent, std::string_view path, const eng::Sprite& sprite) {
    if (auto* img = parent->Get<eng::Image>(path)) img->SetSprite(sprite);
}

// Shows or hides the object at path under parent.
inline void Show(eng::Node* parent, std::string_view path, bool on) {
    if (eng::Node* n = parent->Find(path)) n->SetActive(on);
}
