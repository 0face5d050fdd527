/*
 * Places child rects side by side by summing their widths, then walking them again with a running
 * left edge.
 */
#include "platform/ui_row_layout.h"

#include <algorithm>
#include <vector>

#include "platform/reflect.h"
#include "platform/ui_rect.h"

namespace mk {

void UIRowLayout::Reflect(TypeBuilder<UIRowLayout>& b) {
    b.Field("spacing", &UIRowLayout::spacing).Field("fitWidth", &UIRowLayout::fitWidth).Method("Arrange", &UIRowLayout::Arrange);
}

void UIRowLayout::Arrange() {
    std::vector<UIRect*> row;
    for (Transform* child : transform().children())
        if (UIRect* r = child->object().GetComponent<UIRect>(); r && child->object().activeSelf()) row.push_back(r);
    float width = 0;
    for (const UIRect* r : row) width += r->sizeDelta.x;
    // There is one gap fewer than children; the max keeps an empty row from wrapping the unsigned
    // subtraction.
    width += spacing * static_cast<float>(std::max<size_t>(row.size(), 1) - 1);
    UIRect* own = object().GetComponent<UIRect>();
    // With unequal x anchors sizeDelta is not the width itself, so it is left alone.
    if (fitWidth && own && own->anchorMin.x == own->anchorMax.x) own->sizeDelta.x = width;
    // Each child hangs from the row's left edge, so the row needs no width of its own.
    float left = 0;
    for (UIRect* r : row) {
        r->anchorMin.x = r->anchorMax.x = 0.0f;
        // The offset locates the pivot: a 100-wide child at left 20 with pivot 0.5 gets 70.
        r->anchoredPosition.x = left + r->sizeDelta.x * r->pivot.x;
        left += r->sizeDelta.x + spacing;
    }
}

}  // namespace mk
