#include "engine/page_loop.h"

namespace eng {

namespace {

// Hands the page what changed in the last frame, and the whole scene to pages that just came.
void Publish(App& app, FrontendServer& server, AudioMemory& audio) {
    if (auto msg = app.TakeChanges()) {
        if ((*msg)["type"] == "scene") {
            server.SendSnapshot(msg->dump(), /*toEveryPage=*/true);
        } else {
            audio.Observe(*msg);
            server.SendChanges(msg->dump());
        }
    }
    if (server.WantsSnapshot()) {
        nlohmann::json snapshot = app.Snapshot();
        nlohmann::json ops = audio.Ops();
        std::string follow;
        if (!ops.empty()) follow = nlohmann::json{{"type", "changes"}, {"seq", snapshot["seq"]}, {"ops", ops}}.dump();
        server.SendSnapshot(snapshot.dump(), /*toEveryPage=*/false, follow);
    }
}

}  // namespace

void RunForPage(App& app, FrontendServer& server, const std::function<bool()>& keepGoing) {
    AudioMemory audio;
    server.SetInputListener([&app] { app.WakeUp(); });
    app.RunRealTime(
        [&] {
            Publish(app, server, audio);
            return !keepGoing || keepGoing();
        },
        [&] {
            for (auto& input : server.TakeInputs()) app.QueueInput(std::move(input));
        });
    server.SetInputListener({});
}

}  // namespace eng
