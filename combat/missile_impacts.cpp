#include "combat/missile_impacts.h"

#include <string_view>

#include "flow/tags.h"
#include "platform/by_name_call.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace mk::game {

namespace {

// The colliders in the sphere that `keep` accepts, into the missile's own list (kept from hit
// to hit); the others are not even tested against the sphere.
const std::vector<Collider*>& InSphere(Engine& engine, const vec3& centre, float radius, std::vector<Collider*>& hits,
                                       PhysicsWorld::ColliderTest keep) {
    if (PhysicsWorld* physics = engine.module<PhysicsWorld>()) physics->OverlapSphere(centre, radius, hits, keep);
    else hits.clear();
    return hits;
}

bool OnAnEnemy(const Collider& c) { return c.object().tag() == Tags::Enemy; }
bool OnATowerOrThePrincess(const Collider& c) {
    const std::string& tag = c.object().tag();
    return tag == Tags::Tower || tag == Tags::Princess;
}

// The damage receivers (AiDetection, TowerDetection, PrincessDetection) are reached by type
// name and their by-name GetDamage(float), as animation events and scripts reach them; an
// object without the receiver is skipped.
void DamageReceiver(SceneObject& obj, std::string_view receiver, float damage) {
    for (const auto& c : obj.components()) {
        if (!c || c->type().name != receiver) continue;
        const Value argument = damage;
        CallByName(*c, "GetDamage", std::span<const Value>(&argument, 1));
        return;
    }
}

}  // namespace

void CannonMissileDetection::Reflect(TypeBuilder<CannonMissileDetection>& b) { b.Inherit<MissilesBaseInfoClass>(); }
void CannonMissileDetection::OnCollision(const Collision& collision) { PlainImpact(collision); }

void ArrowDetection::Reflect(TypeBuilder<ArrowDetection>& b) { b.Inherit<MissilesBaseInfoClass>(); }
void ArrowDetection::OnCollision(const Collision& collision) { PlainImpact(collision); }

void AreaMissileDetection::Reflect(TypeBuilder<AreaMissileDetection>& b) {
    b.Inherit<MissilesBaseInfoClass>()
        .Field("explosionAreaRadius", &AreaMissileDetection::explosionAreaRadius).AtLeast(0)
        .Field("once", &AreaMissileDetection::once);
}

void AreaMissileDetection::OnEnable() {
    MissilesBaseInfoClass::OnEnable();
    once = false;
}

void AreaMissileDetection::OnCollision(const Collision& collision) {
    if (once) return;
    if (collision.object && collision.object->tag() == Tags::Enemy) {
        // Centred on the missile itself, not on the contact; one hit per enemy collider found.
        for (Collider* c : InSphere(engine(), object().transform().position(), explosionAreaRadius, hits_, OnAnEnemy)) {
            if (!c) continue;
            DamageReceiver(c->object(), "AiDetection", bulletDamage);
        }
    }
    engine().log().Info("Area Attack");
    PlainImpact(collision);
    once = true;
}

void RockMissileDetection::Reflect(TypeBuilder<RockMissileDetection>& b) {
    b.Inherit<MissilesBaseInfoClass>()
        .Field("explosionAreaRadius", &RockMissileDetection::explosionAreaRadius)
        .AtLeast(0);
}

void RockMissileDetection::OnCollision(const Collision& collision) {
    if (collision.object && collision.object->tag() == Tags::Tower) {
        const vec3 centre = object().transform().position();
        for (Collider* c : InSphere(engine(), centre, explosionAreaRadius, hits_, OnATowerOrThePrincess)) {
            if (!c) continue;
            SceneObject& hit = c->object();
            if (hit.tag() == Tags::Tower) DamageReceiver(hit, "TowerDetection", bulletDamage);
            if (hit.tag() == Tags::Princess) DamageReceiver(hit, "PrincessDetection", bulletDamage);
        }
    }
    PlainImpact(collision);
}

}  // namespace mk::game
