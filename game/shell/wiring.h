#pragma once
// Wiring a panel's controls by path: the one helper every panel's OnStart uses.
#include <functional>

#include "engine/components.h"

// Adds a click listener to the button at path under parent; a missing button adds nothing.
inline void OnClick(eng::Node* parent, const char* path, std::function<void()> f) {
    if (auto* b = parent->Get<eng::Button>(path)) b->AddOnClick(std::move(f));
}
