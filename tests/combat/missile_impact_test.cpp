// Missile impacts: the effect standing on the struck surface, area missiles hurting every enemy
// collider in their sphere once per flight, rocks hurting towers and the princess near the tower they strike.
#include <gtest/gtest.h>

#include <algorithm>

#include "combat/combat_scene.h"
#include "platform/reflect.h"

namespace mk::game::testing {
namespace {

// Checks what a missile does at impact by calling OnCollision with a hand-built Collision, with no
// flight involved. The missile component reacts to the struck object and the contact, and damage
// arrives through receiver components on the targets, so the tests read it back from their health
// fields. Targets need a collider and a receiver, and frames are run after the scene is set up and
// before the strike. A missile switches itself off on impact and must be reactivated before it can
// strike again.
class ImpactTest : public CombatScene {
protected:
    // An enemy alone would not lose health here; the AiDetection receiver added to it takes the
    // damage. The tests rely on a starting Health of 10.
    SceneObject* Hittable(const vec3& at) {
        SceneObject* e = MakeEnemy(at, 0);
        Receiver(*e, "AiDetection");
        return e;
    }

    template <class T>
    T* MissileAt(const vec3& at, float damage, float radius) {
        SceneObject* m = engine->CreateObject("Missile");
        m->transform().SetPosition(at);
        m->AddComponent<SphereCollider>()->radius = 0.1f;
        // Kinematic: the test strikes it by hand, the world does not.
        m->AddComponent<Rigidbody>()->isKinematic = true;
        // T selects the impact behaviour under test; the body, collider and effect template are
        // the same for each type.
        T* missile = m->AddComponent<T>();
        missile->bulletDamage = damage;
        // Compiled in only when T has a radius field, so one helper also serves missiles without
        // an area; for those the radius argument is ignored.
        if constexpr (requires { missile->explosionAreaRadius; }) missile->explosionAreaRadius = radius;
        effect = engine->CreateTemplateObject("Blast");
        missile->explosionPrefab = effect;
        return missile;
    }

    // Builds a collision with exactly one contact. The normal points up by default, as on a floor,
    // and a null struck object gives a null collider instead of a crash.
    static Collision Strike(SceneObject* struck, const vec3& point, const vec3& normal = {0, 1, 0}) {
        Collision c;
        c.object = struck;
        c.collider = struck ? struck->GetComponent<Collider>() : nullptr;
        c.contacts.push_back({point, normal, 0.0f});
        return c;
    }

    // The game's damage receivers, added as content adds them: by type name.
    static void Receiver(SceneObject& o, const char* type) {
        const TypeInfo* info = TypeRegistry::Get().Find(type);
        // Stops this helper before info is dereferenced if the type is not registered. ASSERT_NE
        // returns from the enclosing function, which must be void for that, and the calling test
        // carries on.
        ASSERT_NE(info, nullptr) << type;
        o.AddComponent(*info);
    }

    static float HealthOf(SceneObject* e) { return e->GetComponent<AiInfo>()->Health; }

    // Counts lines equal to the whole text since the engine's log began, so a second explosion in
    // the same test raises the count to 2.
    int Logged(const std::string& line) const {
        const auto& lines = engine->log().Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }));
    }

    SceneObject* effect = nullptr;
};

// The blast is centred at height 1 with radius 2. The enemies 1.5 to the side are about 1.8 away
// and are hit, the one at 6 is not. Each hit takes 3, so Health goes from 10 to 7.
TEST_F(ImpactTest, AnAreaMissileHurtsEveryEnemyInItsSphereOncePerFlight) {
    SceneObject* struck = Hittable({0, 0, 0});
    SceneObject* near1 = Hittable({1.5f, 0, 0});
    SceneObject* near2 = Hittable({0, 0, -1.5f});
    SceneObject* far = Hittable({6, 0, 0});
    AreaMissileDetection* missile = MissileAt<AreaMissileDetection>({0, 1, 0}, 3.0f, 2.0f);
    // Gives the physics world a chance to take in the new colliders before the blast looks for
    // them.
    engine->RunFrames(2);

    // Two contacts in one step: one explosion, one log line, one hit each.
    missile->OnCollision(Strike(struck, {0, 1, 0}));
    // near1 is already inside the first blast; if this contact counted as well, the three enemies
    // would drop to 4 instead of 7.
    missile->OnCollision(Strike(near1, {0, 1, 0}));
    for (SceneObject* e : {struck, near1, near2}) EXPECT_FLOAT_EQ(HealthOf(e), 7.0f);
    EXPECT_FLOAT_EQ(HealthOf(far), 10.0f);
    EXPECT_EQ(Logged("Area Attack"), 1);
    EXPECT_FALSE(missile->object().activeInHierarchy());

    // Recycled, it reacts to its first collision again.
    missile->object().SetActive(true);
    missile->OnCollision(Strike(struck, {0, 1, 0}));
    // A second flight takes another 3 from 7, which shows that reactivating the missile arms it
    // again.
    EXPECT_FLOAT_EQ(HealthOf(near2), 4.0f);
    EXPECT_EQ(Logged("Area Attack"), 2);
}

