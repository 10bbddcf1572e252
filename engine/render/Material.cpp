#include "engine/render/Material.h"

namespace eng {

namespace {
template <class Map, class V>
V lookup(const Map& m, const std::string& key, V fallback) {
    auto it = m.find(key);
    return it == m.end() ? fallback : it->second;
}
}  // namespace

// Materials live in shared pointers and are never const objects; a read that settles
// changes what the properties already stand for, not what they say.
void Material::settle() const {
    if (pending_.waiting()) pending_.settle(const_cast<Material&>(*this));
}

Color Material::getColor(const std::string& prop) const {
    settle();
    return lookup(colors, prop, Color::white());
}

float Material::getFloat(const std::string& prop) const {
    settle();
    return lookup(floats, prop, 0.f);
}

Vec2 Material::getTextureOffset(const std::string& slot) const {
    settle();
    return lookup(textureOffsets, slot, Vec2{0, 0});
}

Vec2 Material::getTextureScale(const std::string& slot) const {
    settle();
    return lookup(textureScales, slot, Vec2{1, 1});
}

bool Material::hasProperty(const std::string& prop) const {
    settle();
    return colors.count(prop) || floats.count(prop) || textureOffsets.count(prop) || textureScales.count(prop);
}

}  // namespace eng
