/*
 * Copies a set of layout numbers from content onto the UIRect of the same object, once. Reflect
 * makes the numbers loadable and attaches the check that reports an object without a UIRect;
 * OnFirstFrame then does the copying.
 */
#include "presentation/ancor_set_script.h"

#include "platform/content.h"
#include "platform/reflect.h"
#include "platform/ui_rect.h"

namespace mk::game {

void AncorSetScript::Reflect(TypeBuilder<AncorSetScript>& b) {
    using A = AncorSetScript;
    b.Field("x", &A::x)
        .Field("y", &A::y)
        .Field("aminx", &A::aminx)
        .Field("aminy", &A::aminy)
        .Field("amaxx", &A::amaxx)
        .Field("amaxy", &A::amaxy)
        .Field("apivotx", &A::apivotx)
        .Field("apivoty", &A::apivoty)
        .ContentRule(&A::CheckContent);
}

void AncorSetScript::CheckContent(ContentCheck& check) const {
    if (!object().GetComponent<UIRect>())
        check.Problem("", "sits on '" + object().name() + "', which has no UIRect to anchor");
}

void AncorSetScript::OnFirstFrame() {
    UIRect* rect = object().GetComponent<UIRect>();
    if (!rect) return;
    // Changing the fields after this first frame has no effect, since nothing here copies them
    // again.
    rect->anchoredPosition = vec2(x, y);
    rect->anchorMin = vec2(aminx, aminy);
    rect->anchorMax = vec2(amaxx, amaxy);
    rect->pivot = vec2(apivotx, apivoty);
}

}  // namespace mk::game
