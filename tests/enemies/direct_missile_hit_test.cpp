// A tower's cannon ball flying into an enemy in the physics world: the ball goes back to its
// pool in its own reaction to the collision, and the enemy still takes the ball's damage in
// its reaction to the same collision, whichever side hears of it first.
#include <gtest/gtest.h>

#include <string>

#include "giant_scene.h"

namespace mk::game {
namespace {

class DirectMissileHitTest : public testing::GiantScene {};

struct StrikeCase {
    const char* name;
    bool giant;
    bool poolBeforeEnemy;  // the ball's collider is older, so the ball hears of the collision first
};

TEST_F(DirectMissileHitTest, AnEnemyStruckByACannonBallLosesItsDamageAndTheBallIsBackInItsPool) {
    const StrikeCase cases[] = {
        {"melee enemy, enemy hears first", false, false},
        {"melee enemy, ball hears first", false, true},
        {"giant, giant hears first", true, false},
        {"giant, ball hears first", true, true},
    };
    for (const StrikeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SceneObject* ball = MakeCannonBall(3.0f, false);
        SceneObject* muzzle = engine->CreateObject("Muzzle");
        muzzle->transform().SetPosition({0, 0.9f, 6});  // facing +Z, level with the enemy's chest
        auto* shooter = muzzle->AddComponent<ShootingBaseClass>();
        shooter->missileSpawnPosition = muzzle;
        shooter->speed = 10.0f;
        auto makeEnemy = [&] { return c.giant ? MakeGiant(10, {0, 0, 10}) : MakeMeleeEnemy(10, {0, 0, 10}); };
        SceneObject* enemy = c.poolBeforeEnemy ? nullptr : makeEnemy();
        FillPoolWith(*engine, ball, 1, shooter->pooledObjects);
        if (c.poolBeforeEnemy) enemy = makeEnemy();
        engine->Frame();

        shooter->Shoot();
        SceneObject* flying = shooter->pooledObjects.at(0).get();
        ASSERT_TRUE(flying->activeInHierarchy());
        // 3.5 units at 10 units a second; well before the ball's 2-second limit would take it back.
        int frames = 0;
        while (flying->activeInHierarchy() && frames < 60) {
            engine->Frame();
            ++frames;
        }
        EXPECT_FALSE(flying->activeInHierarchy()) << "the ball never struck";
        EXPECT_FLOAT_EQ(HealthOf(enemy), 7.0f);
        EXPECT_TRUE(enemy->activeInHierarchy());
        EXPECT_EQ(shooter->GetPooledObject(), flying);
    }
}

TEST_F(DirectMissileHitTest, AMeleeEnemyKilledByACannonBallCountsAndPays) {
    levels->totalEnemies = 3;
    SceneObject* enemy = MakeMeleeEnemy(3, {0, 0, 10});
    SceneObject* ball = MakeCannonBall(3.0f, true);
    ball->transform().SetPosition({0, 0.9f, 8});
    ball->GetComponent<Rigidbody>()->velocity = {0, 0, 10};
    engine->RunFrames(30);
    EXPECT_FALSE(ball->activeInHierarchy());
    EXPECT_FALSE(enemy->activeInHierarchy());
    EXPECT_EQ(levels->killedEnemies, 1);
    EXPECT_EQ(game->totalLevelCurrency, 3);
    EXPECT_EQ(Ragdolls("EnemyRagdoll"), 1);
}

struct ReactionCase {
    const char* name;
    const char* tag;
    bool missileComponent;
    bool hurts;
};

TEST_F(DirectMissileHitTest, OnlyATaggedMissileWithItsDamageHurtsByStriking) {
    const ReactionCase cases[] = {
        {"cannon ball", "CannonMissile", true, true},
        {"tagged, without a missile component", "CannonMissile", false, false},
        {"a missile not tagged for direct hits", "RockMissile", true, false},
    };
    for (bool giant : {false, true}) {
        for (const ReactionCase& c : cases) {
            SCOPED_TRACE(std::string(giant ? "giant: " : "melee enemy: ") + c.name);
            SetUp();
            SceneObject* enemy = giant ? MakeGiant(10) : MakeMeleeEnemy(10);
            SceneObject* struckBy = MakeCannonBall(4.0f, true, c.tag, c.missileComponent);
            struckBy->transform().SetPosition({0, 5, 0});
            engine->Frame();
            Collision collision;
            collision.object = struckBy;
            collision.collider = struckBy->GetComponent<Collider>();
            collision.contacts.push_back({{0, 1, 0}, {0, 0, 1}, 0.0f});
            Component* receiver = giant ? static_cast<Component*>(enemy->GetComponent<RockManAttackDetection>())
                                        : enemy->GetComponent<AiDetection>();
            receiver->OnCollision(collision);
            EXPECT_FLOAT_EQ(HealthOf(enemy), c.hurts ? 6.0f : 10.0f);
        }
    }
}

}  // namespace
}  // namespace mk::game
