#include "presentation/menu_idle_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "enemies/princess_detection.h"
#include "flow/game_manager.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

void MenuIdleMotion::Reflect(TypeBuilder<MenuIdleMotion>& b) {
    b.Field("breathAmount", &MenuIdleMotion::breathAmount)
        .Field("breathSeconds", &MenuIdleMotion::breathSeconds);
}

float MenuIdleMotion::BreathScale(float amount, float seconds, double time) {
    if (seconds <= 0.0f) return 1.0f;
    // From 1 (her own height) up by `amount` and back, once a breath.
    return 1.0f + amount * static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * time / seconds)));
}

void MenuIdleMotion::OnFirstFrame() {
    if (GameManager* manager = GameManager::instance.get())
        manager->gameStarFuncEvent.Add(this, &MenuIdleMotion::Settle);
}

void MenuIdleMotion::Gather() {
    auto known = [&](SceneObject* o) {
        return std::any_of(poses_.begin(), poses_.end(), [&](const Pose& p) { return p.object.get() == o; });
    };
    for (PrincessDetection* p : engine().FindComponents<PrincessDetection>())
        if (!known(&p->object())) poses_.push_back({&p->object(), p->object().transform().localScale()});
}

void MenuIdleMotion::OnFrame() {
    const GameManager* manager = GameManager::instance.get();
    if (settled_ || !manager) return;
    if (manager->isGameStart || manager->gamestate != GameManager::GameState::MainMenu) {
        Settle();
        return;
    }
    Gather();
    const double t = engine().time();
    const float k = BreathScale(breathAmount, breathSeconds, t);
    for (const Pose& p : poses_)
        if (SceneObject* o = p.object.get(); o && o->activeInHierarchy())
            o->transform().SetLocalScale(vec3(p.scale.x, p.scale.y * k, p.scale.z));
}

void MenuIdleMotion::Settle() {
    for (const Pose& p : poses_)
        if (SceneObject* o = p.object.get()) o->transform().SetLocalScale(p.scale);
    poses_.clear();
    settled_ = true;
}

}  // namespace mk::game
