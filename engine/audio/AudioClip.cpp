/*
 * Keeps shared sound clips by name in one process-wide library, which is created on the first call
 * to audioClips().
 */
#include "engine/audio/AudioClip.h"

namespace eng {

AudioClipRef AudioLibrary::get(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

void AudioLibrary::add(AudioClipRef clip) {
    if (!clip) return;
    clips_[clip->name] = std::move(clip);
}

AudioLibrary& audioClips() {
    static AudioLibrary library;
    return library;
}

}  // namespace eng
