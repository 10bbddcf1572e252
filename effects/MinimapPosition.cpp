/*
 * Scales the view point to the rectangle, then moves the origin to its centre: in a 200 by 100
 * rectangle, (0.75, 0.5) gives (50, 0).
 */
#include "effects/MinimapPosition.h"

#include "engine/ui/UI.h"

namespace prowl {

eng::Vec3 MinimapPosition::Calculate(eng::Vec3 viewPoint, eng::Vec2 rectSize) {
    const float w = rectSize.x, h = rectSize.y;
    return {viewPoint.x * w - w * 0.5f, viewPoint.y * h - h * 0.5f, 0};
}

eng::Vec3 MinimapPosition::Calculate(eng::Vec3 viewPoint, const eng::UIRect& rect) {
    return Calculate(viewPoint, rect.size);
}

}  // namespace prowl
