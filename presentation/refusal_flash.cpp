#include "presentation/refusal_flash.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/reflect.h"
#include "presentation/feedback_sound.h"

namespace mk::game {

Ref<RefusalFlash> RefusalFlash::instance;

void RefusalFlash::Reflect(TypeBuilder<RefusalFlash>& b) {
    using R = RefusalFlash;
    b.Field("flashMaterial", &R::flashMaterial)
        .Field("refusalSound", &R::refusalSound)
        .Field("volume", &R::volume)
        .Field("flashSeconds", &R::flashSeconds)
        .Field("lastRefused", &R::lastRefused)
        .Field("refusals", &R::refusals);
}

void RefusalFlash::Report(SceneObject* what) {
    RefusalFlash* self = instance.get();
    if (self && what && self->isActiveAndEnabled()) self->Refused(*what);
}

void RefusalFlash::Refused(SceneObject& what) {
    lastRefused = what.name();
    ++refusals;
    if (soundFrame_ != engine().frameCount()) {
        soundFrame_ = engine().frameCount();
        PlayFeedbackSound(refusalSound.get(), volume);
    }
    Material* flash = flashMaterial.get();
    if (!flash) return;
    const uint64_t id = nextFlash_++;
    for (MeshRenderer* r : what.GetComponentsInChildren<MeshRenderer>()) {
        // A renderer already flashing keeps the material it had before its first flash.
        auto it = std::find_if(lit_.begin(), lit_.end(), [r](const Lit& l) { return l.renderer.get() == r; });
        if (it != lit_.end()) {
            it->flash = id;
            continue;
        }
        lit_.push_back({Ref<MeshRenderer>(r), r->material, id});
        r->SetMaterial(flash);
    }
    StartSequence(EndFlashAfter(id, flashSeconds));
}

Sequence RefusalFlash::EndFlashAfter(uint64_t flash, float seconds) {
    co_await Seconds(seconds);
    EndFlash(flash);
}

void RefusalFlash::EndFlash(uint64_t flash) {
    std::erase_if(lit_, [&](const Lit& l) {
        if (flash != 0 && l.flash != flash) return false;
        // Whatever changed the material meanwhile (the tile's highlight) is left alone.
        if (MeshRenderer* r = l.renderer.get(); r && r->material.get() == flashMaterial.get()) r->SetMaterial(l.before.get());
        return true;
    });
}

bool RefusalFlash::flashing(const SceneObject& what) const {
    return std::any_of(lit_.begin(), lit_.end(), [&](const Lit& l) {
        const MeshRenderer* r = l.renderer.get();
        return r && r->object().transform().IsChildOf(&what.transform());
    });
}

void RefusalFlash::OnDisable() { EndFlash(0); }

}  // namespace mk::game
