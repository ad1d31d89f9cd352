// The scene tree: lookups, deferred destruction, template copies, component starts.
#include <fstream>
#include <functional>

#include "engine_fixture.h"

using namespace enginetest;

TEST_F(EngineApp, LookupByPathFindsInactiveObjectsAndFindAnywhereOnlyActive) {
    Make();
    N("Panel")->SetActive(false);
    EXPECT_NE(N("Panel/Tabs/B"), nullptr);                   // hidden objects are found by path
    EXPECT_EQ(N("Panel/List/Viewport/Content")->Parent()->Name(), "Viewport");
    eng::Node* music = app->GetScene().FindAnywhere("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->Path(), "mainCanvas/Music");            // not the one under the hidden object
    EXPECT_EQ(app->GetScene().FindAnywhere("Title"), nullptr);  // its panel is hidden
}

TEST_F(EngineApp, MissedLookupFailsUnderStrictModeWithTheFullPath) {
    Make();
    try {
        // The path given is relative to Panel, while the message has to spell it out from the
        // root.
        N("Panel")->Find("Tabs/Nope");
        FAIL() << "no exception";
    } catch (const eng::LookupError& e) {
        EXPECT_NE(std::string(e.what()).find("mainCanvas/Panel/Tabs/Nope"), std::string::npos) << e.what();
    }
    EXPECT_EQ(N("Panel")->TryFind("Tabs/Nope"), nullptr);  // a lookup that may miss stays quiet
    // The same kind of miss now gives null and a log line instead of an exception. The capture
    // must exist before the lookup to catch that line.
    app->GetScene().SetStrict(false);
    eng::LogCapture log;
    EXPECT_EQ(N("Panel/Nope"), nullptr);
    EXPECT_TRUE(log.Contains("mainCanvas/Panel/Nope"));
}

TEST_F(EngineApp, DestroyedObjectsCountUntilTheFrameEnds) {
    Make();
    eng::Node* content = N("Panel/List/Viewport/Content");
    const eng::Node* row = app->GetScene().Template("rowP");
    for (int i = 0; i < 3; ++i) app->GetScene().Instantiate(*row, content)->SetName(std::to_string(i));
    // A reference is kept rather than a bare pointer, since the test goes on asking about the
    // object after the frame has removed it.
    eng::NodeRef first = content->Child(0)->Ref();
    first->Destroy();
    first->Destroy();  // twice is a no-op
    EXPECT_EQ(content->ChildCount(), 3);
    EXPECT_EQ(content->Child(0), first.get());
    EXPECT_TRUE(first->MarkedForDestroy());
    // The mark reaches the children at once, not only the object Destroy was called on.
    EXPECT_TRUE(first->Find("NameText")->MarkedForDestroy());
    // A new row under the dying row's name: lookups prefer the live one.
    eng::Node* again = app->GetScene().Instantiate(*row, content);
    again->SetName("0");
    EXPECT_EQ(content->Find("0"), again);
    app->Frame();
    // Three rows plus the new one made four while the dying row still counted; the end of the
    // frame takes that one away.
    EXPECT_EQ(content->ChildCount(), 3);
    EXPECT_TRUE(first->Gone());
    eng::LogCapture log;
    first->SetActive(false);  // using a gone object: logged, no crash
    // Strict mode is on, yet this gives null instead of throwing: a gone object is handled before
    // the question of a missed lookup arises.
    EXPECT_EQ(first->Find("NameText"), nullptr);
    EXPECT_TRUE(log.Contains("destroyed object"));
}

TEST_F(EngineApp, ObjectsAreFoundByIdUntilGoneAndIdsAreNeverReused) {
    Make();
    eng::Scene& scene = app->GetScene();
    const int before = scene.NodeCount();
    eng::Node* content = N("Panel/List/Viewport/Content");
    std::vector<int> ids;
    for (int i = 0; i < 2500; ++i) ids.push_back(content->CreateChild("row" + std::to_string(i))->Id());
    EXPECT_EQ(scene.NodeCount(), before + 2500);
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(scene.ById(ids[i])->Name(), "row" + std::to_string(i));
    // Destroyed children keep their places until the frame ends, so index i still means row i
    // throughout the loop. If they left at once, the indexes would shift and the wrong rows would
    // go.
    for (int i = 0; i < 2500; i += 2) content->Child(i)->Destroy();
    app->Frame();
    EXPECT_EQ(scene.NodeCount(), before + 1250);
    // Rows with an even index were destroyed, so 1250 odd ones remain, each still found under the
    // id it was given at creation.
    for (int i = 0; i < 2500; ++i) EXPECT_EQ(scene.ById(ids[i]) != nullptr, i % 2 == 1) << i;
    // The children leave only in Frame, so the inner loop can run over a fixed count. Without the
    // Frame call the outer loop would never end.
    while (content->ChildCount() > 0) {
        for (int i = 0; i < content->ChildCount(); ++i) content->Child(i)->Destroy();
        app->Frame();
    }
    EXPECT_EQ(scene.NodeCount(), before);
    for (int id : ids) EXPECT_EQ(scene.ById(id), nullptr);
    eng::Node* next = content->CreateChild("next");
    // All 2500 rows are gone by now, and still the new id lies above the last one given out. An
    // old id therefore cannot come to mean a new object.
    EXPECT_GT(next->Id(), ids.back());
    EXPECT_EQ(scene.ById(next->Id()), next);
    // Zero, negative numbers and numbers not yet given out are plain misses, with no exception
    // even under strict mode.
    EXPECT_EQ(scene.ById(0), nullptr);
    EXPECT_EQ(scene.ById(-3), nullptr);
    EXPECT_EQ(scene.ById(1 << 30), nullptr);
}

TEST_F(EngineApp, ChildrenVersionChangesWithWhatALookupByNameCanSee) {
    Make();
    eng::Scene& s = app->GetScene();
    eng::Node* content = N("Panel/List/Viewport/Content");
    uint64_t v = content->ChildrenVersion();
    // Compares with the version seen last and then moves on to the present one, so each check
    // covers just the steps since the check before it.
    auto changed = [&] {
        const bool c = content->ChildrenVersion() != v;
        v = content->ChildrenVersion();
        return c;
    };
    eng::Node* row = s.Instantiate(*s.Template("rowP"), content);
    eng::Node* other = s.Instantiate(*s.Template("rowP"), content);
    EXPECT_TRUE(changed());
    // None of these three steps touches the names or the set of content's own children: two act on
    // a grandchild, and hiding a row leaves it findable by name.
    row->Get<eng::Text>("NameText")->SetText("y");
    row->Find("NameText")->SetName("x");  // not a child of content
    row->SetActive(false);
    EXPECT_FALSE(changed());
    row->SetName("7");
    EXPECT_TRUE(changed());
    row->Destroy();
    EXPECT_FALSE(changed());  // still there until the frame ends
    app->Frame();
    EXPECT_TRUE(changed());
    // Moving a child away counts for the parent it leaves, just as a removal does.
    other->SetParent(N("Panel"));
    EXPECT_TRUE(changed());
}

TEST_F(EngineApp, DestroyAfterCountsGameTimeEvenWhileHidden) {
    Make();
    eng::Node* n = N("Panel")->CreateChild("Toast");
    app->GetScene().DestroyAfter(n, 0.5f);
    // Hidden after the timer was set, so the countdown has to go on for an object that is not
    // active.
    N("Panel")->SetActive(false);
    eng::NodeRef ref = n->Ref();
    app->Advance(0.4f);
    EXPECT_FALSE(ref->Gone());
    // 0.4 + 0.1 reaches the 0.5 asked for, and reaching it is enough: the object is gone by the
    // end of this call.
    app->Advance(0.1f);
    EXPECT_TRUE(ref->Gone());
}

TEST_F(EngineApp, CopyKeepsValuesAndSceneBindingsButNotCodeListeners) {
    int rowClicks = 0;
    Make([&](eng::App& a) { a.GetScene().RegisterMethod("OnClickRow", [&](const std::string&) { ++rowClicks; }); });
    eng::Scene& s = app->GetScene();
    eng::Node* content = N("Panel/List/Viewport/Content");
    eng::Node* first = s.Instantiate(*s.Template("rowP"), content);
    first->Get<eng::Text>("NameText")->SetText("changed");
    first->Get<eng::Button>()->AddOnClick([] {});
    first->Get<eng::Toggle>("Sel")->AddOnValueChanged([](bool) {});
    // The source is a live row, not the template, so changes made since its creation have to come
    // along. Its name gets a further suffix: rowP(Clone) becomes rowP(Clone)(Clone).
    eng::Node* second = s.Instantiate(*first, content);
    EXPECT_EQ(content->Child(content->ChildCount() - 1), second);  // appended last
    EXPECT_EQ(second->Name(), first->Name() + "(Clone)");
    EXPECT_EQ(second->Get<eng::Text>("NameText")->GetText(), "changed");
    EXPECT_EQ(second->Get<eng::Text>("NameText")->Color(), (eng::Rgba{1, 0, 0, 1}));
    EXPECT_FALSE(second->Find("Mark")->ActiveSelf());
    EXPECT_TRUE(second->Get<eng::Toggle>("Sel")->IsOn());
    EXPECT_EQ(second->Get<eng::Button>()->ListenerCount(), 0);
    EXPECT_EQ(second->Get<eng::Toggle>("Sel")->ListenerCount(), 0);
    EXPECT_EQ(second->Get<Counter>()->step, 2);
    // One click counted means that the copy kept the binding from the scene data and ran it once.
    // The listener added to the first row is not part of the copy.
    second->Get<eng::Button>()->Invoke();
    EXPECT_EQ(rowClicks, 1);

    // Layout hints are copied too; new hints for one copy leave the other's as they were, on
    // the page as well.
    const nlohmann::json hints = {{"cls", "item"}, {"size", {64, 64}}};
    first->Add<eng::Layout>()->SetHints(hints);
    eng::Node* third = s.Instantiate(*first, content);
    EXPECT_EQ(third->Get<eng::Layout>()->Hints(), hints);
    // Takes away the changes gathered so far, so that the next batch holds only what the new hints
    // cause.
    app->TakeMessage();
    third->Get<eng::Layout>()->SetHints({{"cls", "wide"}});
    EXPECT_EQ(first->Get<eng::Layout>()->Hints(), hints);
    // Compared as text, so exactly one operation is allowed, for the third row's id. A second one
    // would mean that the first row's hints had been touched too. The library sorts object keys,
    // which makes the text predictable.
    EXPECT_EQ(app->TakeChanges()->at("ops").dump(),
              nlohmann::json::array({{{"c", {{"layout", {{"cls", "wide"}}}}}, {"id", third->Id()}, {"op", "set"}}}).dump());
    const nlohmann::json page = app->Snapshot();
    EXPECT_NE(page.dump().find("\"layout\":" + hints.dump()), std::string::npos);
}

TEST_F(EngineApp, CopyStartsRunAfterTheCreatorReturnsAndOnlyWhenActive) {
    Make();
    eng::Scene& s = app->GetScene();
    eng::Node* content = N("Panel/List/Viewport/Content");
    eng::Node* shown = s.Instantiate(*s.Template("rowP"), content);
    // The template's step is 2. The start logs 0, which shows that it had not yet run when
    // Instantiate returned.
    shown->Get<Counter>()->step = 0;  // the creator may still change the copy
    eng::Node* hidden = s.Instantiate(*s.Template("rowP"), N("Hidden"));
    hidden->SetName("hidden");
    EXPECT_TRUE(Counter::starts.empty());
    app->Frame();
    EXPECT_EQ(Counter::starts, std::vector<std::string>{"rowP(Clone):0"});
    app->Frame();
    // A frame has already passed without this copy starting. Its start was put off, not lost, and
    // runs in the first frame after the parent is shown.
    N("Hidden")->SetActive(true);
    app->Frame();
    EXPECT_EQ(Counter::starts, (std::vector<std::string>{"rowP(Clone):0", "hidden:2"}));
    app->Frame();
    EXPECT_EQ(Counter::starts.size(), 2u);  // once only
}

TEST_F(EngineApp, AComponentCanRemoveItselfInItsStart) {
    Make();
    eng::Node* n = N("Panel")->CreateChild("Once");
    // The flag is set after Add and still counts, because Start waits for the frame. The single
    // recorded start shows that the component went away by its own doing.
    n->Add<Counter>()->removeOnStart = true;
    app->Frame();
    EXPECT_EQ(n->Get<Counter>(), nullptr);
    EXPECT_EQ(Counter::starts.size(), 1u);
}

namespace {
// Records its start like Counter, then runs what the test asks of it.
struct OnStart : eng::ComponentOf<OnStart> {
    std::function<void()> then;
    std::string_view Kind() const override { return "OnStart"; }
    void Start() override {
        Counter::starts.push_back(GetNode()->Name());
        if (then) then();
    }
};
}  // namespace

TEST_F(EngineApp, WaitingStartsRunOnceTheirObjectIsActiveInTheOrderTheyWereQueued) {
    Make();
    eng::Node* root = app->GetScene().Root();
    auto hidden = [&](const std::string& name) {
        eng::Node* n = root->CreateChild(name);
        n->SetActive(false);
        return n;
    };
    // The component is added after the object has its parent, and adding it is what queues the
    // start. The order of these calls is therefore the order the test expects.
    auto add = [&](eng::Node* parent, const std::string& name, std::function<void()> then = {}) {
        eng::Node* n = parent->CreateChild(name);
        n->Add<OnStart>()->then = std::move(then);
        return n;
    };
    using Starts = std::vector<std::string>;

    // Activation order does not matter: queue order does.
    eng::Node* h1 = hidden("H1");
    eng::Node* h2 = hidden("H2");
    add(h1, "a");
    add(h2, "b");
    add(h1, "c");
    add(root, "d");
    app->Frame();
    EXPECT_EQ(Counter::starts, Starts{"d"});
    // H2 is shown before H1, yet a comes first: the queue holds a, b, c whichever parent became
    // active first.
    h2->SetActive(true);
    h1->SetActive(true);
    app->Frame();
    EXPECT_EQ(Counter::starts, (Starts{"d", "a", "b", "c"}));

    // A start that shows other objects: what was queued after it starts in the same frame,
    // what was queued before it in the next one.
    Counter::starts.clear();
    eng::Node* h3 = hidden("H3");
    eng::Node* h4 = hidden("H4");
    eng::Node* h5 = hidden("H5");
    add(h4, "early");
    // The queue reads early, opener, late. When opener shows the other two, the pass is already
    // beyond early but has yet to come to late.
    add(h3, "opener", [&] {
        h4->SetActive(true);
        h5->SetActive(true);
    });
    add(h5, "late");
    app->Frame();
    EXPECT_TRUE(Counter::starts.empty());
    h3->SetActive(true);
    app->Frame();
    EXPECT_EQ(Counter::starts, (Starts{"opener", "late"}));
    app->Frame();
    EXPECT_EQ(Counter::starts, (Starts{"opener", "late", "early"}));

    // Moved under a shown parent, destroyed, removed, shown and hidden again before a frame.
    Counter::starts.clear();
    eng::Node* g = hidden("G");
    eng::Node* moved = add(g, "moved");
    eng::Node* dropped = add(g, "dropped");
    eng::Node* removed = add(g, "removed");
    eng::Node* blink = add(g, "blink");
    // Hidden in its own right as well as through G, so showing G alone would not start it.
    blink->SetActive(false);
    app->Frame();
    dropped->Destroy();
    app->Frame();  // gone at the end of this frame
    moved->SetParent(root);
    // The object stays and only its component goes, so there is nothing left to start once G is
    // shown.
    removed->Get<OnStart>()->RemoveSelf();
    g->SetActive(true);
    // What counts is the state when the frame runs. Shown and hidden again in between, blink
    // neither starts nor loses its place, and it starts once it is shown for good.
    blink->SetActive(true);
    blink->SetActive(false);
    app->Frame();
    EXPECT_EQ(Counter::starts, Starts{"moved"});
    app->Frame();
    blink->SetActive(true);
    app->Frame();
    EXPECT_EQ(Counter::starts, (Starts{"moved", "blink"}));
    // The destroyed object and the removed component must have left the queue as well, or it would
    // still report waiting starts.
    EXPECT_FALSE(app->GetScene().HasPendingStarts());
}

TEST(EngineSceneData, BrokenFilesNameTheFileAndTheObject) {
    auto dir = TempDir("broken");
    std::filesystem::create_directories(dir / "panels");
    auto write = [&](const std::string& f, const std::string& text) { std::ofstream(dir / f) << text; };
    // The scene pulls the panel in by reference, and each case below rewrites the panel only. The
    // error must name P.json although loading began with Main.json.
    write("Main.json", R"({"root": {"name": "mainCanvas", "children": [{"ref": "panels/P.json"}]}})");
    struct Case {
        const char* panel;
        const char* expect;
    };
    // Nothing is registered, so "text" and "toggle" are known to the engine by itself, while "txt"
    // is not.
    eng::ComponentRegistry reg;
    for (auto [panel, expect] : {
             Case{R"({"name": "P", "children": [{"name": "T", "c": {"txt": {}}}]})", "mainCanvas/P/T: unknown component kind \"txt\""},
             Case{R"({"name": "P", "children": [{"name": "T", "c": {"text": {"colour": 1}}}]})", "unknown field \"colour\""},
             Case{R"({"name": "P", "children": [{"c": {}}]})", "mainCanvas/P: every object needs a \"name\""},
             Case{R"({"name": "P", "c": {"toggle": {"group": true}}})", "toggle group not found"},
             Case{R"({"name": "P", )", "not valid JSON"},
             Case{R"({"ref": "panels/P.json"})", "makes a loop"},
         }) {
        write("panels/P.json", panel);
        try {
            eng::Scene::Load(dir, "Main", reg);
            // Adds a failure without leaving the test, so the other cases still run and the folder
            // is still removed at the end.
            ADD_FAILURE() << "loaded: " << panel;
        } catch (const eng::SceneError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("P.json"), std::string::npos) << m;
            EXPECT_NE(m.find(expect), std::string::npos) << m;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(EngineSceneData, ShippedScenesLoad) {
    eng::ComponentRegistry reg;
    // The engine does not know this kind by itself. The factory ignores the fields, so the test
    // checks that the scene loads, not what the component does.
    reg.Register("DemoLifetime", [](const nlohmann::json&) { return std::make_unique<enginetest::Counter>(); });
    for (const char* name : {"Demo"}) {
        SCOPED_TRACE(name);
        auto s = eng::Scene::Load(TH_SOURCE_DIR "/assets/scene", name, reg);
        EXPECT_EQ(s->Root()->Name(), "mainCanvas");
        EXPECT_NE(s->FindAnywhere("Music"), nullptr);
    }
}
