#pragma once
// A material: named colour and float properties plus per-texture-slot offset and scale.
// Materials are shared (MaterialRef): writing one shows on every object that uses it;
// an object wanting its own look copies the Material first.
// A material can be animated on demand (OnDemand.h): the getters and setters bring its
// properties up to date first, so read and write them through those.

#include <map>
#include <memory>
#include <string>

#include "engine/math/Vec.h"
#include "engine/render/OnDemand.h"

namespace eng {

class Material {
public:
    static constexpr const char* kMainColor = "_Color";
    static constexpr const char* kMainTexture = "_MainTex";

    std::string name;
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;
    std::map<std::string, Vec2> textureOffsets;
    std::map<std::string, Vec2> textureScales;

    Material() = default;
    explicit Material(std::string n) : name(std::move(n)) {}

    void setColor(const std::string& prop, Color c) {
        settle();
        colors[prop] = c;
    }
    Color getColor(const std::string& prop) const;  // white when unset
    void setFloat(const std::string& prop, float v) {
        settle();
        floats[prop] = v;
    }
    float getFloat(const std::string& prop) const;  // 0 when unset
    void setTextureOffset(const std::string& slot, Vec2 o) {
        settle();
        textureOffsets[slot] = o;
    }
    Vec2 getTextureOffset(const std::string& slot) const;  // (0, 0) when unset
    void setTextureScale(const std::string& slot, Vec2 s) {
        settle();
        textureScales[slot] = s;
    }
    Vec2 getTextureScale(const std::string& slot) const;  // (1, 1) when unset
    // A colour, float or texture slot of that name has been set.
    bool hasProperty(const std::string& prop) const;

    Color color() const { return getColor(kMainColor); }
    void setColor(Color c) { setColor(kMainColor, c); }

    // `p` has a newer result for these properties; it runs at the next read or write.
    void markPending(Producer<Material>* p) { pending_.mark(p); }
    void forgetPending(const Producer<Material>* p) { pending_.forget(p); }
    // Lets every waiting producer write its latest result.
    void settle() const;

private:
    mutable OnDemand<Material> pending_;
};

using MaterialRef = std::shared_ptr<Material>;

inline MaterialRef makeMaterial(std::string name = {}) { return std::make_shared<Material>(std::move(name)); }

}  // namespace eng
