/*
 * Holds the state of the built-in scene components, changes it for game code and players, and
 * writes it as JSON for the page. A setter drops a change that alters nothing, stores the new
 * value, marks the component changed and, where listeners exist, calls them last so that they see
 * finished state. Player entry points such as Click and PlayerSet add visibility and interactable
 * checks, then take the same path as code. Toggles and groups hold raw pointers to each other, so
 * each side unlinks itself when it goes away. Audio differs: its requests leave as pushed ops, not
 * as written state.
 */
#include "engine/components.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace eng {

using nlohmann::json;

namespace {
void WriteColor(WireWriter& w, const Rgba& c) {
    w.Key("color").BeginArray();
    for (float v : {c.r, c.g, c.b, c.a}) w.Float(v);
    w.EndArray();
}

// One "*" per character (UTF-8 code point).
std::string Stars(const std::string& s) {
    // Continuation bytes look like 10xxxxxx and are skipped. For "é", bytes C3 A9, C3 counts and
    // A9 does not, giving one star.
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return std::string(n, '*');
}

// Listeners may add or remove listeners while they run: call a copy.
template <class F, class... A>
void CallAll(const std::vector<F>& fs, A&&... a) {
    std::vector<F> copy = fs;
    // Arguments are passed as lvalues, not forwarded, so one listener cannot move the value away
    // from the next. Callers that pass a member let later listeners read its current value, even
    // if an earlier listener changed it.
    for (auto& f : copy) f(a...);
}
}  // namespace

// ---------------------------------------------------------------- Text

void Text::SetText(std::string text) { Set("Text.SetText", text_, std::move(text)); }
void Text::SetColor(Rgba c) { Set("Text.SetColor", color_, c); }
void Text::SetAlignment(Align a) { Set("Text.SetAlignment", align_, a); }
void Text::SetMasked(bool masked) {
    if (masked == masked_) return;
    masked_ = masked;
    Changed();
}
// Keys in alphabetical order (wire.h).
void Text::WriteWire(WireWriter& w) const {
    // Indexed by the enum's value, so the order must match Left, Center, Right in Align.
    static const char* kAlign[] = {"left", "center", "right"};
    w.Key("text").BeginObject();
    w.Field("align", kAlign[static_cast<int>(align_)]);
    WriteColor(w, color_);
    if (masked_) w.Field("text", Stars(text_));
    else w.Field("text", text_);
    w.EndObject();
}

// ---------------------------------------------------------------- Image

void Image::SetSprite(std::string path) { Set("Image.SetSprite", sprite_, std::move(path)); }
void Image::SetColor(Rgba c) { Set("Image.SetColor", color_, c); }
void Image::SetAnimatorEnabled(bool on) { Set("Image.SetAnimatorEnabled", animator_, on); }
void Image::WriteWire(WireWriter& w) const {
    w.Key("image").BeginObject();
    w.Field("animator", animator_);
    WriteColor(w, color_);
    w.Field("sprite", sprite_);
    w.EndObject();
}

// ---------------------------------------------------------------- Button

std::unique_ptr<Component> Button::Clone() const {
    // Bindings are scene data and go along with the copy; listeners added by code do not, so a
    // copied button needs its own.
    auto b = std::make_unique<Button>();
    b->interactable_ = interactable_;
    b->bindings_ = bindings_;
    return b;
}
void Button::SetInteractable(bool on) { Set("Button.SetInteractable", interactable_, on); }
bool Button::Click() {
    if (!Usable("Button.Click")) return false;
    if (!GetNode() || !GetNode()->ActiveInHierarchy() || !interactable_) return false;
    Invoke();
    return true;
}
void Button::Invoke() {
    if (!Usable("Button.Invoke")) return;
    // Everything needed is copied out first, because a binding or listener may change this
    // button's lists while they run. A click thus runs what was attached when it began. Without a
    // node the bindings are skipped but the listeners still run.
    std::vector<MethodBinding> bindings = bindings_;
    std::vector<std::function<void()>> listeners = listeners_;
    Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr;
    for (auto& b : bindings)
        if (scene) scene->CallMethod(b.method, b.arg);
    for (auto& f : listeners) f();
}
void Button::WriteWire(WireWriter& w) const {
    w.Key("button").BeginObject();
    w.Field("interactable", interactable_);
    w.EndObject();
}

// ---------------------------------------------------------------- Toggle and group

Toggle::~Toggle() {
    // The group keeps a raw pointer to this toggle, which would dangle if left in its list.
    if (group_) std::erase(group_->toggles_, this);
}
void Toggle::OnGone() {
    if (group_) std::erase(group_->toggles_, this);
    group_ = nullptr;
}
std::unique_ptr<Component> Toggle::Clone() const {
    // The copy belongs to no group and has no listeners; whoever makes it must call SetGroup.
    auto t = std::make_unique<Toggle>();
    t->isOn_ = isOn_;
    t->interactable_ = interactable_;
    return t;
}
void Toggle::Notify(bool value) { CallAll(listeners_, value); }

