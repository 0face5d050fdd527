// Unit towers: the attack cadence counted in frames, the tower's own contact list, the whole
// tower turning toward the oldest contact, the shot and sword events of the figure's clips,
// ragdolls when the tower falls, and the knight's slash coming back from every flight.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "combat/combat_scene.h"
#include "combat/tower_detection.h"
#include "combat/unit_towers.h"

namespace mk::game::testing {
namespace {

// The first event of the figure's attack clip: one line per attack the unit began.
class AttackCounter : public Component {
    MK_TYPE(AttackCounter)
public:
    static inline std::vector<uint64_t> frames;
    void Swing() { frames.push_back(engine().frameCount()); }
};
void AttackCounter::Reflect(TypeBuilder<AttackCounter>& b) { b.Method("Swing", &AttackCounter::Swing); }

// On a ragdoll template: whether the tower still stood when the ragdoll came.
class StandingWitness : public Component {
    MK_TYPE(StandingWitness)
public:
    static inline Ref<SceneObject> tower;
    static inline std::vector<bool> towerStood;
    void OnEnable() override { towerStood.push_back(tower && tower->activeInHierarchy()); }
};
void StandingWitness::Reflect(TypeBuilder<StandingWitness>&) {}

class UnitTowerTest : public CombatScene {
protected:
    void SetUp() override {
        CombatScene::SetUp();
        RegisterComponent<AttackCounter>();
        RegisterComponent<StandingWitness>();
        AttackCounter::frames.clear();
        StandingWitness::towerStood.clear();
        StandingWitness::tower = nullptr;
        BuildFigureMachine();
    }

    // A unit tower at `position`: the root with its record and damage, the unit with its range
    // (radius 4) and a muzzle 2 up facing +Z, and the animated figure with its shot event.
    UnitAreaDetector* MakeUnitTower(const vec3& position, SceneObject* missile, int pool, float interval = 5.0f) {
        tower = engine->CreateObject("Unit Tower");
        tower->SetTag("Tower");
        tower->transform().SetPosition(position);
        record = tower->AddComponent<TowerInfo>();
        record->health = 50;
        tower->AddComponent<TowerDetection>();
        return AddUnit(vec3(0.0f), missile, pool, interval);
    }

    UnitAreaDetector* AddUnit(const vec3& local, SceneObject* missile, int pool, float interval = 5.0f) {
        SceneObject* unitObject = engine->CreateObject("Unit", tower);
        unitObject->transform().SetLocalPosition(local);
        auto* range = unitObject->AddComponent<SphereCollider>();
        range->isTrigger = true;
        range->radius = 4.0f;
        SceneObject* muzzle = engine->CreateObject("Muzzle", unitObject);
        muzzle->transform().SetLocalPosition({0, 2, 0});
        UnitAreaDetector* unit = unitObject->AddComponent<UnitAreaDetector>();
        unit->missileSpawnPosition = muzzle;
        unit->objectToPool = missile;
        unit->amountToPool = pool;
        unit->speed = 10.0f;
        Authored<float>(*unit, "timeToShoot") = interval;

        figure = engine->CreateObject("Figure", unitObject);
        auto* machine = figure->AddComponent<Animator>();
        machine->controller = figureMachine.get();
        figure->AddComponent<AttackCounter>();
        handler = figure->AddComponent<TowerUnitShootEventHandler>();
        handler->unitAreaDetector = unit;
        unit->anim = machine;
        return unit;
    }

    // Frames of the attacks begun so far, counted from `start`.
    static std::vector<int> AttacksSince(uint64_t start) {
        std::vector<int> out;
        for (uint64_t f : AttackCounter::frames)
            if (f > start) out.push_back(static_cast<int>(f - start));
        return out;
    }

    // Fight on from the next frame; returns the frame count it started after.
    uint64_t StartFight() {
        game->isGameStart = true;
        return engine->frameCount();
    }

