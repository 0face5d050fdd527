/*
 * Registers the engine's component and asset types by naming each one as a template argument in a
 * single function, so the headers above must declare every type listed.
 */
#include "platform/platform_types.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/mesh_renderer.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/ui_rect.h"
#include "platform/ui_row_layout.h"
#include "platform/reflect.h"

namespace mk {

void RegisterPlatformTypes() {
    RegisterComponent<Camera>();
    RegisterComponent<UIRect>();
    // Physics types are registered by their own function, at this point in the sequence, so none
    // of them is named in this list.
    RegisterPhysicsTypes();
    RegisterAsset<AnimatorController>();
    RegisterComponent<Animator>();
    RegisterAsset<AudioClip>();
    RegisterComponent<AudioSource>();
    RegisterComponent<Canvas>();
    RegisterComponent<UIImage>();
    RegisterComponent<UIText>();
    RegisterComponent<UIButton>();
    RegisterComponent<UIRowLayout>();
    RegisterAsset<Material>();
    RegisterComponent<MeshRenderer>();
}

}  // namespace mk
