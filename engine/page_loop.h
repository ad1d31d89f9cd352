#pragma once
// The game run in real time for the browser page: each frame's changes go to the pages as soon
// as the frame ends, a page that connects gets the whole scene, and an input the page posts
// wakes the loop, so the frame that applies it starts at once instead of after a frame's sleep.
// Leaves the end of the run (the final message, stopping the server) to the caller.
#include <functional>

#include "engine/app.h"
#include "engine/frontend_server.h"

namespace eng {

// Runs until the game's run ends or keepGoing (asked after each frame) returns false.
void RunForPage(App& app, FrontendServer& server, const std::function<bool()>& keepGoing);

// After a fatal stop the page keeps being served: every page that connects gets the scene and
// the stop, until keepGoing (asked a few times a second) returns false.
void ServeStoppedPage(App& app, FrontendServer& server, const std::function<bool()>& keepGoing);

}  // namespace eng
