#pragma once
// Sound for clips the game plays. The game's clips are names with a length, with no
// samples behind them, so each name gets a short synthesised voice of its own: a pitch
// and timbre picked from the name, a soft attack and a decay over the clip's length.
// ToneMixer mixes the voices (mono float samples); SdlAudioOut feeds it to an SDL audio
// device from the engine's AudioOutput hooks and applies the listener volume as it
// mixes, so changing the volume reaches sounds already playing.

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

// Opens the default SDL audio device (when there is one) and becomes the engine's audio
// output. Without a device the game plays silently.
class SdlAudioOut : public eng::AudioOutput {
public:
    SdlAudioOut();
    ~SdlAudioOut() override;
    bool open();
    bool isOpen() const { return device_ != 0; }
    // The listener volume as the mixer thread sees it; call once per frame.
    void syncVolume();

    void onPlay(const std::string& clip, float volume, bool loop) override;
    void onStop(const std::string& clip) override;

    const ToneMixer& mixer() const { return mixer_; }

private:
    static void callback(void* self, uint8_t* stream, int len);
    uint32_t device_ = 0;
    ToneMixer mixer_;
    std::mutex lock_;
    std::atomic<float> master_{1.f};
};

}  // namespace desk