TEST_F(ImpactTest, AnAreaMissileOnTheGroundHurtsNobody) {
    // About 2.55 from the missile, inside the radius of 3, so distance is not what spares this
    // enemy: the struck object is. The explosion is still logged and the missile still goes away.
    SceneObject* enemy = Hittable({2.5f, 0, 0});
    SceneObject* ground = engine->CreateObject("Tile");
    ground->AddComponent<BoxCollider>()->size = {1, 0.2f, 1};
    AreaMissileDetection* missile = MissileAt<AreaMissileDetection>({0, 0.5f, 0}, 3.0f, 3.0f);
    engine->RunFrames(2);
    missile->OnCollision(Strike(ground, {0, 0.1f, 0}));
    EXPECT_FLOAT_EQ(HealthOf(enemy), 10.0f);
    EXPECT_EQ(Logged("Area Attack"), 1);
    EXPECT_FALSE(missile->object().activeInHierarchy());
}

TEST_F(ImpactTest, ThePlainImpactLeavesItsEffectStandingOnTheSurface) {
    struct Row {
        vec3 normal;
        vec3 effectUp;
    };
    // The last normal has length 2 and the expected up vector has length 1, so the effect takes
    // the direction of the normal and not its length.
    for (Row row : {Row{{0, 1, 0}, {0, 1, 0}}, Row{{1, 0, 0}, {1, 0, 0}}, Row{{0, 0, -2}, {0, 0, -1}}}) {
        // Sets the scene up again for each row, so the search by name below finds this row's blast
        // and not an earlier one.
        SetUp();
        SceneObject* wall = engine->CreateObject("Wall");
        wall->AddComponent<BoxCollider>();
        CannonMissileDetection* missile = MissileAt<CannonMissileDetection>({0, 2, 0}, 1.0f, 0.0f);
        engine->RunFrames(1);
        // The contact is more than 3 units from the missile at (0, 2, 0), so an effect placed at
        // the missile instead of the contact would fail the distance check.
        missile->OnCollision(Strike(wall, {1, 2, 3}, row.normal));
        EXPECT_FALSE(missile->object().activeInHierarchy());
        SceneObject* blast = engine->FindObject("Blast");
        ASSERT_NE(blast, nullptr);
        const vec3 p = blast->transform().position();
        EXPECT_NEAR(glm::distance(p, vec3(1, 2, 3)), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(blast->transform().up(), row.effectUp), 0.0f, 1e-5f);
    }
}

TEST_F(ImpactTest, ARockHurtsTowersAndThePrincessNearTheTowerItStrikes) {
    // Makes a tower that can be hurt: the collider lets the blast find it, TowerDetection takes
    // the damage, and health starts at 100.
    auto tower = [&](const vec3& at) {
        SceneObject* t = engine->CreateObject("Tower");
        t->SetTag("Tower");
        t->transform().SetPosition(at);
        t->AddComponent<BoxCollider>();
        TowerInfo* info = t->AddComponent<TowerInfo>();
        info->health = 100;
        Receiver(*t, "TowerDetection");
        return info;
    };
    TowerInfo* struck = tower({0, 0.5f, 0});
    TowerInfo* beside = tower({1.5f, 0.5f, 0});
    TowerInfo* away = tower({8, 0.5f, 0});
    // Stands 1.5 from the struck tower, within the radius of 2.5, like the tower beside it; the
    // one 8 units off is out of reach. The damage of 10 takes towers to 90 and her from 50 to 40.
    princess->transform().SetPosition({0, 0.5f, 1.5f});
    princess->AddComponent<BoxCollider>();
    AiInfo* her = princess->AddComponent<AiInfo>();
    her->Health = 50;
    Receiver(*princess, "PrincessDetection");
    RockMissileDetection* rock = MissileAt<RockMissileDetection>({0, 1.2f, 0}, 10.0f, 2.5f);
    engine->RunFrames(2);
    rock->OnCollision(Strike(&struck->object(), {0, 1, 0}));
    EXPECT_FLOAT_EQ(struck->health, 90.0f);
    EXPECT_FLOAT_EQ(beside->health, 90.0f);
    EXPECT_FLOAT_EQ(away->health, 100.0f);
    EXPECT_FLOAT_EQ(her->Health, 40.0f);
    EXPECT_FALSE(rock->object().activeInHierarchy());

    // Striking her directly does nothing but the effect.
    rock->object().SetActive(true);
    rock->OnCollision(Strike(princess, {0, 1, 1.5f}));
    EXPECT_FLOAT_EQ(her->Health, 40.0f);
    // The struck tower is still within the radius of the second impact, so its unchanged health
    // shows that the area damage depends on striking a tower.
    EXPECT_FLOAT_EQ(struck->health, 90.0f);
    EXPECT_FALSE(rock->object().activeInHierarchy());
}

}  // namespace
}  // namespace mk::game::testing
