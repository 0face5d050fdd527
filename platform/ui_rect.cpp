/*
 * Turns an element's anchors, pivot, offset and size into a pixel rectangle, and a screen point
 * back into an offset. Layout is the pure arithmetic on a given parent rect; the canvas and screen
 * queries start from the owning object and go through the placement helpers instead.
 * SetScreenPosition runs the other way, writing only the anchored position.
 */
#include "platform/ui_rect.h"

#include "platform/ui.h"
#include "platform/reflect.h"

namespace mk {

void UIRect::Reflect(TypeBuilder<UIRect>& b) {
    b.Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("anchoredPosition", &UIRect::anchoredPosition)
        .Field("sizeDelta", &UIRect::sizeDelta)
        .Field("followTransform", &UIRect::followTransform);
}

PixelRect UIRect::Layout(const PixelRect& parent, const vec2& anchorMin, const vec2& anchorMax,
                         const vec2& pivot, const vec2& anchoredPosition, const vec2& sizeDelta) {
    const vec2 a0 = parent.PointAt(anchorMin);
    const vec2 a1 = parent.PointAt(anchorMax);
    const vec2 size = (a1 - a0) + sizeDelta;
    // Products are per axis. On one axis, a parent from 0 to 1000 with both anchors 0.5, pivot
    // 0.5, offset 10 and size delta 100 gives a pivot point of 510 and a rect from 460 to 560.
    const vec2 pivotPoint = a0 + (a1 - a0) * pivot + anchoredPosition;
    return PixelRect::FromMinSize(pivotPoint - pivot * size, size);
}

PixelRect UIRect::RectIn(const PixelRect& parent) const {
    return Layout(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

vec2 UIRect::AnchorReference(const PixelRect& parent) const {
    const vec2 a0 = parent.PointAt(anchorMin);
    const vec2 a1 = parent.PointAt(anchorMax);
    return a0 + (a1 - a0) * pivot;
}

void UIRect::Stretch() {
    anchorMin = vec2(0.0f);
    anchorMax = vec2(1.0f);
    anchoredPosition = vec2(0.0f);
    sizeDelta = vec2(0.0f);
}

PixelRect UIRect::canvasRect() const { return PlacementOf(object()).canvasRect(); }

PixelRect UIRect::screenRect() const { return ScreenRectOf(object()); }

vec3 UIRect::screenPosition() const {
    const UiPlacement p = PlacementOf(object());
    return vec3(p.ToCanvas(p.pivotPoint) * CanvasScaleOf(object()), 0.0f);
}

void UIRect::SetScreenPosition(const vec3& screenPoint) {
    const UiPlacement parent = ParentPlacementOf(object());
    const float scale = CanvasScaleOf(object());
    // A scale of zero or below is replaced by 1, which avoids dividing by zero.
    const vec2 canvasPoint = vec2(screenPoint) / (scale > 0 ? scale : 1.0f);
    // Layout adds the offset to this same reference point, so subtracting it here inverts that
    // step.
    anchoredPosition = parent.FromCanvas(canvasPoint) - AnchorReference(parent.rect);
}

bool UIRect::ContainsScreenPoint(const vec2& screenPoint) const { return screenRect().Contains(screenPoint); }

}  // namespace mk
