#include "engine/render/Material.h"

namespace eng {

namespace {
template <class Map, class V>
V lookup(const Map& m, const std::string& key, V fallback) {
    auto it = m.find(key);
    return it == m.end() ? fallback : it->second;
}
}  // namespace

Color Material::getColor(const std::string& prop) const { return lookup(colors, prop, Color::white()); }

float Material::getFloat(const std::string& prop) const { return lookup(floats, prop, 0.f); }

Vec2 Material::getTextureOffset(const std::string& slot) const { return lookup(textureOffsets, slot, Vec2{0, 0}); }

Vec2 Material::getTextureScale(const std::string& slot) const { return lookup(textureScales, slot, Vec2{1, 1}); }

bool Material::hasProperty(const std::string& prop) const {
    return colors.count(prop) || floats.count(prop) || textureOffsets.count(prop) || textureScales.count(prop);
}

}  // namespace eng
