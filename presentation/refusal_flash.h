#pragma once
// Feedback for a drop the board refuses: a tile or a tower that refused it shows the flash
// material for a moment, and the soft refusal sound plays (once a frame, however many refused
// together). The placement and the merge report their refusals here.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/mesh_renderer.h"
#include "platform/sequence.h"

namespace mk::game {

class RefusalFlash : public Component {
    MK_TYPE(RefusalFlash)
public:
    static Ref<RefusalFlash> instance;

    Ref<Material> flashMaterial;
    Ref<AudioClip> refusalSound;
    float volume = 0.6f;
    float flashSeconds = 0.35f;

    // What refused last, and how many refusals were shown.
    std::string lastRefused;
    int32_t refusals = 0;

    void OnCreate() override { instance = this; }
    void OnDisable() override;

    // The tile or tower `what` refused a drop.
    void Refused(SceneObject& what);
    // Reaches the live instance, if there is one.
    static void Report(SceneObject* what);

    bool flashing(const SceneObject& what) const;

private:
    struct Lit {
        Ref<MeshRenderer> renderer;
        Ref<Material> before;
        uint64_t flash = 0;  // which flash lit it
    };
    Sequence EndFlashAfter(uint64_t flash, float seconds);
    void EndFlash(uint64_t flash);

    std::vector<Lit> lit_;
    uint64_t nextFlash_ = 1;
    uint64_t soundFrame_ = ~uint64_t(0);
};

}  // namespace mk::game
