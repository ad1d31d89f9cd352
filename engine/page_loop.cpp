#include "engine/page_loop.h"

#include <chrono>
#include <thread>

namespace eng {

namespace {

// Hands the page what changed in the last frame, and the whole scene to pages that just came.
void Publish(App& app, FrontendServer& server, AudioMemory& audio) {
    if (auto msg = app.TakeMessage()) {
        if (msg->scene) {
            server.SendSnapshot(msg->text, /*toEveryPage=*/true);
        } else {
            if (!msg->ops.empty()) audio.Observe(nlohmann::json{{"ops", std::move(msg->ops)}});
            server.SendChanges(msg->text);
        }
    }
    if (server.WantsSnapshot()) {
        PageMessage snapshot = app.SnapshotMessage();
        nlohmann::json ops = audio.Ops();
        std::string follow;
        if (!ops.empty()) follow = nlohmann::json{{"type", "changes"}, {"seq", snapshot.seq}, {"ops", ops}}.dump();
        server.SendSnapshot(snapshot.text, /*toEveryPage=*/false, follow);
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

void ServeStoppedPage(App& app, FrontendServer& server, const std::function<bool()>& keepGoing) {
    while (keepGoing()) {
        if (server.WantsSnapshot()) {
            PageMessage snapshot = app.SnapshotMessage();
            const nlohmann::json stop{{"type", "changes"},
                                      {"seq", snapshot.seq},
                                      {"ops", {{{"op", "stopped"}, {"message", app.StopMessage()}}}}};
            server.SendSnapshot(snapshot.text, /*toEveryPage=*/false, stop.dump());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace eng
