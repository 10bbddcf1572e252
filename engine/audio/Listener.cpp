/*
 * Keeps the master volume and the output pointer in two globals behind plain accessors.
 */
#include "engine/audio/Listener.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace eng {

namespace {
float gVolume = 1;
AudioOutput* gOutput = nullptr;
}  // namespace

float Listener::volume() { return gVolume; }

// NaN fails ordered comparisons, so a clamp could pass it on; it becomes 0 here.
void Listener::setVolume(float v) { gVolume = std::isnan(v) ? 0.f : mathf::clamp01(v); }

void setAudioOutput(AudioOutput* out) { gOutput = out; }

AudioOutput* audioOutput() { return gOutput; }

}  // namespace eng
