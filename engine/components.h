#pragma once
// The built-in component kinds and the registry of the game's own scene-data components.
// The built-in kinds are final, so a lookup of one by type compares the exact type.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene.h"

namespace eng {

class ToggleGroup;

// A text label; rich-text tags are kept exactly as written (the page renders them).
class Text final : public ComponentOf<Text> {
public:
    enum class Align { Left, Center, Right };
    std::string_view Kind() const override { return "text"; }
    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    Rgba Color() const { return color_; }
    void SetColor(Rgba c);
    Align Alignment() const { return align_; }
    void SetAlignment(Align a);
    // Shown to the page as one "*" per character (the label of a password field).
    void SetMasked(bool masked);
    bool Masked() const { return masked_; }

    uint32_t WireMask() const override { return kWireText; }
    void WriteWire(WireWriter& w) const override;

private:
    std::string text_;
    Rgba color_{0, 0, 0, 1};
    Align align_ = Align::Left;
    bool masked_ = false;
};

// A sprite reference: the path is kept even when the file is missing (drawn as an empty box).
struct Sprite {
    std::string path;
    bool exists = false;
};

class Image final : public ComponentOf<Image> {
public:
    std::string_view Kind() const override { return "image"; }
    const std::string& SpritePath() const { return sprite_; }
    void SetSprite(const Sprite& s) { SetSprite(s.path); }
    void SetSprite(std::string path);
    Rgba Color() const { return color_; }
    void SetColor(Rgba c);
    // The object's animator switch.
    bool AnimatorEnabled() const { return animator_; }
    void SetAnimatorEnabled(bool on);

    uint32_t WireMask() const override { return kWireImage; }
    void WriteWire(WireWriter& w) const override;

private:
    std::string sprite_;
    Rgba color_{1, 1, 1, 1};
    bool animator_ = false;
};

// A scene-data binding of an event to a named controller method with a constant argument.
struct MethodBinding {
    std::string method;
    std::string arg;
};

class Button final : public Component {
public:
    std::string_view Kind() const override { return "button"; }
    std::unique_ptr<Component> Clone() const override;
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // Listeners run in attach order, after the scene-data bindings.
    void AddOnClick(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    // Removes the listeners added by code (scene-data bindings stay).
    void RemoveAllOnClick() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }
    void AddBinding(MethodBinding b) { bindings_.push_back(std::move(b)); }
    const std::vector<MethodBinding>& Bindings() const { return bindings_; }
    // A player's click: refused (false) unless active in hierarchy and interactable.
    bool Click();
    // Runs the bindings and listeners regardless of state.
    void Invoke();

    uint32_t WireMask() const override { return kWireButton; }
    void WriteWire(WireWriter& w) const override;

private:
    bool interactable_ = true;
    std::vector<std::function<void()>> listeners_;
    std::vector<MethodBinding> bindings_;
};

class Toggle final : public Component {
public:
    ~Toggle() override;
    std::string_view Kind() const override { return "toggle"; }
    std::unique_ptr<Component> Clone() const override;
    bool IsOn() const { return isOn_; }
    // From code: fires the listeners iff the value changes, whatever the visibility or the
    // interactable flag. Turning on inside a group first turns the others off (their listeners
    // fire first, with false).
    void SetIsOn(bool on);
    // Sets the value without any listener (scene data).
    void SetIsOnWithoutNotify(bool on);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on);
    ToggleGroup* Group() const { return group_; }
    void SetGroup(ToggleGroup* group);
    void AddOnValueChanged(std::function<void(bool)> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllOnValueChanged() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }
    // A player's click asking for a value: refused (false) unless active in hierarchy and
    // interactable. Asking for the current value, or asking the on toggle of a group that
    // allows none off to switch off, changes nothing.
    bool PlayerSet(bool on);
    // A player's click: flips, under the group's rules.
    bool Click() { return PlayerSet(!isOn_); }

    uint32_t WireMask() const override { return kWireToggle; }
    void WriteWire(WireWriter& w) const override;

protected:
    void OnGone() override;

private:
    friend class ToggleGroup;
    friend class Scene;
    friend class SceneLoader;
    void Notify(bool value);
    bool isOn_ = false;
    bool interactable_ = true;
    ToggleGroup* group_ = nullptr;
    std::vector<std::function<void(bool)>> listeners_;
};

class ToggleGroup final : public ComponentOf<ToggleGroup> {
public:
    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& o) : ComponentOf<ToggleGroup>(o), allowSwitchOff_(o.allowSwitchOff_) {}
    ~ToggleGroup() override;
    std::string_view Kind() const override { return "group"; }
    bool AllowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool on);
    const std::vector<Toggle*>& Toggles() const { return toggles_; }
    Toggle* FirstOn() const;

protected:
    void OnGone() override;

    uint32_t WireMask() const override { return kWireGroup; }
    void WriteWire(WireWriter& w) const override;

private:
    friend class Toggle;
    friend class Scene;
    friend class SceneLoader;
    bool allowSwitchOff_ = false;
    std::vector<Toggle*> toggles_;
};

