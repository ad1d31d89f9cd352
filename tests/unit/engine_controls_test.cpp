// Controls: toggle groups, sliders, drop-downs, input fields, buttons.
#include "engine/components.h"
#include "engine_fixture.h"

using namespace enginetest;

namespace {

// Two toggles and a log of their events. A is switched on silently before it joins the group, and
// the listeners are attached last, so the log starts empty with A on and B off. The listeners
// capture this, so a Tabs has to stay where it was built: a copy would still log into the first
// one.
struct Tabs {
    eng::Scene scene;
    eng::ToggleGroup* group;
    eng::Toggle *a, *b;
    std::vector<std::string> events;
    explicit Tabs(bool allowOff, bool grouped = true) {
        eng::Node* g = scene.Root()->CreateChild("ToggleGroup");
        group = g->Add<eng::ToggleGroup>();
        group->SetAllowSwitchOff(allowOff);
        a = g->CreateChild("A")->Add<eng::Toggle>();
        b = g->CreateChild("B")->Add<eng::Toggle>();
        a->SetIsOnWithoutNotify(true);
        // The comma keeps both calls under the one if. When grouped is false the group component
        // still exists, but neither toggle has been told of it.
        if (grouped) a->SetGroup(group), b->SetGroup(group);
        a->AddOnValueChanged([this](bool on) { events.push_back(std::string("A:") + (on ? "on" : "off")); });
        b->AddOnValueChanged([this](bool on) { events.push_back(std::string("B:") + (on ? "on" : "off")); });
    }
};

}  // namespace

