// The targets of the enemies' weapons: a tower loses health to every club that enters it and
// is destroyed once at 0, sending its attackers to the princess; the princess dies once at 0,
// idles every enemy and starts the game-over sequence unless the game is already over. Also the
// tower's contact list and the enemies' hit window.
#include <gtest/gtest.h>

#include "fight_scene.h"

namespace mk::game {
namespace {

// Each test builds a small scene with the fixture's makers, runs at least one engine frame, and
// then calls the trigger handlers or damage methods directly, so no collider has to move into
// another. Results are read back from the shared state those calls change: the health and alive
// flags, each attacker's current target, the tower's contact list, the wallet and the game-over
// flag. Damage enters either as a club collider passed to a trigger handler or as a plain number
// passed to GetDamage. Table-driven tests rebuild the scene for every row.
class TowerDamageTest : public testing::FightScene {};

struct TowerHitCase {
    const char* name;
    float health;
    float damage;
    bool destroyed;
};

// Health is not clamped at zero: the last row leaves 4 - 9 = -5, while the second leaves 0.5 and
// the tower stands. Destruction therefore has to be decided by "at or below 0", not by equality.
TEST_F(TowerDamageTest, EveryClubEntryDealsOneHitAndOneVibration) {
    const TowerHitCase cases[] = {
        {"damage equal to the health destroys", 4, 4, true},
        {"less leaves it standing", 4, 3.5f, false},
        {"more destroys", 4, 9, true},
    };
    for (const TowerHitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once; calling it again gives each row its own
        // scene. The vibration check below expects exactly one request, which requests carried
        // over from an earlier row would break.
        SetUp();
        TowerInfo* tower = MakeTower(c.health, {0, 0, 0});
        BoxCollider* club = MakeClub(c.damage);
        engine->Frame();
        tower->object().GetComponent<TowerDetection>()->OnTriggerEnter(*club);
        EXPECT_FLOAT_EQ(tower->health, c.health - c.damage);
        EXPECT_EQ(tower->isAlive, !c.destroyed);
        EXPECT_EQ(tower->object().activeSelf(), !c.destroyed);
        EXPECT_EQ(engine->vibration().Requests(), std::vector<int32_t>{10});
    }
}

// Each collider fails one condition: the first keeps the club's tag but has lost its AiWeaponInfo,
// the second keeps the weapon info but is tagged as an enemy. Both are needed for a hit, so the
// health stays at 10.
TEST_F(TowerDamageTest, AClubWithoutWeaponInfoOrAnotherTagDoesNothing) {
    TowerInfo* tower = MakeTower(10, {0, 0, 0});
    BoxCollider* bare = MakeClub(3);
    engine->Destroy(bare->object().GetComponent<AiWeaponInfo>());
    BoxCollider* body = MakeClub(3);
    body->object().SetTag("Enemy");
    engine->Frame();
    tower->object().GetComponent<TowerDetection>()->OnTriggerEnter(*bare);
    tower->object().GetComponent<TowerDetection>()->OnTriggerEnter(*body);
    EXPECT_FLOAT_EQ(tower->health, 10);
}

// Three enemies have the doomed tower as their target and a fourth has another tower. The fourth
// must keep its target, which shows that the redirection goes by whom an enemy is after and does
// not sweep up every enemy in the scene.
TEST_F(TowerDamageTest, TheAttackersOfADestroyedTowerTurnToThePrincess) {
    TowerInfo* tower = MakeTower(5, {0, 0, 5});
    TowerInfo* other = MakeTower(50, {6, 0, 5});
    SceneObject* attackers[] = {MakeMeleeEnemy(10, {-2, 0, 10}), MakeMeleeEnemy(10, {0, 0, 10}),
                                MakeMeleeEnemy(10, {2, 0, 10})};
    SceneObject* elsewhere = MakeMeleeEnemy(10, {6, 0, 10});
    engine->Frame();
    for (SceneObject* a : attackers) a->GetComponent<AiInfo>()->currnetEnemy = &tower->object();
    elsewhere->GetComponent<AiInfo>()->currnetEnemy = &other->object();

    // Exactly the remaining health, so this hit destroys. No frame runs before the targets are
    // checked: the attackers must be redirected within this call.
    tower->object().GetComponent<TowerDetection>()->GetDamage(5);
    for (SceneObject* a : attackers) EXPECT_EQ(a->GetComponent<AiInfo>()->currnetEnemy.get(), princess);
    EXPECT_EQ(elsewhere->GetComponent<AiInfo>()->currnetEnemy.get(), &other->object());

    // They turn over a second toward her: the princess is straight behind them (-z).
    engine->RunFrames(90);
    for (SceneObject* a : attackers) {
        // Taken from where the attacker stands after the frames, since it may have moved while
        // turning. A dot product above 0.99 allows about 8 degrees of error.
        const vec3 toPrincess = glm::normalize(princess->transform().position() - a->transform().position());
        EXPECT_GT(glm::dot(a->transform().forward(), toPrincess), 0.99f);
    }
}

// Covers damage arriving from inside the destruction event as well as after it. Health goes 5 - 6
// = -1, then -4 through the listener's hit of 3, then -6 with the last hit of 2, yet the listener
// is told once.
TEST_F(TowerDamageTest, ATowerIsDestroyedOnceWhateverHitsItDuringItsDestruction) {
    TowerInfo* tower = MakeTower(5, {0, 0, 5});
    SceneObject* attacker = MakeMeleeEnemy(10);
    engine->Frame();
    attacker->GetComponent<AiInfo>()->currnetEnemy = &tower->object();
    auto* detection = tower->object().GetComponent<TowerDetection>();
    // A unit of the tower, and a second collider of the tower inside the same blast.
    struct Unit {
        TowerDetection* tower;
        int heard = 0;
        void Destroyed() {
            // Hits back on the first notification alone. If destruction did repeat, the count
            // would reach 2 and fail the test instead of recursing without end.
            if (heard++ == 0) tower->GetDamage(3);
        }
    } unit{detection};
    detection->onTowerDestroyed.Add(&unit, &Unit::Destroyed);
    detection->GetDamage(6);
    detection->GetDamage(2);
    EXPECT_EQ(unit.heard, 1);
    EXPECT_FALSE(tower->isAlive);
    EXPECT_FLOAT_EQ(tower->health, -6);  // health keeps falling; nothing else repeats
    EXPECT_FALSE(tower->object().activeSelf());
}

TEST_F(TowerDamageTest, TheContactListKeepsEnemiesInTheOrderTheyWereFirstSeen) {
    TowerInfo* tower = MakeTower(50, {0, 0, 0});
    SceneObject* area = engine->CreateObject("Area", &tower->object());
    area->SetTag("TowerAreaDetector");
    auto* detect = area->AddComponent<EnemyDetectArea>();
    SceneObject* a = MakeMeleeEnemy(10, {1, 0, 0});
    SceneObject* b = MakeMeleeEnemy(10, {2, 0, 0});
    SceneObject* c = MakeMeleeEnemy(10, {3, 0, 0});
    BoxCollider* notEnemy = MakeClub(1);
    engine->Frame();
    // Enemies are handed to the area through their CharacterController, the collider that stands
    // for them here.
    auto col = [](SceneObject* e) -> Collider& { return *e->GetComponent<CharacterController>(); };
    auto list = [&] {
        std::vector<SceneObject*> out;
        for (auto& e : tower->enemiesInContact) out.push_back(e.get());
        return out;
    };

    detect->OnTriggerEnter(col(b));
    EXPECT_TRUE(tower->enemiesInContact.empty());  // entering alone does not add
    EXPECT_EQ(tower->currentEnemy.get(), nullptr);
    // The repeats of b and a must neither add a second entry nor move the first one, so b, a, b,
    // c, a yields b, a, c.
    for (SceneObject* e : {b, a, b, c, a}) detect->OnTriggerStay(col(e));
    detect->OnTriggerStay(*notEnemy);
    EXPECT_EQ(list(), (std::vector<SceneObject*>{b, a, c}));
    // Entering picks the tower's target from the front of the list, not the enemy that enters: c
    // comes in, but b is chosen. With the empty list earlier, the same call left the target null.
    detect->OnTriggerEnter(col(c));
    EXPECT_EQ(tower->currentEnemy.get(), b);  // the longest contact
    detect->OnTriggerLeave(col(a));
    EXPECT_EQ(list(), (std::vector<SceneObject*>{b, c}));
    // Removal through TowerDetection works on the same list that the area's stay and leave
    // handlers maintain.
    tower->object().GetComponent<TowerDetection>()->RemoveEnemy(b);
    EXPECT_EQ(list(), (std::vector<SceneObject*>{c}));
}

class PrincessTest : public testing::FightScene {};

// Dying and losing the level are separate outcomes: in the last row she dies, but the level has
// already ended, so no second ending may start.
struct PrincessCase {
    const char* name;
    float health;
    float damage;
    bool gameAlreadyOver;
    bool dies;
    bool gameOverStarts;
};

TEST_F(PrincessTest, HerDeathIdlesTheEnemiesAndLosesTheLevelOnce) {
    const PrincessCase cases[] = {
        {"a hit to exactly zero kills", 6, 6, false, true, true},
        {"a smaller hit does not", 6, 5.5f, false, false, false},
        {"dying after the win starts no game over", 6, 8, true, true, false},
    };
    for (const PrincessCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PrincessDetection* detection = ArmPrincess(c.health);
        SceneObject* walking = MakeMeleeEnemy(10);
        SceneObject* dead = MakeMeleeEnemy(1, {3, 0, 10});
        game->totalLevelCurrency = 9;
        engine->Frame();
        // Killed before the princess is hit, so its reward of 1 is already part of the level's
        // earnings when they are halved: (9 + 1) / 2 = 5.
        dead->GetComponent<AiDetection>()->GetDamage(1);
        // Set by hand so that there is a walking state for her death to clear; a surviving
        // princess must leave it on.
        walking->GetComponent<AiInfo>()->anim->SetBool("Walking", true);
        game->isGameOver = c.gameAlreadyOver;
        // Read after the enemy's death and just before the hit, so the difference measures the hit
        // alone.
        const int32_t before = wallet->Coins;

        detection->GetDamage(c.damage);
        AiInfo* her = princess->GetComponent<AiInfo>();
        EXPECT_EQ(her->isAlive, !c.dies);
        EXPECT_EQ(princess->activeSelf(), !c.dies);
        EXPECT_EQ(Ragdolls("PrincessRagdoll"), c.dies ? 1 : 0);
        EXPECT_EQ(walking->GetComponent<AiInfo>()->anim->GetBool("Walking"), !c.dies);
        // The game-over sequence pays half the earnings (9 + the dead enemy's 1) at once.
        EXPECT_EQ(wallet->Coins, before + (c.gameOverStarts ? 5 : 0));
        EXPECT_EQ(game->isGameOver, c.gameAlreadyOver || c.gameOverStarts);
    }
}

TEST_F(PrincessTest, ASecondHitDuringHerDeathStartsNothingAgain) {
    PrincessDetection* detection = ArmPrincess(4);
    game->totalLevelCurrency = 20;
    engine->Frame();
    const int32_t before = wallet->Coins;
    detection->GetDamage(4);
    // With this flag cleared, the game-over check can no longer stop the second hit; her own dead
    // state has to. Half of 20 is paid once, and a second sequence would raise the coins beyond
    // before + 10.
    game->isGameOver = false;  // as if the first sequence had not yet set it
    detection->GetDamage(4);
    EXPECT_EQ(Ragdolls("PrincessRagdoll"), 1);
    EXPECT_EQ(wallet->Coins, before + 10);
}

// The enemy's own collider costs no health but is recorded as her current enemy; the club then
// takes 3 of her 10.
TEST_F(PrincessTest, OnlyAClubHurtsHerAndTheEnemyThatReachesHerIsNoted) {
    PrincessDetection* detection = ArmPrincess(10);
    SceneObject* enemy = MakeMeleeEnemy(10, {0, 0, -19});
    BoxCollider* club = MakeClub(3);
    engine->Frame();
    detection->OnTriggerEnter(*enemy->GetComponent<CharacterController>());
    AiInfo* her = princess->GetComponent<AiInfo>();
    EXPECT_FLOAT_EQ(her->Health, 10);
    EXPECT_EQ(her->currnetEnemy.get(), enemy);
    detection->OnTriggerEnter(*club);
    EXPECT_FLOAT_EQ(her->Health, 7);
}

class HitWindowTest : public testing::FightScene {};

TEST_F(HitWindowTest, TheWeaponIsOnOnlyInsideTheHitWindowWhileTheGameIsOn) {
    SceneObject* enemy = MakeMeleeEnemy(10);
    BoxCollider* club = MakeClub(2);
    // Starts switched off, so finding it on after AttackEnable proves that the handler did it.
    club->SetEnabled(false);
    auto* handler = enemy->AddComponent<KnightAnimationEventHandler>();
    handler->weaponObj = club;
    engine->Frame();
    auto* controller = enemy->GetComponent<AiController>();

    handler->AttackEnable();
    EXPECT_TRUE(club->enabled());
    EXPECT_TRUE(controller->isAttacking);
    handler->AttackDisable();
    EXPECT_FALSE(club->enabled());
    EXPECT_FALSE(controller->isAttacking);

    // Both flags are off from the AttackDisable above, so they would turn on here only if
    // AttackEnable ignored the end of the game.
    game->isGameOver = true;
    handler->AttackEnable();
    EXPECT_FALSE(club->enabled());
    EXPECT_FALSE(controller->isAttacking);
}

TEST_F(HitWindowTest, TheWeaponTakesItsDamageFromTheEnemyKind) {
    // Changed before the enemy is made. The test never assigns the weapon's damage itself: the
    // weapon, a child of the enemy, must have picked up 7.5 by the end of the frame.
    enemyKind->attackDamage = 7.5f;
    SceneObject* enemy = MakeMeleeEnemy(10);
    SceneObject* weapon = engine->CreateObject("Weapon", enemy);
    auto* info = weapon->AddComponent<AiWeaponInfo>();
    engine->Frame();
    EXPECT_FLOAT_EQ(info->damage, 7.5f);
}

}  // namespace
}  // namespace mk::game
