#pragma once
// The single, process-wide audio listener: a master volume, and an optional sink that a
// front end installs to turn playback requests into sound. Without a sink, playback is
// pure bookkeeping (the headless game and the tests).

#include <string>

namespace eng {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // `volume` is the source's own volume; the sink applies Listener::volume() itself so
    // that a later change of the master volume reaches sounds already playing.
    virtual void onPlay(const std::string& clip, float volume, bool loop) = 0;
    virtual void onStop(const std::string& clip) = 0;
};

class Listener {
public:
    static float volume();
    static void setVolume(float v);  // clamped to [0, 1]
};

// Not owned; null (the default) disables output.
void setAudioOutput(AudioOutput* out);
AudioOutput* audioOutput();

}  // namespace eng
