#pragma once
// Scene helpers the progression panels (achievements, missions, heroes) share: a text or a
// shown flag by path under a row or panel; a null parent or a missing object changes nothing.
#include <string>
#include <string_view>

#include "engine/components.h"
#include "engine/scene.h"
#include "game/data/g.h"
#include "game/data/numbers.h"

namespace rows {

// What a VIP level or a gift asks for: "Recharge+Exchange+Video>100 Diamonds" in Chinese, the
// sum spaced as words in English; only recharged diamonds count when `onlyPay`.
inline std::string PaidAtLeast(bool onlyPay, int gold) {
    const std::string plus = WordGap() + "+" + WordGap();
    std::string pay = L("ChongZhi");
    if (!onlyPay) pay += plus + L("DuiHuan") + plus + L("shipin");
    return pay + WordGap() + ">" + WordGap() + IntToText(gold) + WordGap() + L("zhuanshi");
}

inline void SetText(eng::Node* parent, std::string_view path, const std::string& text) {
    if (!parent) return;
    if (auto* t = parent->Get<eng::Text>(path)) t->SetText(text);
}

inline void SetShown(eng::Node* parent, std::string_view path, bool on) {
    if (!parent) return;
    if (eng::Node* n = parent->TryFind(path)) n->SetActive(on);
}

}  // namespace rows
