#pragma once
// The game run in real time for the browser page: each frame's changes go to the pages as soon
// as the frame ends, a page that connects gets the whole scene, and an input the page posts
// wakes the loop, so the frame that applies it starts at once instead of after a frame's sleep.
// Leaves the end of the run (the final message, stopping the server) to the caller.
#include <functional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/frontend_server.h"

namespace eng {

// The page message `text` as pieces of at most about `limit` bytes that a page applies one after
// the other to the same effect: a big message costs a slow phone's page one long task to decode,
// however the page applies it. A scene keeps its root, and its objects follow as additions, whole
// subtrees where they fit; big changes are cut between operations, a big addition into subtrees.
// Every piece but the last carries "more": true. A message that fits, or that is neither, stays
// whole.
std::vector<std::string> PageMessagePieces(const std::string& text, std::size_t limit);

// Runs until the game's run ends or keepGoing (asked after each frame) returns false.
void RunForPage(App& app, FrontendServer& server, const std::function<bool()>& keepGoing);

// After a fatal stop the page keeps being served: every page that connects gets the scene and
// the stop, until keepGoing (asked a few times a second) returns false.
void ServeStoppedPage(App& app, FrontendServer& server, const std::function<bool()>& keepGoing);

}  // namespace eng
