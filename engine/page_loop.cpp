#include "engine/page_loop.h"

#include <chrono>
#include <thread>
#include <utility>

namespace eng {

namespace {

using nlohmann::json;

// A page message of about this size takes a slow phone's page some 10 ms to decode and parse.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Appends the additions that build `node` under `parent`: the whole subtree when it fits in
// `limit`, else the object alone and then each of its children the same way.
void AddInPieces(json node, const json& parent, std::size_t limit, std::vector<json>& ops) {
    if (node.dump().size() > limit && node.contains("children") && node["children"].is_array() && node.contains("id")) {
        json children = std::move(node["children"]);
        node.erase("children");
        const json id = node["id"];
        ops.push_back(json{{"op", "add"}, {"parent", parent}, {"node", std::move(node)}});
        for (auto& child : children) AddInPieces(std::move(child), id, limit, ops);
        return;
    }
    ops.push_back(json{{"op", "add"}, {"parent", parent}, {"node", std::move(node)}});
}

// Sends `pieces` as a snapshot: the first as the scene, the others behind it to the same pages.
void SendSnapshotPieces(FrontendServer& server, std::vector<std::string> pieces, bool toEveryPage) {
    std::string scene = std::move(pieces.front());
    pieces.erase(pieces.begin());
    server.SendSnapshot(scene, toEveryPage, pieces);
}

// Hands the page what changed in the last frame, and the whole scene to pages that just came.
void Publish(App& app, FrontendServer& server, AudioMemory& audio) {
    if (auto msg = app.TakeMessage()) {
        if (msg->scene) {
            SendSnapshotPieces(server, PageMessagePieces(msg->text, kPieceBytes), /*toEveryPage=*/true);
        } else {
            if (!msg->ops.empty()) audio.Observe(json{{"ops", std::move(msg->ops)}});
            for (const auto& piece : PageMessagePieces(msg->text, kPieceBytes)) server.SendChanges(piece);
        }
    }
    if (server.WantsSnapshot()) {
        PageMessage snapshot = app.SnapshotMessage();
        std::vector<std::string> pieces = PageMessagePieces(snapshot.text, kPieceBytes);
        json ops = audio.Ops();
        if (!ops.empty()) pieces.push_back(json{{"type", "changes"}, {"seq", snapshot.seq}, {"ops", ops}}.dump());
        SendSnapshotPieces(server, std::move(pieces), /*toEveryPage=*/false);
    }
}

}  // namespace

std::vector<std::string> PageMessagePieces(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return {text};
    json msg = json::parse(text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) return {text};
    const std::string type = msg.value("type", "");
    std::vector<json> pieces;
    std::vector<json> ops;
    if (type == "scene" && msg.contains("root") && msg["root"].is_object() && msg["root"].contains("id")) {
        json& root = msg["root"];
        json children = root.contains("children") ? std::move(root["children"]) : json::array();
        root.erase("children");
        const json id = root["id"];
        pieces.push_back(msg);
        if (children.is_array())
            for (auto& child : children) AddInPieces(std::move(child), id, limit, ops);
    } else if (type == "changes" && msg.contains("ops") && msg["ops"].is_array()) {
        for (auto& op : msg["ops"]) {
            if (op.value("op", "") == "add" && op.contains("node") && op["node"].is_object() && op.contains("parent"))
                AddInPieces(std::move(op["node"]), op["parent"], limit, ops);
            else
                ops.push_back(std::move(op));
        }
    } else {
        return {text};
    }
    // The additions and the other changes, in their order, a piece at a time.
    json group = json::array();
    std::size_t size = 0;
    auto flush = [&] {
        if (group.empty()) return;
        pieces.push_back(json{{"type", "changes"}, {"seq", msg["seq"]}, {"ops", std::move(group)}});
        group = json::array();
        size = 0;
    };
    for (auto& op : ops) {
        const std::size_t bytes = op.dump().size() + 1;
        if (size + bytes > limit) flush();
        size += bytes;
        group.push_back(std::move(op));
    }
    flush();
    if (pieces.empty()) return {text};
    // Every piece but the last says that more of its message follows: the page shows none of
    // them before the whole message has come.
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size()) pieces[i]["more"] = true;
        texts.push_back(pieces[i].dump());
    }
    return texts;
}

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
            std::vector<std::string> pieces = PageMessagePieces(snapshot.text, kPieceBytes);
            pieces.push_back(
                json{{"type", "changes"}, {"seq", snapshot.seq}, {"ops", {{{"op", "stopped"}, {"message", app.StopMessage()}}}}}
                    .dump());
            SendSnapshotPieces(server, std::move(pieces), /*toEveryPage=*/false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace eng
