/*
 * Runs a pickup from activation to its flight across the screen. OnFirstFrame collects the camera,
 * bar and target through the ReferenceManager. ActivateApple starts the Apple sequence, which lets
 * physics take the object, waits, and clones an icon at its screen position. While the sequence
 * holds startMoving true, OnFrame eases that icon toward the target.
 */
#include "presentation/being_apple.h"

#include <algorithm>

#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/mesh_renderer.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "presentation/currency_animation_handler.h"
#include "presentation/ui_manager.h"
#include "platform/reflect.h"

namespace mk::game {

void BeingApple::Reflect(TypeBuilder<BeingApple>& b) {
    b.Field("Prefb", &BeingApple::Prefb).Method("ActivateApple", &BeingApple::ActivateApple);
}

void BeingApple::OnFirstFrame() {
    // Any missing link ends the lookup and leaves the later references empty; the code using them
    // checks again.
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (!registry) return;
    UIManager* hud = registry->uiManager.get();
    UIRect* bar = hud ? hud->CoinTextParent.get() : nullptr;
    if (!bar) return;
    barParent = &bar->object();
    GameManager* manager = registry->gameManager.get();
    if (!manager) return;
    Cam = manager->mainCamera;
    CurrencyAnimationHandler* coins = registry->CurrencyAnimationHandler.get();
    if (!coins) return;
    targetPos = coins->CoinTarget;
}

void BeingApple::OnFrame() {
    if (!startMoving) return;
    SceneObject* icon = clone.get();
    SceneObject* target = targetPos.get();
    if (!icon || !target) return;
    // Each frame covers a share of the remaining distance, so the icon slows as it nears. At 60
    // frames a second the share is about 0.083; a 0.3 second frame would give 1.5, and the clamp
    // stops it from overshooting.
    const float t = std::clamp(engine().deltaTime() * 5.0f, 0.0f, 1.0f);
    const vec3 from = icon->transform().localPosition();
    icon->transform().SetLocalPosition(from + (target->transform().localPosition() - from) * t);
}

void BeingApple::ActivateApple() {
    if (IsCollected) return;
    // Set before the sequence starts and not reset here, so further calls do nothing.
    IsCollected = true;
    StartSequence(Apple(), "Apple");
}

Sequence BeingApple::Apple() {
    Rigidbody* body = object().GetComponent<Rigidbody>();
    if (!body) co_return;
    body->isKinematic = false;
    co_await Seconds(1.0f);

    Camera* cam = Cam.get();
    if (!cam) co_return;
    // Read after the wait, so the icon appears where the object has moved to by then.
    const vec3 screen = cam->WorldToScreenPoint(transform().position());
    SceneObject* prefab = Prefb.get();
    if (!prefab) co_return;
    SceneObject* icon = engine().Clone(*prefab, prefab->transform().position(), prefab->transform().rotation());
    if (!icon) co_return;
    clone = icon;
    SceneObject* bar = barParent.get();
    if (!bar) co_return;
    icon->transform().SetParent(&bar->transform(), true);
    icon->transform().SetRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
    icon->transform().SetPosition(vec3(screen.x - 20.0f, screen.y + 12.0f, screen.z));
    startMoving = true;
    MeshRenderer* look = object().GetComponent<MeshRenderer>();
    if (!look) co_return;
    // Only the renderer and collider are switched off, because this component must keep running to
    // move the icon.
    look->SetEnabled(false);
    SphereCollider* collider = object().GetComponent<SphereCollider>();
    if (!collider) co_return;
    collider->SetEnabled(false);
    co_await Seconds(1.65f);
    startMoving = false;
}

}  // namespace mk::game
