/*
 * Synthesises a decaying tone for each playing clip, with pitch and timbre taken from a hash of
 * its name, and sums the tones into the device's buffer. ToneOutput passes the engine's play and
 * stop calls to the mixer under the lock that mixing also takes, so the voice list never changes
 * in the middle of a buffer. The volume travels separately through an atomic.
 */
#include "app/desktop/ToneMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace desk {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// 32-bit FNV-1a; the unsigned multiplication is meant to wrap.
uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

float ToneMixer::pitchOf(const std::string& clip) {
    // A pentatonic scale over three octaves keeps any two sounds pleasant together.
    static const int kSteps[] = {0, 2, 4, 7, 9};
    uint32_t h = hashName(clip);
    // The remainder picks the step and the quotient the octave. A hash of 13 gives step 7 and
    // octave 2, so note 31, about 1175 Hz.
    int note = kSteps[h % 5] + 12 * static_cast<int>((h / 5) % 3);
    return 196.f * std::pow(2.f, note / 12.f);
}

void ToneMixer::play(const std::string& clip, float length, float volume, bool loop) {
    // When full, the oldest voice makes room, even a looping one.
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    Voice v;
    v.clip = clip;
    v.freq = pitchOf(clip);
    v.volume = std::clamp(volume, 0.f, 1.f);
    // Never zero, which mix relies on when it divides by the length.
    v.length = std::clamp(length > 0 ? length : 0.5f, 0.05f, kMaxOneShotSeconds);
    v.loop = loop;
    v.timbre = hashName(clip) >> 8;
    voices_.push_back(v);
}

void ToneMixer::stop(const std::string& clip) {
    std::erase_if(voices_, [&](const Voice& v) { return v.clip == clip; });
}

void ToneMixer::stopAll() { voices_.clear(); }

void ToneMixer::mix(float* out, int frames, float master) {
    std::fill(out, out + frames, 0.f);
    const double dt = 1.0 / rate_;
    for (Voice& v : voices_) {
        bool square = v.timbre & 1, vibrato = v.timbre & 2;
        for (int i = 0; i < frames; ++i) {
            double t = v.t + i * dt;
            // Only the envelope restarts with each pass; the sine runs on `t`.
            double local = v.loop ? std::fmod(t, v.length) : t;
            if (!v.loop && local >= v.length) break;
            // 10 ms attack, then an exponential decay that is near silent at the clip's end.
            double env = std::min(1.0, local / 0.01) * std::exp(-4.0 * local / v.length);
            double f = v.freq * (vibrato ? 1.0 + 0.01 * std::sin(kTwoPi * 5 * t) : 1.0);
            double s = std::sin(kTwoPi * f * t);
            // The weights add up to 1, so the overtones can't exceed the plain sine's peak.
            if (square) s = 0.6 * s + 0.25 * std::sin(kTwoPi * 2 * f * t) + 0.15 * std::sin(kTwoPi * 3 * f * t);
            out[i] += static_cast<float>(0.25 * v.volume * env * s);
        }
        // Advances by the whole buffer even after an early break, so a finished voice is erased
        // below.
        v.t += frames * dt;
    }
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.t >= v.length; });
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i] * master, -1.f, 1.f);
}

ToneOutput::~ToneOutput() {
    // Leaves an output installed later in place.
    if (eng::audioOutput() == this) eng::setAudioOutput(nullptr);
}

void ToneOutput::install() {
    syncVolume();
    eng::setAudioOutput(this);
}

void ToneOutput::syncVolume() { master_.store(eng::Listener::volume()); }

void ToneOutput::onPlay(const std::string& clip, float volume, bool loop) {
    float length = 0.5f;
    // Looked up before locking, so the device's thread isn't kept waiting for it.
    if (auto c = eng::audioClips().get(clip)) length = c->length;
    std::lock_guard g(lock_);
    mixer_.play(clip, length, volume, loop);
}

void ToneOutput::onStop(const std::string& clip) {
    std::lock_guard g(lock_);
    mixer_.stop(clip);
}

void ToneOutput::mix(float* out, int frames) {
    std::lock_guard g(lock_);
    mixer_.mix(out, frames, master_.load());
}

}  // namespace desk