void Toggle::SetIsOn(bool on) {
    if (!Usable("Toggle.SetIsOn") || on == isOn_) return;
    if (on && group_) {
        // Walks a copy, since a listener may move toggles in or out of the group. With A on,
        // turning B on runs A's listeners with false while B still reads off, then sets B and runs
        // its listeners with true. During A's listeners no toggle of the pair is on.
        std::vector<Toggle*> others = group_->toggles_;
        for (Toggle* t : others) {
            if (t == this || !t->isOn_) continue;
            t->isOn_ = false;
            t->Changed();
            t->Notify(false);
        }
    }
    isOn_ = on;
    Changed();
    Notify(on);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    // Leaves the other toggles of the group as they are, unlike SetIsOn.
    if (on == isOn_) return;
    isOn_ = on;
    Changed();
}
void Toggle::SetInteractable(bool on) { Set("Toggle.SetInteractable", interactable_, on); }
void Toggle::SetGroup(ToggleGroup* group) {
    if (!Usable("Toggle.SetGroup") || group == group_) return;
    // Leaves the old group before joining the new one, so a toggle is listed in one group at most.
    // A null group just leaves. This toggle's own listeners stay silent because its value does not
    // change.
    if (group_) std::erase(group_->toggles_, this);
    group_ = group;
    Changed();
    if (!group_) return;
    group_->toggles_.push_back(this);
    if (isOn_) {
        // Joining a group while on turns the group's other toggles off.
        std::vector<Toggle*> others = group_->toggles_;
        for (Toggle* t : others) {
            if (t == this || !t->isOn_) continue;
            t->isOn_ = false;
            t->Changed();
            t->Notify(false);
        }
    }
}
bool Toggle::PlayerSet(bool on) {
    if (!Usable("Toggle.PlayerSet")) return false;
    if (!GetNode() || !GetNode()->ActiveInHierarchy() || !interactable_) return false;
    // True means the click was accepted, not that the value changed.
    if (on == isOn_) return true;
    if (!on && group_ && !group_->AllowSwitchOff()) return true;  // the group keeps one on
    SetIsOn(on);
    return true;
}
void Toggle::WriteWire(WireWriter& w) const {
    w.Key("toggle").BeginObject();
    w.Key("group");
    // The group is sent as the id of its node, or null for a toggle without one.
    if (group_ && group_->GetNode()) w.Int(group_->GetNode()->Id());
    else w.Null();
    w.Field("interactable", interactable_);
    w.Field("isOn", isOn_);
    w.EndObject();
}

ToggleGroup::~ToggleGroup() {
    // Clears the back pointers so that the toggles, which may outlive the group, do not reach into
    // its list later.
    for (Toggle* t : toggles_) t->group_ = nullptr;
}
void ToggleGroup::OnGone() {
    for (Toggle* t : toggles_) t->group_ = nullptr;
    toggles_.clear();
}
void ToggleGroup::SetAllowSwitchOff(bool on) {
    if (on == allowSwitchOff_) return;
    allowSwitchOff_ = on;
    Changed();
}
Toggle* ToggleGroup::FirstOn() const {
    // Searches in joining order; null when all are off.
    for (Toggle* t : toggles_)
        if (t->IsOn()) return t;
    return nullptr;
}
void ToggleGroup::WriteWire(WireWriter& w) const {
    w.Key("group").BeginObject();
    w.Field("allowSwitchOff", allowSwitchOff_);
    w.EndObject();
}

// ---------------------------------------------------------------- Slider

std::unique_ptr<Component> Slider::Clone() const {
    auto s = std::make_unique<Slider>();
    s->min_ = min_, s->max_ = max_, s->value_ = value_;
    return s;
}
void Slider::SetRange(float min, float max) {
    // NaN is tested by itself because max < min is false for it, and std::clamp needs ordered
    // bounds. A refused range leaves the old one in place.
    if (std::isnan(min) || std::isnan(max) || max < min) {
        Log("slider range refused");
        return;
    }
    min_ = min, max_ = max;
    // Listeners are not told: narrowing 0..1 to 0..0.5 with value 0.75 gives 0.5 silently.
    value_ = std::clamp(value_, min_, max_);
    Changed();
}
void Slider::SetValue(float v) {
    if (!Usable("Slider.SetValue")) return;
    // std::clamp would let NaN through, and NaN never equals the stored value, so each such call
    // would count as a change. In 0..1, setting 1.7 stores 1, and setting 3 afterwards does
    // nothing.
    if (std::isnan(v)) v = min_;
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    Changed();
    CallAll(listeners_, value_);
}
void Slider::WriteWire(WireWriter& w) const {
    w.Key("slider").BeginObject();
    w.Field("max", max_);
    w.Field("min", min_);
    w.Field("value", value_);
    w.EndObject();
}

// ---------------------------------------------------------------- Dropdown