// Each case gets a fresh Tabs, acts on it and compares the complete event list as well as both
// final states, so an extra, missing or reordered event fails just as a wrong state does.
TEST(EngineToggle, EventOrderAndGroupRules) {
    struct Case {
        const char* name;
        bool allowOff, grouped;
        std::function<void(Tabs&)> act;
        std::vector<std::string> events;
        bool aOn, bOn;
    };
    // After the name come allowOff and grouped, then the action, the expected events, and the
    // expected states of A and B.
    const std::vector<Case> cases = {
        {"code turns B on: A's listeners first", false, true, [](Tabs& t) { t.b->SetIsOn(true); }, {"A:off", "B:on"}, false, true},
        {"player clicks B", false, true, [](Tabs& t) { t.b->Click(); }, {"A:off", "B:on"}, false, true},
        {"click on the toggle already on", false, true, [](Tabs& t) { t.a->Click(); }, {}, true, false},
        {"player asks the on toggle for on", false, true, [](Tabs& t) { t.a->PlayerSet(true); }, {}, true, false},
        {"group that allows none on", true, true, [](Tabs& t) { t.a->Click(); }, {"A:off"}, false, false},
        {"code sets the same value", false, true, [](Tabs& t) { t.a->SetIsOn(true); }, {}, true, false},
        {"code sets while hidden and not interactable", false, true,
         [](Tabs& t) {
             // Hiding the root hides both toggles, and B is disabled as well, yet SetIsOn still
             // switches the group and notifies. Those two conditions hold back the player's
             // clicks, not calls from code.
             t.scene.Root()->SetActive(false);
             t.b->SetInteractable(false);
             t.b->SetIsOn(true);
         },
         {"A:off", "B:on"}, false, true},
        {"player click refused while hidden", false, true,
         [](Tabs& t) {
             t.scene.Root()->SetActive(false);
             // The refusal shows in the return value; the empty event list and the unchanged
             // states then confirm that nothing moved.
             EXPECT_FALSE(t.b->Click());
         },
         {}, true, false},
        {"no group: flips on every click", false, false,
         [](Tabs& t) {
             // A starts on, so three clicks give off, on, off. An odd count leaves it off, which a
             // grouped toggle would have refused at the first click.
             t.a->Click();
             t.a->Click();
             t.a->Click();
         },
         {"A:off", "A:on", "A:off"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tabs t(c.allowOff, c.grouped);
        c.act(t);
        EXPECT_EQ(t.events, c.events);
        EXPECT_EQ(t.a->IsOn(), c.aOn);
        EXPECT_EQ(t.b->IsOn(), c.bOn);
    }
}

TEST(EngineToggle, JoiningAGroupWhileOnTurnsTheOthersOff) {
    Tabs t(false);
    eng::Toggle* c = t.scene.Root()->CreateChild("C")->Add<eng::Toggle>();
    // C is on before it has a group, so joining is what forces the choice: the newcomer wins and A
    // goes off with an event. C has no listener here, so the log shows A's event alone.
    c->SetIsOnWithoutNotify(true);
    c->SetGroup(t.group);
    EXPECT_EQ(t.events, std::vector<std::string>{"A:off"});
    EXPECT_EQ(t.group->FirstOn(), c);
}

TEST(EngineControls, ValuesClampAndFireOnlyOnChange) {
    eng::Scene s;
    auto* slider = s.Root()->CreateChild("S")->Add<eng::Slider>();
    int fired = 0;
    slider->AddOnValueChanged([&](float) { ++fired; });
    struct SliderCase {
        float in, expect;
    };
    // The order matters for the count below: -3 is clamped to 0 just before NaN, so NaN lands on
    // the value already held. Straight after 0.5 it would have been a change and fired a fourth
    // time.
    for (auto [in, expect] : {SliderCase{0.5f, 0.5f}, {1.7f, 1.0f}, {-3.0f, 0.0f}, {std::nanf(""), 0.0f}}) {
        slider->SetValue(in);
        EXPECT_EQ(slider->Value(), expect);
    }
    EXPECT_EQ(fired, 3);  // 0.5, 1, 0; NaN gave the value it already had

    auto* d = s.Root()->CreateChild("D")->Add<eng::Dropdown>();
    d->SetOptions({"hard", "normal", "easy"});
    std::vector<int> got;
    d->AddOnValueChanged([&](int v) { got.push_back(v); });
    // The second 2 is no change. 9 lies past the last index, which is 2, and adds no event either;
    // 0 then differs from the value held and fires.
    d->SetValue(2);
    d->SetValue(2);
    d->SetValue(9);
    d->SetValue(0);
    EXPECT_EQ(got, (std::vector<int>{2, 0}));
}

TEST(EngineControls, InputLabelMirrorsTheFullValueAndMasksPasswords) {
    eng::Scene s;
    eng::Node* field = s.Root()->CreateChild("InputField");
    auto* in = field->Add<eng::InputField>();
    std::vector<std::string> changed, ended;
    in->AddOnValueChanged([&](const std::string& t) { changed.push_back(t); });
    in->AddOnEndEdit([&](const std::string& t) { ended.push_back(t); });
    const std::string longText(300, 'x');
    in->SetText(longText);
    EXPECT_EQ(field->Get<eng::Text>("Text")->GetText(), longText);
    // Typing replaces the whole text instead of adding to the 300 characters, and it raises both
    // the change and the end-edit event. SetText above raised the change event only.
    in->PlayerType("abc");
    EXPECT_EQ(changed, (std::vector<std::string>{longText, "abc"}));
    EXPECT_EQ(ended, std::vector<std::string>{"abc"});
    in->SetPassword(true);
    nlohmann::json snap = s.Snapshot();
    // The whole snapshot is searched as text, so the password may not turn up under any key, be it
    // the field's own or its label's.
    std::string dumped = snap.dump();
    EXPECT_EQ(dumped.find("abc"), std::string::npos) << dumped;
    EXPECT_EQ(field->Get<eng::Text>("Text")->GetText(), "abc");  // the game still reads the value
}

TEST_F(EngineApp, ButtonsRunBindingsThenListenersOnlyWhenUsable) {
    std::vector<std::string> calls;
    // This callback runs from the controller's OnStart, inside Make, so the methods and listeners
    // are in place before the first press.
    Make([&](eng::App& a) {
        a.GetScene().RegisterMethod("OnClickBgButton", [&](const std::string&) { calls.push_back("bg"); });
        a.GetScene().RegisterMethod("Pay", [&](const std::string& arg) { calls.push_back("pay " + arg); });
        auto* b = a.GetScene().Find("BgButton")->Get<eng::Button>();
        b->AddOnClick([&] { calls.push_back("code1"); });
        b->AddOnClick([&] { calls.push_back("code2"); });
    });
    eng::Node* bg = N("BgButton");
    // An accepted input gives an empty string, a refused one a non-empty text. The 7 passed to Pay
    // is not set here; it comes with the button's binding in the scene data.
    EXPECT_EQ(app->FrameWithInput({{"kind", "press"}, {"id", bg->Id()}}), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"bg", "pay 7", "code1", "code2"}));
    calls.clear();
    bg->Get<eng::Button>()->SetInteractable(false);
    EXPECT_NE(app->FrameWithInput({{"kind", "press"}, {"id", bg->Id()}}), "");
    // Usable again before it is hidden, so that each refusal has a single cause.
    bg->Get<eng::Button>()->SetInteractable(true);
    bg->SetActive(false);
    EXPECT_NE(app->FrameWithInput({{"kind", "press"}, {"id", bg->Id()}}), "");
    bg->SetActive(true);
    // The log was last cleared before the two refused presses, so the exact list below also proves
    // that neither of them ran a binding or a listener.
    bg->Get<eng::Button>()->RemoveAllOnClick();
    EXPECT_EQ(app->FrameWithInput({{"kind", "press"}, {"id", bg->Id()}}), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"bg", "pay 7"}));  // scene-data bindings stay
}
