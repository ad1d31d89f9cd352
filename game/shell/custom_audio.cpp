/*
 * Plays music and effects by clip name on two scene players whose objects are looked up once, at
 * construction. The objects are kept as node references and the audio player is fetched again on
 * every call, so a missing or destroyed object turns the call into a no-op. The switches in G are
 * read only when a sound is requested, so clearing one does not silence what is already playing.
 */
#include "game/shell/custom_audio.h"

#include "engine/app.h"
#include "engine/components.h"
#include "engine/log.h"
#include "game/data/g.h"

namespace {
eng::NodeRef FindPlayerNode(eng::App& app, const char* name) {
    eng::Node* n = app.GetScene().FindAnywhere(name);
    if (!n) {
        eng::Log(std::string("audio object ") + name + " not found");
        return nullptr;
    }
    return n->Ref();
}

eng::AudioPlayer* PlayerOf(const eng::NodeRef& node) {
    if (!node || node->Gone()) return nullptr;
    return node->Get<eng::AudioPlayer>();
}
}  // namespace

CustomAudio::CustomAudio(eng::App& app)
    : app_(app), music_(FindPlayerNode(app, "Music")), effect_(FindPlayerNode(app, "Effect")) {}

eng::AudioPlayer* CustomAudio::mMusic() const { return PlayerOf(music_); }
eng::AudioPlayer* CustomAudio::mEffect() const { return PlayerOf(effect_); }

void CustomAudio::PlayMusic(const std::string& name) {
    if (G::music == 0) return;
    eng::AudioPlayer* p = mMusic();
    if (!p) return;
    // The clip is loaded only after the switch and player checks, so muted music costs no resource
    // lookup.
    eng::AudioClip clip = app_.GetResources().LoadClip("Musics/" + name);
    if (p->IsPlaying()) p->Stop();
    p->Play(clip);
}

void CustomAudio::StopMusic() {
    if (auto* p = mMusic()) p->Stop();
}

void CustomAudio::PlayEffect(const std::string& name, bool isLoop) {
    if (G::effect == 0) return;
    eng::AudioPlayer* p = mEffect();
    if (!p) return;
    eng::AudioClip clip = app_.GetResources().LoadClip("Effects/" + name);
    if (isLoop)
        p->Play(clip);
    else
        p->PlayOnce(clip);
}

void CustomAudio::StopEffect() {
    if (auto* p = mEffect()) p->Stop();
}