class Slider final : public Component {
public:
    std::string_view Kind() const override { return "slider"; }
    std::unique_ptr<Component> Clone() const override;
    float Min() const { return min_; }
    float Max() const { return max_; }
    void SetRange(float min, float max);
    float Value() const { return value_; }
    // Clamped into [min, max]; NaN counts as min. Listeners fire iff the value changes.
    void SetValue(float v);
    void AddOnValueChanged(std::function<void(float)> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllOnValueChanged() { listeners_.clear(); }

    uint32_t WireMask() const override { return kWireSlider; }
    void WriteWire(WireWriter& w) const override;

private:
    float min_ = 0, max_ = 1, value_ = 0;
    std::vector<std::function<void(float)>> listeners_;
};

class Dropdown final : public Component {
public:
    std::string_view Kind() const override { return "dropdown"; }
    std::unique_ptr<Component> Clone() const override;
    const std::vector<std::string>& Options() const { return options_; }
    void SetOptions(std::vector<std::string> options);
    int Value() const { return value_; }
    // Clamped to the options; listeners fire iff the value changes.
    void SetValue(int v);
    void AddOnValueChanged(std::function<void(int)> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllOnValueChanged() { listeners_.clear(); }

    uint32_t WireMask() const override { return kWireDropdown; }
    void WriteWire(WireWriter& w) const override;

private:
    std::vector<std::string> options_;
    int value_ = 0;
    std::vector<std::function<void(int)>> listeners_;
};

// A one-line text field. Its label child "Text" always holds the full current value (masked
// towards the page for a password field). The page never receives a password's characters.
class InputField final : public Component {
public:
    std::string_view Kind() const override { return "input"; }
    std::unique_ptr<Component> Clone() const override;
    const std::string& GetText() const { return text_; }
    // Fires the value-changed listeners iff the text changes.
    void SetText(std::string text);
    bool Password() const { return password_; }
    void SetPassword(bool on);
    void AddOnValueChanged(std::function<void(const std::string&)> f) { changed_.push_back(std::move(f)); }
    void AddOnEndEdit(std::function<void(const std::string&)> f) { endEdit_.push_back(std::move(f)); }
    void RemoveAllListeners() { changed_.clear(), endEdit_.clear(); }
    // A player typed a whole text and ended the edit.
    void PlayerType(std::string text);
    // Makes sure the label child "Text" exists and mirrors the value.
    void EnsureLabel();

    uint32_t WireMask() const override { return kWireInput; }
    void WriteWire(WireWriter& w) const override;

protected:
    void OnAttached() override;

private:
    void SyncLabel();
    std::string text_;
    bool password_ = false;
    std::vector<std::function<void(const std::string&)>> changed_, endEdit_;
};

// A scrolling list; its "Viewport/Content" children are ordinary objects.
class ScrollView final : public ComponentOf<ScrollView> {
public:
    std::string_view Kind() const override { return "scroll"; }
    uint32_t WireMask() const override { return kWireScroll; }
    void WriteWire(WireWriter& w) const override {
        w.Key("scroll").BeginObject();
        w.EndObject();
    }
};

// Layout hints for the page (opaque to the game). Hints are never changed in place, so copies
// of a template share one set instead of copying it.
class Layout final : public ComponentOf<Layout> {
public:
    Layout();
    std::string_view Kind() const override { return "layout"; }
    const nlohmann::json& Hints() const { return hints_->value; }
    void SetHints(nlohmann::json h);
    uint32_t WireMask() const override { return kWireLayout; }
    void WriteWire(WireWriter& w) const override;

private:
    // The hints and their page text, made when first written.
    struct Shared {
        nlohmann::json value;
        mutable std::optional<std::string> text;
    };
    std::shared_ptr<const Shared> hints_;
};

struct AudioClip {
    std::string path;  // "Musics/bg"
    bool exists = false;
};

// The music or effect player of an audio object; its requests reach the page as "audio" ops.
class AudioPlayer final : public ComponentOf<AudioPlayer> {
public:
    std::string_view Kind() const override { return "audio"; }
    const std::string& Player() const { return player_; }  // "music" | "effect"
    void SetPlayer(std::string p) { player_ = std::move(p); }
    // Makes the clip current and plays it from the start, replacing what plays.
    void Play(const AudioClip& clip);
    // Plays the clip once on top of what plays.
    void PlayOnce(const AudioClip& clip);
    void Stop();
    void SetMute(bool muted);
    bool Muted() const { return muted_; }
    bool IsPlaying() const { return playing_; }
    const std::string& Clip() const { return clip_; }

private:
    void Send(const char* action, const std::string& clip);
    std::string player_ = "effect";
    std::string clip_;
    bool playing_ = false;
    bool muted_ = false;
};

// The game's own scene-data components by kind name. The factory builds one from its fields
// in the scene data (throw std::exception with a message for bad fields).
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>(const nlohmann::json& fields)>;
    void Register(std::string kind, Factory f) { factories_[std::move(kind)] = std::move(f); }
    const Factory* Find(std::string_view kind) const {
        auto it = factories_.find(kind);
        return it == factories_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace eng
