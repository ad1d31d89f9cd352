/*
 * Drives a small scene whose buttons, toggle and text field have handlers set up in code.
 * DemoSetup hands over the scene name, a factory for the controller and a prepare step that
 * registers DemoLifetime and the field reader. OnStart finds the two panels and attaches the
 * handlers, which later reach the scene through the stored panel pointers and app_. The press
 * count lives outside the controller, so the field reader and a later controller can share it.
 */
#include "apps/demo/demo_controller.h"

namespace demo {
namespace {

// Destroys its object after lifeTime seconds, from its start (0 keeps it).
class DemoLifetime : public eng::ComponentOf<DemoLifetime> {
public:
    float lifeTime = 0;
    std::string_view Kind() const override { return "DemoLifetime"; }
    void Start() override {
        // Start reads lifeTime once, so a later change has no effect here; a negative value keeps
        // the object, as 0 does.
        if (lifeTime > 0) GetNode()->GetScene()->DestroyAfter(GetNode(), lifeTime);
    }
};

int gPresses = 0;  // survives a scene reload, like the game's static state

class DemoController : public eng::Controller {
public:
    explicit DemoController(eng::App& app) : app_(app) {}

    void OnStart() override {
        eng::Scene& s = app_.GetScene();
        eng::Node* canvas = s.Root();
        menu_ = canvas->Find("MenuPanel");
        quit_ = canvas->Find("QuitPanel");
        // Registered under a name instead of attached to a button, unlike the handlers below.
        s.RegisterMethod("OnClickAddButton", [this](const std::string&) { Add(); });
        menu_->Get<eng::Button>("DelayButton")->AddOnClick([this] { app_.GetRoutines().Start(Delayed()); });
        menu_->Get<eng::Button>("FatalButton")->AddOnClick([] { throw eng::FatalStop("demo stop"); });
        menu_->Get<eng::Button>("ToastButton")->AddOnClick([this] {
            const eng::Node* t = app_.GetScene().Template("toastP");
            eng::Node* copy = app_.GetScene().Instantiate(*t, app_.GetScene().Root());
            copy->Get<eng::Text>("ToastText")->SetText("toast " + std::to_string(gPresses));
        });
        menu_->Get<eng::Button>("ReloadButton")->AddOnClick([this] { app_.RequestReload(); });
        menu_->Get<eng::Toggle>("SoundToggle")->AddOnValueChanged([this](bool on) {
            menu_->Get<eng::Text>("StatusText")->SetText(on ? "sound on" : "sound off");
        });
        menu_->Get<eng::InputField>("NameInput")->AddOnEndEdit([this](const std::string& t) {
            menu_->Get<eng::Text>("StatusText")->SetText("hello " + t);
        });
        quit_->Get<eng::Button>("CancelButton")->AddOnClick([this] { quit_->SetActive(false); });
        quit_->Get<eng::Button>("ConfirmButton")->AddOnClick([this] { app_.Quit(); });
        // Shows a count carried over a reload; otherwise only Add writes this text.
        menu_->Get<eng::Text>("CountText")->SetText(std::to_string(gPresses));
        if (eng::Node* music = s.FindAnywhere("Music"))
            music->Get<eng::AudioPlayer>()->Play(app_.GetResources().LoadClip("Musics/bg"));
    }

    void OnBackKey() override { quit_->SetActive(true); }

private:
    void Add() {
        ++gPresses;
        menu_->Get<eng::Text>("CountText")->SetText(std::to_string(gPresses));
    }
    // A coroutine, so the 0.4 second wait suspends it instead of blocking the thread.
    eng::Routine Delayed() {
        menu_->Get<eng::Text>("StatusText")->SetText("waiting");
        co_await eng::Wait{0.4f};
        menu_->Get<eng::Text>("StatusText")->SetText("done");
    }

    eng::App& app_;
    eng::Node* menu_ = nullptr;
    eng::Node* quit_ = nullptr;
};

}  // namespace

Setup DemoSetup() {
    Setup s;
    s.sceneName = "Demo";
    s.factory = [](eng::App& a) { return std::make_unique<DemoController>(a); };
    s.prepare = [](eng::App& a) {
        // Each prepared app begins at 0, so a restart in the headless driver does not inherit the
        // presses of the app before it.
        gPresses = 0;
        a.Registry().Register("DemoLifetime", [](const nlohmann::json& f) {
            auto c = std::make_unique<DemoLifetime>();
            // at() throws when the field is absent, so the data must give lifeTime even when it is
            // 0.
            c->lifeTime = f.at("lifeTime").get<float>();
            return c;
        });
        a.SetFieldReader([](const std::string& field) -> std::optional<std::string> {
            if (field == "mPresses") return std::to_string(gPresses);
            return std::nullopt;
        });
    };
    return s;
}

}  // namespace demo
