#pragma once
// The game's one controller. Its routines are split into one source file per section, in the
// subsystem folders (combat/fight_routine.cpp, inventory/bag.cpp, ...); this header declares
// them all, section by section. Each section's block below is edited only with its section.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "game/data/g.h"

class GameControllerCore : public eng::Controller {
public:
    explicit GameControllerCore(eng::App& app);

    eng::App& app;

    // ---- start-up fields and scene references (shell) ----

    // ---- property computation and formulas (model) ----

    // ---- messages, toasts, coloured text, audio glue (shell) ----

    // ---- panel switcher, markers, unlock levels (shell) ----

    // ---- main panel and menu (shell) ----

    // ---- fight routine, attacks, enemy set-up, fight panel and log (combat) ----

    // ---- kill rewards, series end, fight panel buttons (combat) ----

    // ---- adventure (combat) ----

    // ---- item creation and bag (inventory) ----

    // ---- currencies, VIP, experience (progression) ----
};

class GameController : public GameControllerCore {
public:
    explicit GameController(eng::App& app);

    // ---- start-up, loading, frame timers, pause, back key, quit (shell) ----
};
