#pragma once
// The game's two sound channels: the music player "Music" and the effect player "Effect".
// Both stay silent while the player has switched them off (G::music, G::effect).
#include <string>

#include "engine/scene.h"

namespace eng {
class App;
class AudioPlayer;
}  // namespace eng

class CustomAudio {
public:
    // Finds the scene objects "Music" and "Effect" anywhere in the current scene.
    explicit CustomAudio(eng::App& app);

    void PlayMusic(const std::string& name);
    void StopMusic();
    // isLoop true: from the start, replacing what plays; false: once, on top of what plays.
    void PlayEffect(const std::string& name, bool isLoop);
    void StopEffect();

    // The players (null when the scene has no such object).
    eng::AudioPlayer* mMusic() const;
    eng::AudioPlayer* mEffect() const;

private:
    eng::App& app_;
    eng::NodeRef music_;
    eng::NodeRef effect_;
};
