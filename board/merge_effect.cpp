#include "board/merge_effect.h"

#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/tween.h"

namespace mk::game {

void MergeEffect::Reflect(TypeBuilder<MergeEffect>& b) { b.Field("mergeParticles", &MergeEffect::mergeParticles); }

void MergeEffect::OnFirstFrame() {
    if (SceneObject* particles = mergeParticles.get()) {
        particles->SetActive(true);
        // Left where the merge happened, also when the tower moves on.
        particles->transform().SetParent(nullptr, true);
    }
    engine().tweens().PunchScale(object(), vec3(1.0f), 0.5f, 10, 1.0f).SetEase(Ease::Linear);
}

}  // namespace mk::game
