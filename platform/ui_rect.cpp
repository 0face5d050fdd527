#include "platform/ui_rect.h"

namespace mk {

void UIRect::Reflect(TypeBuilder<UIRect>& b) {
    b.Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("anchoredPosition", &UIRect::anchoredPosition)
        .Field("sizeDelta", &UIRect::sizeDelta);
}

}  // namespace mk
