// The rock-throwing giant: what kills it and what its death counts (no coins), the tower or
// princess it turns to, the throw it starts in an attack area while the fight runs, the rocks
// it throws from its pool, the rock in its hand and the dust under its feet.
#include <gtest/gtest.h>

#include <string>

#include "giant_scene.h"

namespace mk::game {
namespace {

// Gives the tests a shortcut to the giant's detection component. Most of them call its handlers
// directly, which fixes the order of hits and contacts, while the cannon ball and tower tests
// leave those calls to the running engine. Giant() hands on what GetComponent finds, and the
// callers use it unchecked, so the object passed in must carry the component.
class RockManTest : public testing::GiantScene {
protected:
    RockManAttackDetection* Giant(SceneObject* g) { return g->GetComponent<RockManAttackDetection>(); }
};

// The outcome is written by hand instead of being computed from health and damage, so the table
// itself states where the boundary lies: 10 - 10 = 0 kills, 10.1 - 10 leaves about 0.1 and does
// not.
struct GiantHitCase {
    const char* name;
    float health;
    float damage;
    bool dies;
};

TEST_F(RockManTest, AHitKillsAtZeroCountsTheKillAndPaysNothing) {
    const GiantHitCase cases[] = {
        {"exactly to zero", 10.0f, 10.0f, true},
        {"below zero", 10.0f, 25.0f, true},
        {"0.1 left", 10.1f, 10.0f, false},
    };
    for (const GiantHitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again for each case because the counts must start afresh: the second case expects
        // one kill in total, although the first case has already killed a giant.
        SetUp();
        levels->totalEnemies = 5;
        SceneObject* giant = MakeGiant(c.health);
        engine->Frame();
        // A non-zero start exposes both a payment on top of it and a reset to zero.
        game->totalLevelCurrency = 7;  // earned from earlier kills
        // Taken after the first frame, so that the giant's own listener is already included, and
        // compared relatively, so other listeners in the scene do not matter.
        const size_t listeners = picker->eleminateEnemyDelegate.Count();
        Giant(giant)->GetDamage(c.damage);
        EXPECT_EQ(giant->activeSelf(), !c.dies);
        EXPECT_EQ(giant->GetComponent<AiInfo>()->isAlive, !c.dies);
        EXPECT_EQ(levels->killedEnemies, c.dies ? 1 : 0);
        EXPECT_EQ(game->totalLevelCurrency, 7);
        EXPECT_EQ(GiantRagdolls(), c.dies ? 1 : 0);
        // Dead, it no longer listens for eliminated enemies.
        EXPECT_EQ(picker->eleminateEnemyDelegate.Count(), c.dies ? listeners - 1 : listeners);
    }
}

// Covers two ways a hit can arrive too late: from inside the eliminated event, while GetDamage is
// still on the stack, and from a plain call after the death has finished.
TEST_F(RockManTest, AHitWhileItDiesCountsNothingMore) {
    levels->totalEnemies = 5;
    SceneObject* giant = MakeGiant(10);
    engine->Frame();
    RockManAttackDetection* detection = Giant(giant);
    // A listener of the eliminated event that strikes the dying giant again, as a second
    // collider of the same blast would while the death runs.
    struct Rehit {
        RockManAttackDetection* target;
        int calls = 0;
        void Hit() {
            // Strikes only on the first call. If a repeated hit did raise the event again, the
            // guard would stop the recursion, and calls would reach 2 and fail the check below.
            if (calls++ == 0) target->GetDamage(5);
        }
    } rehit{detection};
    // The delegate is given the address of a local, so rehit has to outlive each GetDamage call
    // made in this test.
    picker->eleminateEnemyDelegate.Add(&rehit, &Rehit::Hit);
    detection->GetDamage(10);
    detection->GetDamage(5);  // and once more after it
    EXPECT_EQ(rehit.calls, 1);
    EXPECT_EQ(levels->killedEnemies, 1);
    EXPECT_EQ(GiantRagdolls(), 1);
    // Late hits still reduce health although they count nothing: 10 - 10 = 0, then -5 from the
    // listener, then -10 from the last call.
    EXPECT_FLOAT_EQ(HealthOf(giant), -10.0f);
}

TEST_F(RockManTest, TwoCannonBallsStrikingInOneStepKillItOnce) {
    levels->totalEnemies = 5;
    // The ball centres below lie at x = 0.45 and -0.45, 0.05 outside the capsule surface, so a
    // ball radius of more than 0.05 is enough to touch on either side.
    SceneObject* giant = MakeGiant(3);
    // Both already touch its capsule (radius 0.4): they strike in the same physics step.
    for (float x : {0.45f, -0.45f}) MakeCannonBall(3.0f, true)->transform().SetPosition({x, 0.9f, 0});
    // Runs on past the first strike, so that a second kill or ragdoll arriving a little later
    // would still show in the counts.
    engine->RunFrames(5);
    EXPECT_FALSE(giant->activeSelf());
    EXPECT_EQ(levels->killedEnemies, 1);
    EXPECT_EQ(GiantRagdolls(), 1);
}

// The order of the three contacts matters. The unrelated area comes first, while the target is
// still the princess; then the tower takes over, which makes the final return to the princess a
// real change and not a leftover.
TEST_F(RockManTest, TheLaterAreaItEntersIsItsTarget) {
    TowerInfo* tower = MakeTower(50, {4, 0, 6});
    BoxCollider* towerArea = MakeArea("TowerAreaDetector", {4, 0, 6}, vec3(3), &tower->object());
    auto* herArea = princess->AddComponent<BoxCollider>();
    herArea->isTrigger = true;
    // Only resembles a detector: its name is "Tower", not "TowerAreaDetector", and it must leave
    // the target as it is.
    BoxCollider* other = MakeArea("Tower", {0, 0, 3}, vec3(1));
    SceneObject* giant = MakeGiant(10);
    engine->Frame();
    AiInfo* info = giant->GetComponent<AiInfo>();
    SceneObject* walkingTo = info->currnetEnemy.get();
    ASSERT_EQ(walkingTo, princess);

    Giant(giant)->OnTriggerEnter(*other);
    EXPECT_EQ(info->currnetEnemy.get(), walkingTo);
    Giant(giant)->OnTriggerEnter(*towerArea);
    EXPECT_EQ(info->currnetEnemy.get(), &tower->object());  // the tower, not its area
    Giant(giant)->OnTriggerEnter(*herArea);
    EXPECT_EQ(info->currnetEnemy.get(), princess);
}

// The first case holds all the conditions for a throw. Each other case changes exactly one of
// them, so a failure points at the condition that was ignored.
struct ThrowCase {
    const char* name;
    bool started, over;
    const char* area;
    bool hasTarget;
    bool throws;
};

TEST_F(RockManTest, InAnAttackAreaDuringTheFightItAimsAtItsTargetAndStartsTheThrow) {
    const ThrowCase cases[] = {
        {"attack area in the fight", true, false, "EnemyAttackArea", true, true},
        {"before the fight", false, false, "EnemyAttackArea", true, false},
        {"after the outcome", true, true, "EnemyAttackArea", true, false},
        {"a detection area", true, false, "TowerAreaDetector", true, false},
        {"no target", true, false, "EnemyAttackArea", false, false},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        BoxCollider* area = MakeArea(c.area, {0, 0, 4}, vec3(2));
        SceneObject* target = engine->CreateObject("Target");
        target->transform().SetPosition({3, 0, 6});
        SceneObject* giant = MakeGiant(10);
        engine->Frame();
        AiInfo* info = giant->GetComponent<AiInfo>();
        // Set after the first frame, because the giant picks the princess as its target during
        // that frame and would overwrite an earlier choice.
        info->currnetEnemy = c.hasTarget ? target : nullptr;
        Animator* anim = info->anim.get();
        // The animator is put into the opposite of what a throw leaves behind: walking, no
        // trigger, no root motion. A changed value can then only come from the OnTriggerStay call
        // below.
        anim->SetBool("Walking", true);
        anim->ResetTrigger("Attack");
        anim->applyRootMotion = false;
        game->isGameStart = c.started;
        game->isGameOver = c.over;
        const quat aimBefore = hand->transform().rotation();

        Giant(giant)->OnTriggerStay(*area);
        EXPECT_EQ(anim->IsTriggerSet("Attack"), c.throws);
        EXPECT_EQ(anim->GetBool("Walking"), !c.throws);
        EXPECT_EQ(anim->applyRootMotion, c.throws);
        EXPECT_EQ(Logged("In Attack Area"), c.throws ? 1 : 0);
        if (c.throws) {
            // The dot product of two unit vectors is 1 only when they point the same way. The
            // target stands apart from the area, at {3, 0, 6} against {0, 0, 4}, so aiming at the
            // area is not mistaken for aiming at the target.
            const vec3 toTarget = glm::normalize(target->transform().position() - hand->transform().position());
            EXPECT_NEAR(glm::dot(hand->transform().forward(), toTarget), 1.0f, 1e-5f);
        } else {
            EXPECT_EQ(hand->transform().rotation(), aimBefore);
        }
    }
}

TEST_F(RockManTest, ShootRockThrowsTheFirstFreeRockOfItsPoolAlongTheAim) {
    SceneObject* giant = MakeGiant(10, {0, 0, 0}, 2);
    engine->Frame();
    RockManAttackDetection* detection = Giant(giant);
    ASSERT_EQ(detection->pooledObjects.size(), 2u);
    for (const auto& rock : detection->pooledObjects) {
        EXPECT_FALSE(rock->activeSelf());
        EXPECT_EQ(rock->transform().parent(), nullptr);  // rocks fly on after the giant dies
    }
    hand->transform().LookAt({2, 0, 6});
    // Start point and direction are copied before the shot and after LookAt, because the hand may
    // move with the giant during the frames that follow.
    const vec3 from = hand->transform().position();
    const vec3 along = hand->transform().forward();

    detection->ShootRock();
    SceneObject* rock = detection->pooledObjects[0].get();
    EXPECT_TRUE(rock->activeSelf());
    EXPECT_FALSE(detection->pooledObjects[1]->activeSelf());
    // Checked before another frame runs, while the rock is still exactly where the shot placed it.
    EXPECT_NEAR(glm::distance(rock->transform().position(), from), 0.0f, 1e-5f);
    engine->RunFrames(12);
    // The path must stay on the line of the aim and the speed must still be 10 after 12 frames, so
    // neither gravity nor drag may act on a flying rock.
    const vec3 travelled = rock->transform().position() - from;
    EXPECT_GT(glm::length(travelled), 1.0f);
    EXPECT_NEAR(glm::dot(glm::normalize(travelled), along), 1.0f, 1e-4f);
    // Impulse 10 on a rock of mass 1.
    EXPECT_NEAR(glm::distance(rock->GetComponent<Rigidbody>()->velocity, along * 10.0f), 0.0f, 1e-3f);

    // The first rock is still active in flight, so the search for a free one moves on to index 1.
    detection->ShootRock();
    EXPECT_TRUE(detection->pooledObjects[1]->activeSelf());
}

// The whole chain without direct calls: the detector area makes the tower the target, the attack
// area sets the Attack trigger, the trigger starts the clip, and the clip's events show, release
// and hide the rock.
TEST_F(RockManTest, StandingInATowersAttackAreaItThrowsARockThatStrikesTheTower) {
    // The throw as its animation plays it: the rock shows in the hand and the giant stands
    // still, the rock leaves at the release, then the hand is empty.
    AnimatorController throwing;
    // Parameters and states are copied from the scene's controller so that the names the giant's
    // code sets still exist; only the Throw state and the transitions are new.
    throwing.parameters = controller->parameters;
    throwing.states = controller->states;
    AnimatorState throwState;
    throwState.name = "Throw";
    throwState.clip.length = 1.0f;
    throwState.clip.events = {{0.1f, "EnableRockInHand"}, {0.4f, "ShootRock"}, {0.5f, "DisableRockInHand"}};
    throwing.states.push_back(throwState);
    AnimatorTransition toThrow;
    toThrow.to = "Throw";
    toThrow.conditions = {{"Attack", true}};
    AnimatorTransition back;
    back.from = "Throw";
    back.to = "Idle";
    back.atEnd = true;
    throwing.transitions = {toThrow, back};

    princess->transform().SetPosition({0, 0, 20});  // behind the tower, so the giant faces it all along
    TowerInfo* tower = MakeTower(100, {0, 0, 4.5f});
    auto* box = tower->object().AddComponent<BoxCollider>();
    // Height 1.7 around a centre at 0.85 puts the bottom of the box at 0, on the ground. This is
    // the solid body that the rock hits.
    box->size = {1.5f, 1.7f, 1.5f};
    box->center = {0, 0.85f, 0};
    MakeArea("TowerAreaDetector", {0, 0, 4.5f}, vec3(12), &tower->object());
    MakeArea("EnemyAttackArea", {0, 0, 4.5f}, vec3(10), &tower->object());
    SceneObject* giant = MakeGiant(30);
    // The animator keeps a pointer to this local controller, so it must live as long as the frames
    // below run.
    giant->GetComponent<Animator>()->controller = &throwing;

    bool heldRock = false, stoodStill = false;
    int frames = 0;
    // Stops at the first damage, so a later rock cannot lower the health further; the limit of 180
    // frames turns a missing throw into failed checks instead of an endless loop.
    while (tower->health == 100.0f && frames < 180) {
        engine->Frame();
        ++frames;
        // Both states last for only part of the throw and may be over when the loop ends, so they
        // are remembered once seen.
        heldRock = heldRock || rockInHand->activeSelf();
        stoodStill = stoodStill || giant->GetComponent<AiController>()->isAttacking;
    }
    EXPECT_EQ(giant->GetComponent<AiInfo>()->currnetEnemy.get(), &tower->object());
    EXPECT_FLOAT_EQ(tower->health, 95.0f);
    EXPECT_TRUE(heldRock);
    EXPECT_TRUE(stoodStill);
    EXPECT_FALSE(rockInHand->activeSelf());
    EXPECT_GT(Logged("In Attack Area"), 0);
    RockManAttackDetection* detection = Giant(giant);
    // GetPooledObject returns the first free rock, so getting index 0 shows that the rock became
    // inactive after its hit.
    EXPECT_EQ(detection->GetPooledObject(), detection->pooledObjects.at(0).get());  // back in the pool
}

TEST_F(RockManTest, WithTheRockInHandItStandsStill) {
    SceneObject* giant = MakeGiant(10);
    giant->GetComponent<AiController>()->speed = 0.05f;
    auto* events = giant->GetComponent<RockManGaintEventHandler>();
    engine->RunFrames(3);

    events->EnableRockInHand();
    EXPECT_TRUE(rockInHand->activeSelf());
    const vec3 at = giant->transform().position();
    engine->RunFrames(20);
    EXPECT_NEAR(glm::distance(giant->transform().position(), at), 0.0f, 1e-5f);

    events->DisableRockInHand();
    EXPECT_FALSE(rockInHand->activeSelf());
    // Walking on after the hand is empty proves that the rock caused the pause, and not a giant
    // that could not move at all.
    engine->RunFrames(20);
    EXPECT_GT(glm::distance(giant->transform().position(), at), 0.5f);
}

struct FootfallCase {
    const char* name;
    bool rightBefore, leftBefore;
    bool rightFoot;
};

// The starting states include both dusts shown and none shown, so a footfall must actively show
// its own dust and actively hide the other one; swapping the two would not be enough.
TEST_F(RockManTest, AFootfallLeavesTheDustOfThatFootAloneShown) {
    const FootfallCase cases[] = {
        {"right after left", false, true, true},
        {"left after right", true, false, false},
        {"right with both shown", true, true, true},
        {"left with none shown", false, false, false},
    };
    for (const FootfallCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SceneObject* giant = MakeGiant(10);
        engine->Frame();
        rightDust->SetActive(c.rightBefore);
        leftDust->SetActive(c.leftBefore);
        auto* dust = giant->GetComponent<GaintManWalkingDustEventHandler>();
        c.rightFoot ? dust->RightFootDustShow() : dust->LeftFootDustShow();
        EXPECT_EQ(rightDust->activeSelf(), c.rightFoot);
        EXPECT_EQ(leftDust->activeSelf(), !c.rightFoot);
    }
}

TEST_F(RockManTest, TheDeadGiantLeavesEveryTowersContactList) {
    levels->totalEnemies = 5;
    SceneObject* giant = MakeGiant(5);
    SceneObject* melee = MakeMeleeEnemy(50, {4, 0, 10});
    TowerInfo* both = MakeTower(100, {0, 0, 5});
    TowerInfo* onlyMelee = MakeTower(100, {4, 0, 5});
    both->enemiesInContact = {melee, giant};
    // The tower's target is the melee enemy, not the giant, yet it is expected to be cleared when
    // the giant leaves the list. The second tower never held the giant and must keep both its list
    // and its target.
    both->currentEnemy = melee;
    onlyMelee->enemiesInContact = {melee};
    onlyMelee->currentEnemy = melee;
    engine->Frame();
    Giant(giant)->GetDamage(5);

    ASSERT_EQ(both->enemiesInContact.size(), 1u);
    EXPECT_EQ(both->enemiesInContact[0].get(), melee);
    EXPECT_EQ(both->currentEnemy.get(), nullptr);
    EXPECT_EQ(onlyMelee->enemiesInContact.size(), 1u);
    EXPECT_EQ(onlyMelee->currentEnemy.get(), melee);
}

TEST_F(RockManTest, AnAreaExplosionSparesIt) {
    SceneObject* melee = MakeMeleeEnemy(10, {1, 0, 0});
    SceneObject* giant = MakeGiant(10, {-1, 0, 0});
    SceneObject* m = engine->CreateObject("Fireball");
    m->transform().SetPosition({0, 1, 0});
    m->AddComponent<SphereCollider>()->radius = 0.1f;
    // Kinematic, so gravity does not pull the missile away from {0, 1, 0} before the strike.
    m->AddComponent<Rigidbody>()->isKinematic = true;
    auto* fireball = m->AddComponent<AreaMissileDetection>();
    fireball->bulletDamage = 4.0f;
    fireball->explosionAreaRadius = 3.0f;
    engine->RunFrames(2);
    // The strike is built by hand and names only the melee enemy. Both characters' origins lie
    // about 1.41 from the missile, well inside the radius of 3, so distance cannot be what spares
    // the giant: the melee enemy drops from 10 to 6, the giant stays at 10.
    Collision strike;
    strike.object = melee;
    strike.collider = melee->GetComponent<Collider>();
    strike.contacts.push_back({{1, 1, 0}, {1, 0, 0}, 0.0f});
    fireball->OnCollision(strike);
    EXPECT_FLOAT_EQ(HealthOf(melee), 6.0f);
    EXPECT_FLOAT_EQ(HealthOf(giant), 10.0f);
}

}  // namespace
}  // namespace mk::game
