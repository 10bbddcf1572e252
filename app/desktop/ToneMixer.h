#pragma once
// Sound for clips the game plays. The game's clips are names with a length, with no
// samples behind them, so each name gets a short synthesised voice of its own: a pitch
// and timbre picked from the name, a soft attack and a decay over the clip's length.
// ToneMixer mixes the voices (mono float samples); ToneOutput is the engine's AudioOutput
// that plays the game's clips on it and mixes them into whatever buffer the window layer's
// sound device asks for (an SDL audio callback, the browser's Web Audio), applying the
// listener volume as it mixes, so changing the volume reaches sounds already playing.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/Listener.h"

namespace desk {

class ToneMixer {
public:
    static constexpr float kMaxOneShotSeconds = 3.f;
    static constexpr std::size_t kMaxVoices = 24;

    explicit ToneMixer(int sampleRate = 48000) : rate_(sampleRate) {}

    // Starts a voice; `length` in seconds (the clip's), `loop` keeps it until stop().
    void play(const std::string& clip, float length, float volume, bool loop);
    void stop(const std::string& clip);
    void stopAll();
    // Adds `frames` mono samples to out (which is overwritten), scaled by `master`.
    void mix(float* out, int frames, float master);
    std::size_t voices() const { return voices_.size(); }

    // The pitch a clip name sounds at, in Hz (stable for a name).
    static float pitchOf(const std::string& clip);

private:
    struct Voice {
        std::string clip;
        float freq, volume, length;
        bool loop;
        uint32_t timbre;
        double t = 0;
    };
    int rate_;
    std::vector<Voice> voices_;
};

// The game's sound, mixed for a device of the window layer. The device may pull from
// another thread: starting and stopping clips and mixing take turns.
class ToneOutput : public eng::AudioOutput {
public:
    explicit ToneOutput(int sampleRate) : mixer_(sampleRate) {}
    ~ToneOutput() override;
    // Becomes the engine's audio output (clips played from now on are heard).
    void install();
    // The listener volume as the device's thread sees it; call once per frame.
    void syncVolume();
    // `frames` mono samples of what is playing now.
    void mix(float* out, int frames);

    void onPlay(const std::string& clip, float volume, bool loop) override;
    void onStop(const std::string& clip) override;

    const ToneMixer& mixer() const { return mixer_; }

private:
    ToneMixer mixer_;
    std::mutex lock_;
    std::atomic<float> master_{1.f};
};

}  // namespace desk