    SceneObject* tower = nullptr;
    SceneObject* figure = nullptr;
    TowerUnitShootEventHandler* handler = nullptr;
    std::unique_ptr<AnimatorController> figureMachine;

private:
    // Idle, and an attack clip of 0.2 s that swings at once and releases its shot at 0.1 s.
    void BuildFigureMachine() {
        figureMachine = std::make_unique<AnimatorController>();
        AnimatorParameter attack;
        attack.name = "Attack";
        attack.kind = AnimatorParameterKind::Trigger;
        figureMachine->parameters.push_back(attack);
        AnimatorState idle;
        idle.name = "Idle";
        idle.clip.loop = true;
        AnimatorState swing;
        swing.name = "Attack";
        swing.clip.length = 0.2f;
        swing.clip.events = {{0.0f, "Swing"}, {0.1f, "Shoot"}};
        figureMachine->states = {idle, swing};
        AnimatorTransition toAttack;
        toAttack.to = "Attack";
        toAttack.conditions.push_back({"Attack", true});
        AnimatorTransition back;
        back.from = "Attack";
        back.to = "Idle";
        back.atEnd = true;
        figureMachine->transitions = {toAttack, back};
    }
};

struct Cadence {
    float interval;
    int everyFrames;
};

class UnitCadenceTest : public UnitTowerTest, public ::testing::WithParamInterface<Cadence> {};

// An enemy stands in range before the fight: nothing happens until it starts, then the unit
// attacks on every counted frame and each attack's clip lets one shot leave.
TEST_P(UnitCadenceTest, AttacksOnTheCountedFramesOfTheFightOnly) {
    const Cadence c = GetParam();
    UnitAreaDetector* unit = MakeUnitTower({0, 0, 0}, MakeMissileTemplate(), 10, c.interval);
    MakeEnemy({0, 0, 2}, 0);
    engine->RunFrames(1);
    ShotCounter::enables = 0;  // the pool's clones were counted as they were made
    engine->RunFrames(200);
    EXPECT_TRUE(unit->canShoot);
    EXPECT_EQ(record->enemiesInContact.size(), 1u);
    EXPECT_TRUE(AttackCounter::frames.empty());
    EXPECT_EQ(ShotCounter::enables, 0);

    const uint64_t start = StartFight();
    engine->RunFrames(3 * c.everyFrames);
    EXPECT_EQ(AttacksSince(start), (std::vector<int>{c.everyFrames, 2 * c.everyFrames, 3 * c.everyFrames}));
    engine->RunFrames(10);  // the last clip's shot
    EXPECT_EQ(ShotCounter::enables, 3);
}

INSTANTIATE_TEST_SUITE_P(Intervals, UnitCadenceTest, ::testing::Values(Cadence{5.0f, 51}, Cadence{2.0f, 20}),
                         [](const ::testing::TestParamInfo<Cadence>& p) {
                             return "Every" + std::to_string(p.param.everyFrames) + "Frames";
                         });

TEST_F(UnitTowerTest, NoAttackAfterTheGameIsOverAndTheCountdownHolds) {
    UnitAreaDetector* unit = MakeUnitTower({0, 0, 0}, MakeMissileTemplate(), 10);
    MakeEnemy({0, 0, 2}, 0);
    engine->RunFrames(5);
    StartFight();
    engine->RunFrames(20);
    const float left = unit->countdown();
    game->isGameOver = true;
    engine->RunFrames(300);
    EXPECT_TRUE(AttackCounter::frames.empty());
    EXPECT_FLOAT_EQ(unit->countdown(), left);
}

// With two enemies in range, one walking out stops the attacks although the other is still in
// contact; the next enemy to walk in starts them again where the countdown stood.
TEST_F(UnitTowerTest, AnEnemyLeavingStopsTheAttacksUntilOneEnters) {
    UnitAreaDetector* unit = MakeUnitTower({0, 0, 0}, MakeMissileTemplate(), 10);
    SceneObject* stays = MakeEnemy({0, 0, 2}, 0);
    SceneObject* walks = MakeEnemy({2, 0, 0}, 0);
    engine->RunFrames(5);
    const uint64_t start = StartFight();
    engine->RunFrames(60);
    ASSERT_EQ(AttacksSince(start), std::vector<int>{51});

    walks->transform().SetPosition({30, 0, 0});
    engine->RunFrames(5);
    EXPECT_FALSE(unit->canShoot);
    EXPECT_EQ(record->enemiesInContact, std::vector<Ref<SceneObject>>{stays});
    const float held = unit->countdown();
    engine->RunFrames(200);
    EXPECT_EQ(AttacksSince(start).size(), 1u);
    EXPECT_FLOAT_EQ(unit->countdown(), held);

    walks->transform().SetPosition({-2, 0, 0});
    const uint64_t back = engine->frameCount();
    engine->RunFrames(60);
    EXPECT_TRUE(unit->canShoot);
    const std::vector<int> again = AttacksSince(back);
    ASSERT_EQ(again.size(), 1u);
    // The enter comes with the next physics step; from then on the held countdown runs out.
    EXPECT_NEAR(again[0], static_cast<int>(held / UnitAreaDetector::kStep + 0.5f), 2);
}

// An enemy that dies inside the range sends no leave; its death takes it off the list, and the
// emptied list stops the unit.
TEST_F(UnitTowerTest, AnEmptiedContactListStopsTheAttacks) {
    UnitAreaDetector* unit = MakeUnitTower({0, 0, 0}, MakeMissileTemplate(), 10);
    SceneObject* enemy = MakeEnemy({0, 0, 2}, 0);
    engine->RunFrames(5);
    const uint64_t start = StartFight();
    engine->RunFrames(30);
    enemy->SetActive(false);
    record->enemiesInContact.clear();
    engine->RunFrames(1);
    EXPECT_FALSE(unit->canShoot);
    engine->RunFrames(200);
    EXPECT_TRUE(AttacksSince(start).empty());
}

// Entries come in the order enemies were first seen in range; leaving keeps the others' order,
// and the target is always the enemy in contact longest.
TEST_F(UnitTowerTest, TheContactListKeepsTheOldestFirst) {
    UnitAreaDetector* unit = MakeUnitTower({0, 0, 0}, MakeMissileTemplate(), 10);
    SceneObject* first = MakeEnemy({0, 0, 2}, 0);
    SceneObject* second = MakeEnemy({30, 0, 0}, 0);
    SceneObject* third = MakeEnemy({-30, 0, 0}, 0);
    engine->RunFrames(5);
    third->transform().SetPosition({-2, 0, 0});
    engine->RunFrames(5);
    EXPECT_EQ(record->currentEnemy.get(), first);  // the oldest when the newcomer entered
    second->transform().SetPosition({2, 0, 0});
    engine->RunFrames(5);
    EXPECT_EQ(record->enemiesInContact, (std::vector<Ref<SceneObject>>{first, third, second}));
    EXPECT_EQ(unit->target.get(), first);

    third->transform().SetPosition({-30, 0, 0});
    engine->RunFrames(5);
    EXPECT_EQ(record->enemiesInContact, (std::vector<Ref<SceneObject>>{first, second}));
    first->transform().SetPosition({0, 0, 30});
    engine->RunFrames(5);
    EXPECT_EQ(record->enemiesInContact, std::vector<Ref<SceneObject>>{second});
    EXPECT_EQ(unit->target.get(), second);
}

TEST_F(UnitTowerTest, OtherCollidersAreNotContacts) {
    UnitAreaDetector* unit = MakeUnitTower({0, 0, 0}, MakeMissileTemplate(), 10);
    SceneObject* crate = engine->CreateObject("Crate");
    crate->SetTag("Untagged");
    crate->transform().SetPosition({0, 1, 2});
    crate->AddComponent<BoxCollider>();
    engine->RunFrames(10);
    EXPECT_TRUE(record->enemiesInContact.empty());
    EXPECT_FALSE(unit->canShoot);
    EXPECT_EQ(unit->target.get(), nullptr);
}

// An enemy above and beside the tower: the tower faces it across the ground within a second
// and stays upright; the unit is carried, not turned on its own.
TEST_F(UnitTowerTest, TheWholeTowerTurnsAboutTheVerticalOnly) {
    UnitAreaDetector* unit = MakeUnitTower({1, 0, 1}, MakeMissileTemplate(), 10);
    SceneObject* enemy = MakeEnemy({3.5f, 1.2f, -1.5f}, 0);
    const Transform& t = tower->transform();
    engine->RunFrames(30);
    EXPECT_GT(t.up().y, 0.9999f);  // upright all the way
    // Every stay begins the turn again from where the tower stands, so it closes in on the enemy.
    engine->RunFrames(150);
    ASSERT_EQ(unit->target.get(), enemy);
    const vec3 e = enemy->transform().position();
    ASSERT_GT(e.y, 1.0f);
    const vec3 across = glm::normalize(vec3(e.x, 0, e.z) - vec3(t.position().x, 0, t.position().z));
    EXPECT_GT(glm::dot(t.forward(), across), 0.9999f);
    EXPECT_GT(t.up().y, 0.9999f);
    EXPECT_NEAR(glm::distance(t.position(), vec3(1, 0, 1)), 0.0f, 1e-5f);
    const quat own = unit->object().transform().localRotation();
    EXPECT_NEAR(std::abs(own.w), 1.0f, 1e-6f);
}

TEST_F(UnitTowerTest, TheSwordIsSwitchedOnOncePerWindowAndNeverAfterTheGame) {
    SceneObject* knight = engine->CreateObject("Knight");
    auto* sword = engine->CreateObject("Sword", knight)->AddComponent<BoxCollider>();
    sword->isTrigger = true;
    sword->SetEnabled(false);
    auto* events = knight->AddComponent<KnightSwordEventHandler>();
    events->weaponObj = sword;
    engine->RunFrames(1);

    struct Step {
        const char* event;
        bool gameOver;
        bool swordOn;
    };
    const Step steps[] = {
        {"AttackEnable", false, true},  {"AttackEnable", false, true},  {"AttackDisable", false, false},
        {"AttackDisable", false, false}, {"AttackEnable", false, true}, {"AttackDisable", true, false},
        {"AttackEnable", true, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        game->isGameOver = steps[i].gameOver;
        ASSERT_EQ(engine->CallOnObject(*knight, steps[i].event), 1);
        EXPECT_EQ(sword->enabled(), steps[i].swordOn);
        EXPECT_EQ(events->swordOn(), steps[i].swordOn);
    }

    // Two openings in a row: the second does not switch on a sword something else put away.
    game->isGameOver = false;
    engine->CallOnObject(*knight, "AttackEnable");
    sword->SetEnabled(false);
    engine->CallOnObject(*knight, "AttackEnable");
    EXPECT_FALSE(sword->enabled());
    engine->CallOnObject(*knight, "AttackDisable");
    engine->CallOnObject(*knight, "AttackEnable");
    EXPECT_TRUE(sword->enabled());
}

// The clip's shot event releases a missile while the game runs; once it is over the same
// event freezes the figure instead and nothing leaves.
TEST_F(UnitTowerTest, TheShotEventFiresWhileTheGameRunsAndFreezesTheFigureAfter) {
    UnitAreaDetector* unit = MakeUnitTower({0, 0, 0}, MakeMissileTemplate(), 4);
    engine->RunFrames(2);
    ShotCounter::enables = 0;
    unit->PlayAttackAnimation();
    engine->RunFrames(12);
    EXPECT_EQ(InFlight(*unit), 1);
    const vec3 muzzle = unit->missileSpawnPosition->transform().position();
    const vec3 shot = unit->pooledObjects[0]->transform().position();
    EXPECT_NEAR(shot.y, muzzle.y, 1e-3f);
    EXPECT_GT(shot.z, muzzle.z);  // on its way along the muzzle

    game->isGameOver = true;
    unit->PlayAttackAnimation();
    engine->RunFrames(12);
    EXPECT_EQ(ShotCounter::enables, 1);
    Animator* machine = figure->GetComponent<Animator>();
    EXPECT_FALSE(machine->enabled());
    EXPECT_TRUE(machine->IsInState("Attack"));  // frozen mid-swing

    // A clip that releases its shot through the unit itself lets nothing leave either.
    EXPECT_EQ(engine->CallOnObject(unit->object(), "ShootObj"), 1);
    EXPECT_EQ(ShotCounter::enables, 1);
    game->isGameOver = false;
    engine->CallOnObject(unit->object(), "ShootObj");
    EXPECT_EQ(ShotCounter::enables, 2);
}

// A scaled, turned tower with two units falls: each unit leaves its ragdoll where it stood, at
// the tower's scale, while the tower is still there; then the tower is gone.
TEST_F(UnitTowerTest, ADestroyedTowerLeavesOneRagdollPerUnitBeforeItGoes) {
    SceneObject* ragdoll = engine->CreateTemplateObject("UnitRagdoll");
    ragdoll->AddComponent<StandingWitness>();
    engine->CreateTemplateObject("Spine", ragdoll)->AddComponent<SphereCollider>();
    UnitAreaDetector* left = MakeUnitTower({4, 0, 4}, MakeMissileTemplate(), 1);
    UnitAreaDetector* right = AddUnit({1, 0.5f, 0}, MakeMissileTemplate(), 1);
    left->ragdoll = ragdoll;
    right->ragdoll = ragdoll;
    tower->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    tower->transform().SetEulerAngles({0, 90, 0});
    StandingWitness::tower = tower;
    engine->RunFrames(2);

    tower->GetComponent<TowerDetection>()->GetDamage(record->health);
    EXPECT_FALSE(tower->activeInHierarchy());
    EXPECT_EQ(StandingWitness::towerStood, (std::vector<bool>{true, true}));
    std::vector<SceneObject*> bodies;
    for (SceneObject* o : engine->RootObjects())
        if (o->name().rfind("UnitRagdoll", 0) == 0) bodies.push_back(o);
    ASSERT_EQ(bodies.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Transform& unit = (i == 0 ? left : right)->object().transform();
        const Transform& body = bodies[i]->transform();
        EXPECT_NEAR(glm::distance(body.position(), unit.position()), 0.0f, 1e-5f);
        EXPECT_NEAR(std::abs(glm::dot(body.rotation(), unit.rotation())), 1.0f, 1e-5f);
        EXPECT_EQ(body.localScale(), vec3(1.5f));
        EXPECT_TRUE(bodies[i]->activeInHierarchy());
    }
}

class SlashTest : public UnitTowerTest {
protected:
    // A knight whose slashes (a pool of one) fly straight up into the empty sky.
    void SetUp() override {
        UnitTowerTest::SetUp();
        SceneObject* slashTemplate = engine->CreateTemplateObject("Slash");
        slashTemplate->SetTag("CannonMissile");
        slashTemplate->SetLayer(kMissileLayer);
        slashTemplate->AddComponent<ShotCounter>();
        slashTemplate->AddComponent<SphereCollider>()->radius = 0.1f;
        slashTemplate->AddComponent<Rigidbody>()->useGravity = false;
        slashTemplate->AddComponent<KnightSwordSlashDetection>()->bulletDamage = 2.0f;
        blast = engine->CreateTemplateObject("SlashBlast");
        slashTemplate->GetComponent<KnightSwordSlashDetection>()->explosionPrefab = blast;
        knight = MakeUnitTower({0, 0, 0}, slashTemplate, 1);
        knight->missileSpawnPosition->transform().LookAt({0, 100, 0.01f});
        engine->RunFrames(1);
        ShotCounter::enables = 0;
        slash = knight->pooledObjects.at(0).get();
    }

    void Strike(SceneObject* struck, const vec3& point) {
        Collision c;
        c.object = struck;
        c.collider = struck->GetComponent<Collider>();
        c.contacts.push_back({point, {0, 1, 0}, 0.0f});
        slash->GetComponent<KnightSwordSlashDetection>()->OnCollision(c);
    }

    UnitAreaDetector* knight = nullptr;
    SceneObject* slash = nullptr;
    SceneObject* blast = nullptr;
};

TEST_F(SlashTest, ASlashThatMissesComesBackAfterTwoSecondsOnEveryFlight) {
    for (int flight = 1; flight <= 3; ++flight) {
        SCOPED_TRACE(flight);
        knight->Shoot();
        ASSERT_TRUE(slash->activeInHierarchy());
        engine->RunFrames(115);  // under two seconds
        EXPECT_TRUE(slash->activeInHierarchy());
        engine->RunFrames(10);
        EXPECT_FALSE(slash->activeInHierarchy());
        engine->RunFrames(flight * 7);  // the next flight starts at another moment
    }
    EXPECT_EQ(ShotCounter::enables, 3);
}

// A slash that hits is home at once, its effect on the struck spot; sent out again before its
// first two seconds were up, it still gets a whole two seconds of its own.
TEST_F(SlashTest, AHitEndsTheFlightAndTheOldLimitDoesNotCutTheNextShort) {
    SceneObject* enemy = MakeEnemy({0, 0, 5}, 0);
    knight->Shoot();
    engine->RunFrames(60);
    Strike(enemy, {0, 1.5f, 5});
    EXPECT_FALSE(slash->activeInHierarchy());
    SceneObject* effect = engine->FindObject("SlashBlast");
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(glm::distance(effect->transform().position(), vec3(0, 1.5f, 5)), 0.0f, 1e-5f);

    engine->RunFrames(30);
    knight->Shoot();  // 1.5 s after the first launch
    engine->RunFrames(40);  // past the moment the first flight's two seconds ran out
    EXPECT_TRUE(slash->activeInHierarchy());
    engine->RunFrames(70);  // 1.83 s into this flight
    EXPECT_TRUE(slash->activeInHierarchy());
    engine->RunFrames(15);
    EXPECT_FALSE(slash->activeInHierarchy());
}

}  // namespace
}  // namespace mk::game::testing
