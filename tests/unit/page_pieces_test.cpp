// A big page message in pieces: applied one after the other as the page applies them, they
// leave the same scene as the whole message.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/page_loop.h"

namespace {

using nlohmann::json;

json Tree(int& next, int depth) {
    json n{{"id", next++}, {"name", "n" + std::to_string(next)}, {"active", next % 3 != 0},
           {"c", {{"text", {{"text", std::string(40, 'x')}}}}}, {"children", json::array()}};
    if (depth > 0)
        for (int i = 0; i < 4; ++i) n["children"].push_back(Tree(next, depth - 1));
    return n;
}

// What a page holds: a scene replaces everything, an addition appends to its parent's children.
struct Page {
    std::map<int64_t, json> objects;  // each without its children
    std::map<int64_t, std::vector<int64_t>> kids;
    int64_t root = -1;
    std::vector<std::string> others;  // the other operations, in order

    void Add(json node, int64_t parent) {
        json children = node.contains("children") ? node["children"] : json::array();
        node.erase("children");
        const int64_t id = node["id"];
        objects[id] = node;
        kids[id];
        if (parent >= 0) kids[parent].push_back(id);
        for (auto& c : children) Add(c, id);
    }
    void Apply(const std::string& text) {
        json m = json::parse(text);
        if (m["type"] == "scene") {
            objects.clear();
            kids.clear();
            root = m["root"]["id"];
            Add(m["root"], -1);
            return;
        }
        for (auto& op : m["ops"]) {
            if (op["op"] == "add") Add(op["node"], op["parent"]);
            else others.push_back(op["op"]);
        }
    }
    json Built(int64_t id) const {
        json n = objects.at(id);
        n["children"] = json::array();
        for (auto k : kids.at(id)) n["children"].push_back(Built(k));
        return n;
    }
};

TEST(PageMessagePieces, BuildTheSameSceneInPiecesOfTheLimit) {
    int next = 1;
    const json scene{{"type", "scene"}, {"seq", 7}, {"root", Tree(next, 4)}};
    int more = next;
    const json changes{{"type", "changes"}, {"seq", 8}, {"ops", {
        {{"op", "set"}, {"id", 2}, {"active", true}},
        {{"op", "add"}, {"parent", 2}, {"node", Tree(more, 3)}},
        {{"op", "remove"}, {"id", 3}},
    }}};
    constexpr std::size_t limit = 2000;
    Page whole, cut;
    whole.Apply(scene.dump());
    whole.Apply(changes.dump());
    std::size_t count = 0;
    for (const auto& msg : {scene.dump(), changes.dump()}) {
        auto pieces = eng::PageMessagePieces(msg, limit);
        count += pieces.size();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const json piece = json::parse(pieces[i]);
            EXPECT_LE(pieces[i].size(), limit + 64);
            EXPECT_EQ(piece["seq"], json::parse(msg)["seq"]);
            // All but the last say that more of the message follows.
            EXPECT_EQ(piece.value("more", false), i + 1 < pieces.size());
            cut.Apply(pieces[i]);
        }
    }
    EXPECT_GT(count, 10u);
    EXPECT_EQ(cut.root, whole.root);
    EXPECT_EQ(cut.Built(cut.root), whole.Built(whole.root));
    EXPECT_EQ(cut.others, (std::vector<std::string>{"set", "remove"}));
    // The set comes before the addition's pieces and the removal after them.
    auto pieces = eng::PageMessagePieces(changes.dump(), limit);
    EXPECT_EQ(json::parse(pieces.front())["ops"][0]["op"], "set");
    EXPECT_EQ(json::parse(pieces.back())["ops"].back()["op"], "remove");
}

TEST(PageMessagePieces, LeaveWholeWhatFitsOrIsNoSceneNorChanges) {
    for (const std::string& text : {std::string(R"({"type":"changes","seq":1,"ops":[]})"),
                                   std::string(5000, '['),
                                   R"({"type":"other","pad":")" + std::string(5000, 'x') + "\"}"}) {
        EXPECT_EQ(eng::PageMessagePieces(text, 2000), std::vector<std::string>{text});
    }
}

}  // namespace
