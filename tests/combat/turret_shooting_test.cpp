// Turret towers: the fire cadence counted in frames, the oldest contact as the target, the
// pool taken from its lowest free index, and missiles that miss coming back on every flight.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "combat/combat_scene.h"

namespace mk::game::testing {
namespace {

class TurretTest : public CombatScene {
protected:
    // A tower with one enemy in contact and firing allowed, in a running fight.
    template <class T>
    T* Armed(float interval, int pool = 10) {
        T* shooter = MakeTurret<T>({0, 0, 0}, MakeMissileTemplate(), pool, interval);
        enemy = MakeEnemy({0, 0, 6}, 0);
        record->enemiesInContact.push_back(enemy);
        game->isGameStart = true;
        engine->RunFrames(1);
        shooter->canShoot = true;
        return shooter;
    }

    // The frames (counted from the first running frame) on which a new missile left.
    std::vector<int> ShotFrames(ShootingBaseClass& s, int frames, int alreadyRun = 1) {
        std::vector<int> shots;
        (void)s;
        int before = ShotCounter::enables;
        for (int f = alreadyRun + 1; f <= alreadyRun + frames; ++f) {
            engine->RunFrames(1);
            for (int i = before; i < ShotCounter::enables; ++i) shots.push_back(f);
            before = ShotCounter::enables;
        }
        return shots;
    }

