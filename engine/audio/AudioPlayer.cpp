/*
 * Tracks the playback of one source by counting time, without touching samples. play() and
 * playOneShot() log each request and then tell the installed output, if there is one, while
 * update() moves the clocks and ends what has run out. The main clip counts up, and one-shots
 * count down independently.
 */
#include "engine/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Listener.h"

namespace eng {

void AudioPlayer::record(const std::string& name, bool oneShot, float volume) {
    PlayEvent& e = events_.next();
    e.clip = name;
    e.oneShot = oneShot;
    e.volume = volume;
    ++playCount_;
}

void AudioPlayer::play() {
    if (!clip) return;
    playing_ = true;
    time_ = 0;
    record(clip->name, false, volume);
    if (AudioOutput* out = audioOutput()) out->onPlay(clip->name, volume, loop);
}

void AudioPlayer::stop() {
    AudioOutput* out = audioOutput();
    if (playing_ && clip && out) out->onStop(clip->name);
    for (const OneShot& s : oneShots_)
        if (out) out->onStop(s.clip->name);
    playing_ = false;
    time_ = 0;
    oneShots_.clear();
}

void AudioPlayer::playOneShot(AudioClipRef c, float volumeScale) {
    if (!c) return;
    record(c->name, true, volume * volumeScale);
    if (AudioOutput* out = audioOutput()) out->onPlay(c->name, volume * volumeScale, false);
    oneShots_.push_back({std::move(c), 0});
    // Read through the stored clip, because c has just been moved from.
    oneShots_.back().remaining = oneShots_.back().clip->length;
}

void AudioPlayer::update(float dt) {
    if (playing_) {
        // A clip swapped out for null while playing simply ends.
        if (!clip) {
            playing_ = false;
            time_ = 0;
        } else {
            time_ += dt;
            float len = clip->length;
            if (time_ >= len) {
                if (loop && len > 0) {
                    // Keeps the overshoot so loops don't drift: 2.5 s into a 1 s clip becomes 0.5.
                    // A zero-length clip ends instead, even when looping.
                    time_ = std::fmod(time_, len);
                } else {
                    playing_ = false;
                    time_ = 0;
                }
            }
        }
    }
    for (OneShot& s : oneShots_) s.remaining -= dt;
    std::erase_if(oneShots_, [](const OneShot& s) { return s.remaining <= 0; });
}

}  // namespace eng
