#pragma once
// Animation clips as the game sees them: a name, a length in seconds and what happens
// at the end. Clips are shared and immutable (ClipRef); the pose data itself lives with
// the front end, the logic only needs names and timing. ClipLibrary maps names to clips
// so data files can refer to clips by name.

#include <map>
#include <memory>
#include <string>

namespace eng {

struct AnimationClip {
    std::string name;
    float length = 1;
    enum class Wrap { Once, Loop, ClampForever } wrap = Wrap::Loop;
};

using ClipRef = std::shared_ptr<const AnimationClip>;

inline ClipRef makeClip(std::string name, float length = 1, AnimationClip::Wrap wrap = AnimationClip::Wrap::Loop) {
    return std::make_shared<const AnimationClip>(AnimationClip{std::move(name), length, wrap});
}

class ClipLibrary {
public:
    // Null when unknown.
    ClipRef get(const std::string& name) const;
    // Replaces any clip of the same name; null is ignored.
    void add(ClipRef clip);
    bool has(const std::string& name) const { return clips_.count(name) != 0; }
    void clear() { clips_.clear(); }
    std::size_t size() const { return clips_.size(); }

private:
    std::map<std::string, ClipRef> clips_;
};

// The process-wide library the data loader fills.
ClipLibrary& clips();

}  // namespace eng