    SceneObject* enemy = nullptr;
};

struct Cadence {
    float interval;
    int everyFrames;
};

class CadenceTest : public TurretTest, public ::testing::WithParamInterface<Cadence> {};

// The countdown drops 0.1 per frame in single precision: 5 reaches 0 on the 51st step.
TEST_P(CadenceTest, FiresOnTheCountedFrames) {
    const Cadence c = GetParam();
    // canShoot comes after the first frame: the countdown starts on frame 2.
    TowerShootingHandler* shooter = Armed<TowerShootingHandler>(c.interval);
    std::vector<int> shots = ShotFrames(*shooter, 3 * c.everyFrames);
    ASSERT_EQ(shots.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(shots[k], 1 + (k + 1) * c.everyFrames) << "shot " << k;
}

INSTANTIATE_TEST_SUITE_P(Intervals, CadenceTest,
                         ::testing::Values(Cadence{5.0f, 51}, Cadence{2.0f, 20}, Cadence{1.0f, 10}, Cadence{0.1f, 1},
                                           Cadence{0.05f, 1}));

TEST_F(TurretTest, NothingFiresAndTheCountdownHoldsOutsideARunningFight) {
    struct Row {
        bool started, over;
    };
    for (Row row : {Row{false, false}, Row{true, true}}) {
        SetUp();
        TowerShootingHandler* shooter = Armed<TowerShootingHandler>(1.0f);
        engine->RunFrames(4);  // 0.6 left
        game->isGameStart = row.started;
        game->isGameOver = row.over;
        engine->RunFrames(100);
        EXPECT_EQ(InFlight(*shooter), 0);
        EXPECT_NEAR(shooter->countdown(), 0.6f, 1e-5f);
        EXPECT_TRUE(shooter->canShoot);
    }
}

TEST_F(TurretTest, ArcherWaitsForATargetWhileTheCannonFiresAlongItsMuzzle) {
    TowerShootingHandler* cannon = Armed<TowerShootingHandler>(0.1f);
    engine->RunFrames(1);
    EXPECT_EQ(InFlight(*cannon), 1);

    SetUp();
    ArcherShootingHandler* archer = Armed<ArcherShootingHandler>(0.1f);
    engine->RunFrames(5);
    EXPECT_EQ(InFlight(*archer), 0);
    archer->target = enemy;
    engine->RunFrames(1);
    EXPECT_EQ(InFlight(*archer), 1);
}

TEST_F(TurretTest, AnEmptyContactListStopsFiringOnTheNextFrame) {
    TowerShootingHandler* shooter = Armed<TowerShootingHandler>(0.1f);
    record->enemiesInContact.clear();
    engine->RunFrames(3);
    EXPECT_FALSE(shooter->canShoot);
    EXPECT_EQ(InFlight(*shooter), 1);  // the frame that found the list empty still counted
}

TEST_F(TurretTest, TheOldestContactIsTheTargetAndTheMuzzlePointsAtIt) {
    ArcherShootingHandler* shooter = Armed<ArcherShootingHandler>(5.0f);
    SceneObject* newer = MakeEnemy({4, 0, 4}, 0);
    record->enemiesInContact.push_back(newer);
    // The callback is about the newer enemy; the target is still the one in contact longest.
    shooter->OnTriggerStay(*newer->GetComponent<Collider>());
    EXPECT_EQ(shooter->target.get(), enemy);
    const vec3 muzzle = shooter->missileSpawnPosition->transform().position();
    const vec3 toTarget = glm::normalize(enemy->transform().position() - muzzle);
    EXPECT_GT(glm::dot(shooter->missileSpawnPosition->transform().forward(), toTarget), 0.9999f);

    record->enemiesInContact.erase(record->enemiesInContact.begin());
    shooter->OnTriggerStay(*newer->GetComponent<Collider>());
    EXPECT_EQ(shooter->target.get(), newer);
}

// Whatever moved between two stays (the target, the tower under the muzzle, the muzzle itself),
// the second stay points the muzzle at the target again; with nothing moved it stays on it.
TEST_F(TurretTest, EveryStayPointsTheMuzzleAtTheTargetWhateverMovedBetween) {
    using Move = std::function<void(SceneObject& tower, SceneObject& muzzle, SceneObject& target)>;
    struct Case {
        const char* what;
        Move move;
    };
    const std::vector<Case> cases{
        {"nothing", [](SceneObject&, SceneObject&, SceneObject&) {}},
        {"the target walked", [](SceneObject&, SceneObject&, SceneObject& t) { t.transform().SetPosition({3, 0, 5}); }},
        {"the tower turned", [](SceneObject& tower, SceneObject&, SceneObject&) { tower.transform().SetEulerAngles({0, 70, 0}); }},
        {"the tower moved", [](SceneObject& tower, SceneObject&, SceneObject&) { tower.transform().SetPosition({-2, 0, 1}); }},
        {"the muzzle was turned away",
         [](SceneObject&, SceneObject& m, SceneObject&) { m.transform().SetRotation(QuatFromEuler({0, 180, 0})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArcherShootingHandler* shooter = Armed<ArcherShootingHandler>(5.0f);
        SceneObject& muzzle = *shooter->missileSpawnPosition;
        Collider& contact = *enemy->GetComponent<Collider>();
        auto facesTarget = [&] {
            const vec3 toTarget = glm::normalize(enemy->transform().position() - muzzle.transform().position());
            return glm::dot(muzzle.transform().forward(), toTarget);
        };
        shooter->OnTriggerStay(contact);
        ASSERT_GT(facesTarget(), 0.9999f);
        c.move(muzzle.transform().root()->object(), muzzle, *enemy);
        shooter->OnTriggerStay(contact);
        EXPECT_GT(facesTarget(), 0.9999f);
    }
}

// The target is the oldest contact of the record on the shooter's object or its nearest
// ancestor, whichever record that is after components join or leave and the shooter moves.
TEST_F(TurretTest, TheTargetComesFromTheNearestRecordAfterEveryChange) {
    ArcherShootingHandler* shooter = Armed<ArcherShootingHandler>(5.0f);
    SceneObject& range = shooter->object();
    Collider& contact = *enemy->GetComponent<Collider>();
    SceneObject* second = MakeEnemy({2, 0, 6}, 0);
    SceneObject* third = MakeEnemy({-2, 0, 6}, 0);
    TowerInfo* own = nullptr;
    SceneObject* otherTower = engine->CreateObject("Other tower");
    TowerInfo* otherRecord = otherTower->AddComponent<TowerInfo>();
    otherRecord->enemiesInContact.push_back(third);
    struct Step {
        const char* what;
        std::function<void()> change;
        SceneObject* target;
    };
    const std::vector<Step> steps{
        {"the tower's record", [] {}, enemy},
        {"a record on the shooter's own object",
         [&] {
             own = range.AddComponent<TowerInfo>();
             own->enemiesInContact.push_back(second);
         },
         second},
        {"that record destroyed", [&] { engine->DestroyImmediate(own); }, enemy},
        {"moved under another tower", [&] { range.transform().SetParent(&otherTower->transform()); }, third},
        {"back under the first", [&] { range.transform().SetParent(&record->transform()); }, enemy},
        {"the first tower's record destroyed", [&] { engine->DestroyImmediate(record); }, enemy},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        shooter->OnTriggerStay(contact);
        EXPECT_EQ(shooter->target.get(), step.target);
    }
    // With no record left the contact list reads empty: firing stops on the next frame.
    engine->RunFrames(1);
    EXPECT_FALSE(shooter->canShoot);
}

TEST_F(TurretTest, ThePoolIsFilledOnceAndTakenFromItsLowestFreeIndex) {
    TowerShootingHandler* shooter = Armed<TowerShootingHandler>(5.0f, 3);
    ASSERT_EQ(shooter->pooledObjects.size(), 3u);
    shooter->Shoot();
    shooter->Shoot();
    EXPECT_EQ(shooter->GetPooledObject(), shooter->pooledObjects[2].get());
    shooter->pooledObjects[0]->SetActive(false);
    EXPECT_EQ(shooter->GetPooledObject(), shooter->pooledObjects[0].get());
    shooter->Shoot();
    shooter->Shoot();
    EXPECT_EQ(shooter->GetPooledObject(), nullptr);
    shooter->Shoot();  // exhausted: nothing happens
    EXPECT_EQ(InFlight(*shooter), 3);
    EXPECT_EQ(shooter->pooledObjects.size(), 3u);
}

TEST_F(TurretTest, ARecycledMissileLeavesWithTheLaunchVelocityOnly) {
    TowerShootingHandler* shooter = Armed<TowerShootingHandler>(5.0f, 1);
    SceneObject* missile = shooter->pooledObjects[0].get();
    shooter->Shoot();
    engine->RunFrames(2);
    Rigidbody* body = missile->GetComponent<Rigidbody>();
    body->velocity = {7, 7, 7};
    missile->SetActive(false);
    shooter->Shoot();
    engine->RunFrames(3);  // at least one physics step
    const vec3 v = body->velocity;
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, shooter->speed / body->mass, 1e-4f);
}

// A missile that hits nothing is back in its pool two seconds after each launch.
TEST_F(TurretTest, AMissThatHitsNothingReturnsAfterEveryFlight) {
    TowerShootingHandler* shooter = Armed<TowerShootingHandler>(5.0f, 1);
    SceneObject* missile = shooter->pooledObjects[0].get();
    for (int flight = 1; flight <= 3; ++flight) {
        shooter->Shoot();
        engine->RunFrames(115);  // under two seconds
        EXPECT_TRUE(missile->activeInHierarchy()) << "flight " << flight;
        engine->RunFrames(10);
        EXPECT_FALSE(missile->activeInHierarchy()) << "flight " << flight;
    }
}

// Shots into the empty sky every frame: the pool keeps turning over, so the tower keeps firing
// long after its first pool's worth, and every missile is home once the flights expire.
TEST_F(TurretTest, AMissHeavyRunKeepsFiringAndThePoolComesBack) {
    TowerShootingHandler* shooter = Armed<TowerShootingHandler>(0.1f, 150);
    shooter->missileSpawnPosition->transform().LookAt({0, 100, 0.1f});
    std::vector<int> shots = ShotFrames(*shooter, 700);
    EXPECT_GT(shots.size(), 500u);
    EXPECT_GE(shots.back(), 690);
    game->isGameOver = true;
    engine->RunFrames(125);
    EXPECT_EQ(InFlight(*shooter), 0);
    EXPECT_EQ(shooter->pooledObjects.size(), 150u);
}

}  // namespace
}  // namespace mk::game::testing
