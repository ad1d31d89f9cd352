#pragma once
// A small demo controller on the "Demo" scene, run by the executables until the game's own
// start-up is wired in; it exercises every input kind and a fatal stop.
#include "engine/app.h"

namespace demo {

struct Setup {
    std::string sceneName;
    eng::ControllerFactory factory;
    std::function<void(eng::App&)> prepare;  // registers components and readers before Start
};

Setup DemoSetup();

}  // namespace demo
