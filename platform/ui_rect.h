#pragma once
// The rectangle of a UI element on the canvas, in reference pixels (1080 x 1920, portrait).
// Anchors are fractions of the parent rect; the anchored position is the offset of the pivot
// from the anchor point.
//
// Layout, for a parent rect P:
//   anchor corners   a0 = P.min + anchorMin * P.size,  a1 = P.min + anchorMax * P.size
//   size             (a1 - a0) + sizeDelta        (equal anchors: sizeDelta is the size)
//   pivot point      lerp(a0, a1, pivot) + anchoredPosition
//   rect             pivot point - pivot * size  ..  + size
// The object's local scale scales the element (and its children) about its pivot point; its
// transform position and rotation play no part. Screen pixels have their origin bottom-left.
#include "platform/component.h"

namespace mk {

// An axis-aligned rectangle in pixels.
struct PixelRect {
    vec2 min{0.0f};
    vec2 max{0.0f};

    static PixelRect FromMinSize(const vec2& min, const vec2& size) { return {min, min + size}; }
    vec2 size() const { return max - min; }
    vec2 center() const { return (min + max) * 0.5f; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    // The point at fractions (0..1, 0..1) of the rect.
    vec2 PointAt(const vec2& fraction) const { return min + fraction * size(); }
    // Half-open, so two rects that share an edge never both hold a point on it.
    bool Contains(const vec2& p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    bool operator==(const PixelRect&) const = default;
};

class UIRect : public Component {
    MK_TYPE(UIRect)
public:
    vec2 anchorMin{0.5f, 0.5f};
    vec2 anchorMax{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 anchoredPosition{0.0f, 0.0f};
    vec2 sizeDelta{100.0f, 100.0f};
    // Placed by the transform instead of the anchors: its world x and y are the pivot point in
    // canvas pixels (icons that fly between parts of the HUD by transform tweens).
    bool followTransform = false;

    // The layout rule above, on its own.
    static PixelRect Layout(const PixelRect& parent, const vec2& anchorMin, const vec2& anchorMax,
                            const vec2& pivot, const vec2& anchoredPosition, const vec2& sizeDelta);
    // This element's rect inside a parent rect (before any scaling).
    PixelRect RectIn(const PixelRect& parent) const;
    // The point in the parent rect that the anchored position is measured from.
    vec2 AnchorReference(const PixelRect& parent) const;
    void SetAnchors(const vec2& min, const vec2& max) { anchorMin = min; anchorMax = max; }
    // Anchors at the parent's corners, zero size change, no offset: fills the parent.
    void Stretch();

    // Where the element is, through its parents up to its canvas (see ui.h).
    PixelRect canvasRect() const;  // canvas pixels
    PixelRect screenRect() const;  // screen pixels
    // The pivot point in screen pixels (z 0).
    vec3 screenPosition() const;
    // Moves the element so that its pivot lands on a screen point (z ignored); changes the
    // anchored position only.
    void SetScreenPosition(const vec3& screenPoint);
    bool ContainsScreenPoint(const vec2& screenPoint) const;
};

}  // namespace mk
