#pragma once
// The playback state of one audio source: a main clip that play()/stop() control (and
// that can loop), plus one-shots layered over it that never replace the main clip.
// update(dt) ends non-looping playback once the clip's length has elapsed. Every
// playback request is recorded (a ring of recent ones and a running total) and passed
// to the process-wide AudioOutput when one is installed.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Pool.h"
#include "engine/core/Ring.h"

namespace eng {

struct PlayEvent {
    std::string clip;
    bool oneShot = false;
    float volume = 1;  // the source's volume, times a one-shot's scale
};

class AudioPlayer {
public:
    static constexpr std::size_t kEventCapacity = 64;

    AudioClipRef clip;  // may be null; play() then does nothing
    float volume = 1;
    bool loop = false;

    // Starts the main clip from its beginning (restarting it if it was playing).
    void play();
    // Stops the main clip and every one-shot.
    void stop();
    // The main clip or any one-shot is sounding.
    bool isPlaying() const { return playing_ || !oneShots_.empty(); }
    bool isPlayingMain() const { return playing_; }
    std::size_t activeOneShots() const { return oneShots_.size(); }
    // Seconds into the main clip.
    float time() const { return time_; }

    // Plays `c` once over whatever is playing; null is ignored.
    void playOneShot(AudioClipRef c, float volumeScale = 1);

    void update(float dt);

    const Ring<PlayEvent, kEventCapacity>& events() const { return events_; }  // oldest first
    std::uint64_t playCount() const { return playCount_; }

private:
    struct OneShot {
        AudioClipRef clip;
        float remaining;
    };
    void record(const std::string& name, bool oneShot, float volume);

    bool playing_ = false;
    float time_ = 0;
    // From the pool: a source's first one-shot takes memory another source gave back.
    std::vector<OneShot, pool::Allocator<OneShot>> oneShots_;
    Ring<PlayEvent, kEventCapacity> events_;
    std::uint64_t playCount_ = 0;
};

}  // namespace eng
