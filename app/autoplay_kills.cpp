/*
 * Credits each enemy death to a tower kind by comparing the scene just before and just after a
 * frame. Begin collects the missiles and enemies to watch, BeforeFrame notes which are active or
 * alive and where, and AfterFrame looks for enemies that died in between and picks a missile for
 * each. BeforeFrame and AfterFrame must enclose exactly one engine frame, because the second
 * judges by what the first noted.
 */
#include "app/autoplay_kills.h"

#include <functional>
#include <limits>

#include "board/tower_info.h"
#include "board/tower_type.h"
#include "combat/shooting_base.h"
#include "enemies/ai_info.h"
#include "enemies/ai_spawn_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/scene_object.h"

namespace mk::app::autoplay {

namespace {

// A null object or one without AiInfo counts as dead, so a watched enemy that vanishes during a
// frame is recorded as a kill.
bool Alive(const SceneObject* enemy) {
    if (!enemy) return false;
    const game::AiInfo* info = enemy->GetComponent<game::AiInfo>();
    return info && info->isAlive;
}

bool Active(const SceneObject* o) { return o && o->activeInHierarchy(); }

}  // namespace

// Pools and enemies are read once, here, so both must be filled by now; what is added later is not
// watched. Clearing first lets one witness serve several fights.
void KillWitness::Begin(Engine& engine) {
    missiles_.clear();
    enemies_.clear();
    kills_.clear();
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        // Leaving here skips the whole subtree, so shooters under an inactive object add no
        // missiles. The missiles may be inactive themselves, since they come from the pool and not
        // from this walk.
        if (o.isMarkedForDestroy() || !o.activeInHierarchy()) return;
        for (const game::ShootingBaseClass* shooter : o.GetComponents<game::ShootingBaseClass>()) {
            const game::TowerInfo* tower = o.GetComponentInParent<game::TowerInfo>();
            const game::TowerInfoScriptableObj* kind = tower ? tower->towerInfoContainer.get() : nullptr;
            if (!kind) continue;  // the giant's rocks
            for (const Ref<SceneObject>& m : shooter->pooledObjects)
                if (m) missiles_.push_back({m, game::TowerTypeName(kind->towerType)});
        }
        for (Transform* child : o.transform().children()) walk(child->object());
    };
    for (SceneObject* root : engine.RootObjects()) walk(*root);
    const game::ReferenceManager* registry = game::ReferenceManager::instance.get();
    if (const game::AiSpawnManager* spawner = registry ? registry->aiSpawnManager.get() : nullptr)
        for (const Ref<SceneObject>& e : spawner->spawnedAi)
            if (e) enemies_.push_back({e});
}

void KillWitness::BeforeFrame() {
    for (Missile& m : missiles_) {
        SceneObject* o = m.object.get();
        m.wasActive = Active(o);
        // The position is kept only while the missile is out, and is taken before the frame
        // because a missile that strikes may be elsewhere once it is put away.
        if (m.wasActive) m.lastPosition = o->transform().position();
    }
    for (Enemy& e : enemies_) {
        SceneObject* o = e.object.get();
        e.wasAlive = Alive(o);
        if (e.wasAlive) e.lastPosition = o->transform().position();
    }
}

void KillWitness::AfterFrame() {
    for (const Enemy& e : enemies_) {
        // Each death counts once: at the next BeforeFrame the enemy is no longer alive, so
        // `wasAlive` turns false.
        if (!e.wasAlive || Alive(e.object.get())) continue;
        const Missile* putAway = nullptr;
        const Missile* inFlight = nullptr;
        float putAwayDistance = std::numeric_limits<float>::max();
        float inFlightDistance = std::numeric_limits<float>::max();
        for (const Missile& m : missiles_) {
            if (!m.wasActive) continue;
            // Both positions date from before the frame, so the distance compares like with like.
            const float d = glm::length(m.lastPosition - e.lastPosition);
            const bool stillOut = Active(m.object.get());
            // The two groups are tracked apart because being put away outweighs distance: a
            // missile put away 3 units off gets the kill over one still flying 1 unit off.
            if (!stillOut && d < putAwayDistance) {
                putAway = &m;
                putAwayDistance = d;
            } else if (stillOut && d < inFlightDistance) {
                inFlight = &m;
                inFlightDistance = d;
            }
        }
        const Missile* credited = putAway ? putAway : inFlight;
        ++kills_[credited ? credited->kind : "unknown"];
    }
}

}  // namespace mk::app::autoplay
