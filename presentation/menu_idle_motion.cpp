#include "presentation/menu_idle_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "enemies/ai_spawn_manager.h"
#include "enemies/ai_weapon_info.h"
#include "enemies/princess_detection.h"
#include "flow/game_manager.h"
#include "platform/engine.h"
#include "platform/mesh_renderer.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace mk::game {

void MenuIdleMotion::Reflect(TypeBuilder<MenuIdleMotion>& b) {
    b.Field("breathAmount", &MenuIdleMotion::breathAmount)
        .Field("breathSeconds", &MenuIdleMotion::breathSeconds)
        .Field("shiftSeconds", &MenuIdleMotion::shiftSeconds)
        .Field("shiftAmount", &MenuIdleMotion::shiftAmount)
        .Field("swingReach", &MenuIdleMotion::swingReach)
        .Field("weaponLift", &MenuIdleMotion::weaponLift);
}

float MenuIdleMotion::BreathScale(float amount, float seconds, double time) {
    if (seconds <= 0.0f) return 1.0f;
    // From 1 (her own height) up by `amount` and back, once a breath.
    return 1.0f + amount * static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * time / seconds)));
}

MenuIdleMotion::Beat MenuIdleMotion::BeatOf(int32_t index, float seconds) {
    // Fractions of the golden ratio and its plastic cousin spread neighbours' starts and
    // lengths evenly, so no two enemies side by side keep step.
    auto spread = [&](double ratio) {
        const double x = static_cast<double>(index) * ratio;
        return x - std::floor(x);
    };
    return {spread(0.6180339887498949), seconds * (0.85 + 0.3 * spread(0.7548776662466927))};
}

float MenuIdleMotion::ShiftWave(int32_t index, float seconds, double time) {
    if (seconds <= 0.0f) return 0.0f;
    const Beat beat = BeatOf(index, seconds);
    return static_cast<float>(std::sin(2.0 * std::numbers::pi * (time / beat.length + beat.start)));
}

void MenuIdleMotion::OnFirstFrame() {
    if (GameManager* manager = GameManager::instance.get())
        manager->gameStarFuncEvent.Add(this, &MenuIdleMotion::Settle);
}

namespace {
// A body or a collider on it or anything under it: the physics sees it, so it must not move.
bool CarriesPhysics(const SceneObject& o) {
    return o.GetComponentInChildren<Collider>(true) || o.GetComponentInChildren<Rigidbody>(true);
}
// Parts standing off the body's middle line (a shield, arms) swing; those nearer it sit on
// the body (hats, a tabard, a belt) and stay with it.
constexpr float kSideFromMiddle = 0.2f;
// The primitives are a unit high, so a part whose scaled half height reaches its centre's
// height stands on the ground: the legs.
constexpr float kOnTheGround = 0.01f;
}  // namespace

void MenuIdleMotion::AddPart(SceneObject& o, Motion motion, float side, int32_t enemy) {
    const Transform& t = o.transform();
    parts_.push_back({{&o, t.localPosition(), t.localScale()}, motion, side, enemy});
}

void MenuIdleMotion::GatherEnemy(SceneObject& enemy, int32_t index) {
    for (Transform* child : enemy.transform().children()) {
        SceneObject& part = child->object();
        if (CarriesPhysics(part)) {
            // The weapon's hit box stays; the looks it holds rise and fall with the hand.
            if (part.GetComponent<AiWeaponInfo>())
                for (Transform* look : child->children())
                    if (!CarriesPhysics(look->object())) AddPart(look->object(), Motion::Heft, 0.0f, index);
            continue;
        }
        if (!part.GetComponent<MeshRenderer>()) continue;
        const vec3& p = child->localPosition();
        if (std::abs(p.x) >= kSideFromMiddle)
            AddPart(part, Motion::Swing, p.x > 0.0f ? 1.0f : -1.0f, index);
        else if (p.y - std::abs(child->localScale().y) / 2.0f <= kOnTheGround)
            AddPart(part, Motion::Step, 0.0f, index);
    }
}

void MenuIdleMotion::Gather() {
    // The world is searched only while the princess or the spawner is not known yet (or was
    // destroyed): a search walks every object, every frame the level waits.
    if (!princess_)
        for (PrincessDetection* p : engine().FindComponents<PrincessDetection>()) {
            princess_ = &p->object();
            AddPart(p->object(), Motion::Breath, 0.0f, -1);
            break;
        }
    if (!spawner_)
        if (AiSpawnManager* found = engine().FindComponent<AiSpawnManager>()) spawner_ = found;
    if (!spawner_) return;
    // The enemies in spawn order; an enemy put in another's place is gathered anew.
    const std::vector<Ref<SceneObject>>& spawned = spawner_->spawnedAi;
    enemies_.resize(std::max(enemies_.size(), spawned.size()));
    for (size_t i = 0; i < spawned.size(); ++i) {
        SceneObject* enemy = spawned[i].get();
        if (!enemy || enemies_[i].get() == enemy) continue;
        enemies_[i] = enemy;
        GatherEnemy(*enemy, static_cast<int32_t>(i));
    }
}

void MenuIdleMotion::UpdateWaves(double time) {
    waves_.resize(enemies_.size());
    for (size_t i = 0; i < waves_.size(); ++i) {
        EnemyWave& w = waves_[i];
        if (shiftSeconds <= 0.0f) {
            w.shift = w.heft = 0.0f;
            continue;
        }
        if (w.seconds != shiftSeconds) {
            w.seconds = shiftSeconds;
            w.beat = BeatOf(static_cast<int32_t>(i), shiftSeconds);
            const double lag = 2.0 * std::numbers::pi * (shiftSeconds / 4.0) / w.beat.length;
            w.lagCos = std::cos(lag);
            w.lagSin = std::sin(lag);
        }
        // The same wave as ShiftWave(i, shiftSeconds, time); the weapon's is its sine `lag` back.
        const double angle = 2.0 * std::numbers::pi * (time / w.beat.length + w.beat.start);
        const double s = std::sin(angle), c = std::cos(angle);
        w.shift = static_cast<float>(s);
        w.heft = static_cast<float>(s * w.lagCos - c * w.lagSin);
    }
}

void MenuIdleMotion::Apply(const Part& part, double time) const {
    SceneObject* o = part.pose.object.get();
    if (!o || !o->activeInHierarchy()) return;
    Transform& t = o->transform();
    const Pose& p = part.pose;
    if (part.motion == Motion::Breath) {
        const float k = BreathScale(breathAmount, breathSeconds, time);
        t.SetLocalScale(vec3(p.scale.x, p.scale.y * k, p.scale.z));
        return;
    }
    const EnemyWave& wave = waves_[static_cast<size_t>(part.enemy)];
    vec3 offset(0.0f);
    if (part.motion == Motion::Step) offset.x = shiftAmount * wave.shift;
    else if (part.motion == Motion::Swing) offset.z = part.side * swingReach * wave.shift;  // left against right, as arms
    else offset.y = weaponLift * wave.heft;
    t.SetLocalPosition(p.position + offset);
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
    UpdateWaves(t);
    for (const Part& p : parts_) Apply(p, t);
}

void MenuIdleMotion::Settle() {
    for (const Part& part : parts_)
        if (SceneObject* o = part.pose.object.get()) {
            // Each part gets back only what its motion wrote, as it was stored.
            if (part.motion == Motion::Breath) o->transform().SetLocalScale(part.pose.scale);
            else o->transform().SetLocalPosition(part.pose.position);
        }
    parts_.clear();
    settled_ = true;
}

}  // namespace mk::game
