#pragma once
// Where a point of the view lands on the minimap panel: the minimap package hands
// in a view point (x, y as fractions of the view, 0..1) and the panel's rectangle,
// and gets the point measured from the rectangle's centre in its own units.

#include "engine/math/Vec.h"

namespace eng {
class UIRect;
}

namespace prowl {

struct MinimapPosition {
    static eng::Vec3 Calculate(eng::Vec3 viewPoint, eng::Vec2 rectSize);
    static eng::Vec3 Calculate(eng::Vec3 viewPoint, const eng::UIRect& rect);
};

}  // namespace prowl
