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

    void play(const std::string& name) { player_.play(name); }
    void play() {
        if (clip) player_.play(clip->name);
    }
    void crossFade(const std::string& name, float fade = ClipPlayer::kDefaultFade) { player_.crossFade(name, fade); }
    void playQueuedNow(const std::string& name) { player_.playQueuedNow(name); }
    void stop(const std::string& name) { player_.stop(name); }
    void stop() { player_.stopAll(); }
    bool isPlaying(const std::string& name) const { return player_.isPlaying(name); }
    bool isPlaying() const { return player_.isPlaying(); }
    ClipState* state(const std::string& name) { return player_.state(name); }
    // Adds a clip at run time (also what the data's `clips` list does at awake).
    void addClip(const ClipRef& c) {
        if (c) player_.addClip(c);
    }
    ClipPlayer& player() { return player_; }
    const ClipPlayer& player() const { return player_; }

private:
    ClipPlayer player_;
};

}  // namespace eng
