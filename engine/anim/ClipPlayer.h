#pragma once
// The legacy clip player of a model: a set of clip states keyed by clip name, each with
// its own layer, speed, time and blend weight. play/crossFade/playQueuedNow switch what
// plays on a layer; update(dt) advances times and fades. States on higher layers play
// over lower ones; weights are per layer, and topClip() tells a renderer which clip to
// pose the model with. What was asked to play is kept in a short ring for tests.
//
// Names of clips that were never added are ignored silently everywhere.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Ring.h"

namespace eng {

struct ClipState {
    ClipRef clip;
    int layer = 0;
    float speed = 1;
    float time = 0;  // seconds; keeps counting across loops of a looping clip
    float weight = 0;
    float targetWeight = 0;
    float fadeSpeed = 0;  // weight change per second towards targetWeight
    bool enabled = false;
    std::uint64_t startOrder = 0;  // when it was last started; breaks ties in topClip()
};

struct ClipEvent {
    enum Kind { Play, CrossFade, PlayQueued, Stop } kind;
    std::string_view clip;  // the player's own copy of the name, valid while the player lives
    float fade = 0;
    int layer = 0;
};

class ClipPlayer {
public:
    // Fade length used when the caller gives none, in seconds.
    static constexpr float kDefaultFade = 0.3f;
    static constexpr std::size_t kEventCapacity = 64;

    ClipPlayer() = default;
    // A copy's history and lastPlayed name its own clips.
    ClipPlayer(const ClipPlayer& o);
    ClipPlayer& operator=(const ClipPlayer& o);

    // Adds (or replaces the clip of) the state named after the clip; null is ignored.
    // Replacing keeps the state's layer and speed.
    void addClip(ClipRef clip);
    void addClip(const std::string& name, float length, AnimationClip::Wrap wrap = AnimationClip::Wrap::Loop) {
        addClip(makeClip(name, length, wrap));
    }
    bool has(const std::string& name) const { return index_.count(name) != 0; }
    // Null when unknown. The pointer stays valid until the player is destroyed.
    ClipState* state(const std::string& name);
    const ClipState* state(const std::string& name) const;

    // Full weight at once, stopping every other state of the same layer. A state that is
    // already playing keeps its time (so calling it every frame does not freeze the
    // clip); one that is stopped or has reached the end of a non-looping clip starts at 0.
    void play(const std::string& name);
    // Fades the state in and the others of its layer out over `fade` seconds. A state
    // already playing keeps its time; fade <= 0 switches at once.
    void crossFade(const std::string& name, float fade = kDefaultFade);
    // Plays from the start right now, even if already playing, stopping the others of
    // its layer.
    void playQueuedNow(const std::string& name);
    void stop(const std::string& name);
    void stopAll();

    // Enabled and either audible (weight > 0) or fading in.
    bool isPlaying(const std::string& name) const;
    bool isPlaying() const;

    void update(float dt);

    // Time / length; counts loops for looping clips (1.5 = halfway through the second
    // pass). 0 for unknown names and zero-length clips.
    float normalizedTime(const std::string& name) const;

    // Highest-layer enabled state with weight > 0 (ties: the most recently started);
    // empty when nothing is visible.
    const std::string& topClip() const;
    const ClipState* topState() const;

    const std::string& lastPlayed() const;
    // Oldest first, at most kEventCapacity.
    const Ring<ClipEvent, kEventCapacity>& events() const { return events_; }
    std::uint64_t eventCount() const { return eventCount_; }

private:
    static bool reachedEnd(const ClipState& s);
    void start(ClipState& s, bool restart, float weight);
    void halt(ClipState& s);
    void stopOthersOnLayer(const ClipState& keep, int layer);
    // The state and the player's own copy of its name (kept in index_), or null.
    ClipState* find(const std::string& name, const std::string*& key);
    void record(ClipEvent::Kind kind, const std::string& key, float fade, int layer);

    // The states side by side (the per-frame passes walk them in this order), and each
    // one's place by clip name.
    std::deque<ClipState> states_;
    std::map<std::string, std::size_t, std::less<>> index_;
    Ring<ClipEvent, kEventCapacity> events_;
    std::uint64_t eventCount_ = 0;
    std::uint64_t starts_ = 0;
    // Names point into index_, whose keys stay put while the player lives, so recording
    // what plays copies no string.
    const std::string* lastPlayed_ = nullptr;  // null before anything played
};

}  // namespace eng
