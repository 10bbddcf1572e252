#pragma once
// The legacy clip player of a model: named clips, each with a layer and speed;
// play, cross-fade, play-now queueing and stop by clip name. Unknown names are
// ignored. Advances with scaled time every frame.

#include <vector>

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Component.h"

namespace eng {

class Animation : public Component {
public:
    std::vector<ClipRef> clips;
    ClipRef clip;  // the default clip
    bool playAutomatically = true;

    void awake() override;
    void update() override;

    void play(const std::string& name) { ready().play(name); }
    void play() {
        if (clip) ready().play(clip->name);
    }
    void crossFade(const std::string& name, float fade = ClipPlayer::kDefaultFade) { ready().crossFade(name, fade); }
    void playQueuedNow(const std::string& name) { ready().playQueuedNow(name); }
    void stop(const std::string& name) { ready().stop(name); }
    void stop() { ready().stopAll(); }
    bool isPlaying(const std::string& name) const { return player_.isPlaying(name); }
    bool isPlaying() const { return player_.isPlaying(); }
    ClipState* state(const std::string& name) { return ready().state(name); }
    // Adds a clip at run time (the data's `clips` are added on first use).
    void addClip(const ClipRef& c) {
        if (c) ready().addClip(c);
    }
    ClipPlayer& player() { return ready(); }
    const ClipPlayer& player() const { return player_; }

private:
    // The data's clips join the player on first use, not only at awake: a component of
    // another object may wake first and already look up a state (a model child wakes after
    // its parent's components).
    ClipPlayer& ready();
    bool dataClipsAdded_ = false;
    ClipPlayer player_;
};

}  // namespace eng
