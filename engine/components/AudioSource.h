#pragma once
// A sound emitter: one clip that plays and stops, plus one-shots over it. Playback
// is recorded; the desktop's audio output, if any, hears about it.

#include "engine/audio/AudioPlayer.h"
#include "engine/core/Component.h"

namespace eng {

class AudioSource : public Component {
public:
    AudioClipRef clip;
    bool playOnAwake = false;
    bool loop = false;
    float volume = 1;

    void awake() override;
    void update() override;

    void play();
    void stop();
    bool isPlaying() const { return player_.isPlaying(); }
    void playOneShot(const AudioClipRef& c);
    AudioPlayer& player() { return player_; }
    const AudioPlayer& player() const { return player_; }

private:
    AudioPlayer player_;
};

}  // namespace eng
