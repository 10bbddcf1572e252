/*
 * A map from name to shared clip, with one process-wide instance built on the first call to
 * `clips()`.
 */
#include "engine/anim/AnimationClip.h"

namespace eng {

ClipRef ClipLibrary::get(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

void ClipLibrary::add(ClipRef clip) {
    if (!clip) return;
    // `std::move` is only a cast, so `clip->name` is still readable here.
    clips_[clip->name] = std::move(clip);
}

ClipLibrary& clips() {
    static ClipLibrary library;
    return library;
}

}  // namespace eng
