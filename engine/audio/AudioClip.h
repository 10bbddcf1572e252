#pragma once
// Sound clips as the logic sees them: a name and a length in seconds. The samples live
// with the front end. AudioLibrary maps names to shared, immutable clips.

#include <map>
#include <memory>
#include <string>

namespace eng {

struct AudioClip {
    std::string name;
    float length = 1;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

inline AudioClipRef makeAudioClip(std::string name, float length = 1) {
    return std::make_shared<const AudioClip>(AudioClip{std::move(name), length});
}

class AudioLibrary {
public:
    AudioClipRef get(const std::string& name) const;  // null when unknown
    void add(AudioClipRef clip);                      // replaces by name; null ignored
    bool has(const std::string& name) const { return clips_.count(name) != 0; }
    void clear() { clips_.clear(); }
    std::size_t size() const { return clips_.size(); }

private:
    std::map<std::string, AudioClipRef> clips_;
};

// The process-wide library the data loader fills.
AudioLibrary& audioClips();

}  // namespace eng