std::unique_ptr<Component> Dropdown::Clone() const {
    auto d = std::make_unique<Dropdown>();
    d->options_ = options_;
    d->value_ = value_;
    return d;
}
void Dropdown::SetOptions(std::vector<std::string> options) {
    if (!Usable("Dropdown.SetOptions")) return;
    options_ = std::move(options);
    // Keeps the index, not the chosen text: value 4 with three new options becomes 2, without
    // telling listeners. The empty case is separate because the upper bound would be -1, below the
    // lower one.
    value_ = options_.empty() ? 0 : std::clamp(value_, 0, static_cast<int>(options_.size()) - 1);
    Changed();
}
void Dropdown::SetValue(int v) {
    if (!Usable("Dropdown.SetValue")) return;
    v = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
    if (v == value_) return;
    value_ = v;
    Changed();
    CallAll(listeners_, value_);
}
void Dropdown::WriteWire(WireWriter& w) const {
    w.Key("dropdown").BeginObject();
    w.Key("options").BeginArray();
    for (const std::string& o : options_) w.String(o);
    w.EndArray();
    w.Field("value", value_);
    w.EndObject();
}

// ---------------------------------------------------------------- InputField

std::unique_ptr<Component> InputField::Clone() const {
    auto f = std::make_unique<InputField>();
    f->text_ = text_;
    f->password_ = password_;
    return f;
}
void InputField::OnAttached() { EnsureLabel(); }
void InputField::EnsureLabel() {
    Node* n = GetNode();
    if (!n || n->Gone()) return;
    Node* label = n->TryFind("Text");
    // Reuses an existing label, so attaching a field that already has its "Text" child adds no
    // second one.
    if (!label) label = n->CreateChild("Text");
    if (!label) return;
    Text* t = label->Get<Text>();
    if (!t) t = label->Add<Text>();
    // Masked before the text is set, so a new label never holds a password unmasked.
    t->SetMasked(password_);
    t->SetText(text_);
}
void InputField::SyncLabel() {
    Node* n = GetNode();
    if (!n) return;
    // Only updates a label that exists; creating one is left to EnsureLabel.
    if (Node* label = n->TryFind("Text"))
        if (Text* t = label->Get<Text>()) {
            t->SetMasked(password_);
            t->SetText(text_);
        }
}
void InputField::SetText(std::string text) {
    if (!Usable("InputField.SetText") || text == text_) return;
    text_ = std::move(text);
    // The label is updated before the listeners run, so they find it matching the new value.
    SyncLabel();
    Changed();
    CallAll(changed_, text_);
}
void InputField::SetPassword(bool on) {
    if (on == password_) return;
    password_ = on;
    SyncLabel();
    Changed();
}
void InputField::PlayerType(std::string text) {
    SetText(std::move(text));
    // Runs even when the typed text equals the old one and the value-changed listeners stayed
    // quiet.
    CallAll(endEdit_, text_);
}
void InputField::WriteWire(WireWriter& w) const {
    w.Key("input").BeginObject();
    w.Field("password", password_);
    // The label masks its own copy; the field's value is written separately and needs masking here
    // too.
    if (password_) w.Field("text", Stars(text_));
    else w.Field("text", text_);
    w.EndObject();
}

// ---------------------------------------------------------------- Layout, audio

Layout::Layout() {
    // Every object without hints shares one empty set, its text made here.
    static const auto kNoHints = std::make_shared<const Shared>(Shared{json::object(), std::string("{}")});
    hints_ = kNoHints;
}

void Layout::SetHints(json h) {
    // Swaps in a new set instead of editing the old one, which other layouts may share. The empty
    // text makes the next write dump the new value.
    hints_ = std::make_shared<const Shared>(Shared{std::move(h), std::nullopt});
    Changed();
}

void Layout::WriteWire(WireWriter& w) const {
    w.Key("layout");
    // The dumped text is kept in the shared set, so layouts sharing it pay for one dump between
    // them.
    if (!hints_->text) hints_->text = hints_->value.dump();
    w.Raw(*hints_->text);
}

void AudioPlayer::Send(const char* action, const std::string& clip) {
    Node* n = GetNode();
    // The request is dropped here, but the callers have already stored their state, so the playing
    // and muted flags change regardless.
    if (!n || !n->Usable("AudioPlayer") || n->Id() == 0) return;
    n->GetScene()->PushOp(
        json{{"op", "audio"}, {"player", player_}, {"action", action}, {"clip", clip}, {"muted", muted_}});
}
void AudioPlayer::Play(const AudioClip& clip) {
    clip_ = clip.path;
    playing_ = true;
    Send("play", clip_);
}
void AudioPlayer::PlayOnce(const AudioClip& clip) {
    playing_ = true;
    // The current clip is left alone, so a later stop or mute still names the one given to Play.
    Send("playOnce", clip.path);
}
void AudioPlayer::Stop() {
    playing_ = false;
    Send("stop", clip_);
}
void AudioPlayer::SetMute(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    // Sent for unmuting too; the op's muted field tells the page which it is.
    Send("mute", clip_);
}

}  // namespace eng
