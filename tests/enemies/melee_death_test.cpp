// A melee enemy's contacts and death: the towers and the princess it turns to, the attack an
// attack area starts, what a hit must reach to kill, what a kill counts and pays, the
// towers' contact lists it leaves, and the kill that completes the level being paid with it.
#include <gtest/gtest.h>

#include "fight_scene.h"

namespace mk::game {
namespace {

// The tests call the contact component's methods directly instead of walking enemies into volumes,
// so each expectation follows from one known call. A test that kills runs a frame first, because
// the reward is fixed on the enemy's first frame, and sets totalEnemies above its own kills unless
// it is about completing the level.
class MeleeDeathTest : public testing::FightScene {};

struct HitCase {
    const char* name;
    float health;
    float damage;
    bool dies;
    int32_t reward;  // coins added to the level's earnings
};

// Each case compares absolute counts and earnings, so the scene is set up anew for every row. In
// the last row 12.9 health takes 13 damage and ends just below zero, and the payout is 12: the
// starting health cut down to its whole part, neither rounded up to 13 nor taken from the damage.
TEST_F(MeleeDeathTest, AHitKillsAtZeroAndPaysTheTruncatedStartingHealth) {
    const HitCase cases[] = {
        {"exactly to zero", 10.0f, 10.0f, true, 10},
        {"below zero", 10.0f, 25.0f, true, 10},
        {"0.1 left", 10.1f, 10.0f, false, 0},
        {"fractional health pays the whole part", 12.9f, 13.0f, true, 12},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // One kill out of five leaves the level unfinished, so no completion sequence mixes with
        // the figures checked below.
        levels->totalEnemies = 5;
        SceneObject* enemy = MakeMeleeEnemy(c.health);
        engine->Frame();
        enemy->GetComponent<AiDetection>()->GetDamage(c.damage);
        EXPECT_EQ(enemy->activeSelf(), !c.dies);
        EXPECT_EQ(enemy->GetComponent<AiInfo>()->isAlive, !c.dies);
        EXPECT_EQ(levels->killedEnemies, c.dies ? 1 : 0);
        EXPECT_EQ(game->totalLevelCurrency, c.reward);
        EXPECT_EQ(Ragdolls("EnemyRagdoll"), c.dies ? 1 : 0);
    }
}

TEST_F(MeleeDeathTest, ItTurnsToTheLatestAreaItEnters) {
    TowerInfo* tower = MakeTower(50, {4, 0, 10});
    SceneObject* area = engine->CreateObject("DetectionArea", &tower->object());
    area->SetTag("TowerAreaDetector");
    auto* areaVolume = area->AddComponent<BoxCollider>();
    areaVolume->isTrigger = true;
    auto* herVolume = princess->AddComponent<BoxCollider>();
    herVolume->isTrigger = true;
    SceneObject* other = engine->CreateObject("Something");
    // This collider carries the tower's own tag rather than the area's, so entering it must leave
    // the target as it was.
    other->SetTag("Tower");
    auto* otherVolume = other->AddComponent<BoxCollider>();
    SceneObject* enemy = MakeMeleeEnemy(10);
    engine->Frame();
    auto* detection = enemy->GetComponent<AiDetection>();
    AiInfo* info = enemy->GetComponent<AiInfo>();

    // After its first frame the enemy is already heading for the princess. Entering the tower's
    // area in between is what makes the last expectation a real change of target.
    SceneObject* walkingTo = info->currnetEnemy.get();
    detection->OnTriggerEnter(*otherVolume);
    EXPECT_EQ(info->currnetEnemy.get(), walkingTo);
    detection->OnTriggerEnter(*areaVolume);
    EXPECT_EQ(info->currnetEnemy.get(), &tower->object());  // the tower, not its area
    detection->OnTriggerEnter(*herVolume);
    EXPECT_EQ(info->currnetEnemy.get(), princess);
}

struct AttackCase {
    const char* name;
    const char* tag;
    bool started, over;
    bool attacks;
};

// An attack needs three things at once: the attack area's tag, a started fight and no outcome yet.
// The first row has them all, and each other row takes away exactly one.
TEST_F(MeleeDeathTest, StandingInAnAttackAreaDuringTheFightAttacks) {
    const AttackCase cases[] = {
        {"attack area in the fight", "EnemyAttackArea", true, false, true},
        {"before the fight", "EnemyAttackArea", false, false, false},
        {"after the outcome", "EnemyAttackArea", true, true, false},
        {"a detection area", "TowerAreaDetector", true, false, false},
    };
    for (const AttackCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SceneObject* areaObject = engine->CreateObject("Area");
        areaObject->SetTag(c.tag);
        auto* area = areaObject->AddComponent<BoxCollider>();
        area->isTrigger = true;
        SceneObject* enemy = MakeMeleeEnemy(10);
        engine->Frame();
        Animator* anim = enemy->GetComponent<AiInfo>()->anim.get();
        // Both animator values start opposite to what an attack leaves behind, so a call that does
        // nothing cannot pass for an attack. No frame runs between here and the checks, so
        // locomotion has no chance to rewrite Walking.
        anim->SetBool("Walking", true);
        anim->ResetTrigger("Attack");
        game->isGameStart = c.started;
        game->isGameOver = c.over;
        enemy->GetComponent<AiDetection>()->OnTriggerStay(*area);
        EXPECT_EQ(anim->IsTriggerSet("Attack"), c.attacks);
        EXPECT_EQ(anim->GetBool("Walking"), !c.attacks);
    }
}

TEST_F(MeleeDeathTest, TheRewardIsFixedOnTheFirstFrame) {
    levels->totalEnemies = 5;
    SceneObject* enemy = MakeMeleeEnemy(20);
    // Health goes from 20 to 8 before any frame has run, so a reward taken at creation would pay
    // 20 and fail the check for 8.
    enemy->GetComponent<AiInfo>()->Health = 8;  // hurt before its first frame
    engine->Frame();
    enemy->GetComponent<AiDetection>()->GetDamage(8);
    EXPECT_EQ(game->totalLevelCurrency, 8);
}

TEST_F(MeleeDeathTest, HitsAfterDeathCountNothingAgain) {
    levels->totalEnemies = 5;
    SceneObject* enemy = MakeMeleeEnemy(10);
    SceneObject* other = MakeMeleeEnemy(10, {3, 0, 10});
    engine->Frame();
    auto* detection = enemy->GetComponent<AiDetection>();
    // A subscriber of the eliminated event that hits the dying enemy again, as a blast's
    // second collider would while the death steps run.
    struct Rehit {
        AiDetection* target;
        int calls = 0;
        void Hit() {
            // Only the first call hits again. Should the second hit raise the event once more,
            // calls would reach 2 and fail the test instead of recursing without end.
            if (calls++ == 0) target->GetDamage(5);
        }
    } rehit{detection};
    picker->eleminateEnemyDelegate.Add(&rehit, &Rehit::Hit);
    detection->GetDamage(10);
    detection->GetDamage(5);  // and once more after it
    EXPECT_EQ(rehit.calls, 1);
    EXPECT_EQ(levels->killedEnemies, 1);
    EXPECT_EQ(game->totalLevelCurrency, 10);
    EXPECT_EQ(Ragdolls("EnemyRagdoll"), 1);
    EXPECT_TRUE(other->GetComponent<AiInfo>()->isAlive);
}

TEST_F(MeleeDeathTest, TheDyingEnemyLeavesEveryTowersContactList) {
    levels->totalEnemies = 5;
    SceneObject* dying = MakeMeleeEnemy(5);
    SceneObject* staying = MakeMeleeEnemy(50, {4, 0, 10});
    TowerInfo* both = MakeTower(100, {0, 0, 5});
    TowerInfo* onlyOther = MakeTower(100, {4, 0, 5});
    TowerInfo* onlyDying = MakeTower(100, {-4, 0, 5});
    // The dying enemy is second in the list and is not the tower's current target, so the test
    // shows that the right entry is removed and that the target is cleared even when it is someone
    // else.
    both->enemiesInContact = {staying, dying};
    both->currentEnemy = staying;  // cleared too: the tower picks again
    onlyOther->enemiesInContact = {staying};
    onlyOther->currentEnemy = staying;
    onlyDying->enemiesInContact = {dying};
    onlyDying->currentEnemy = dying;
    engine->Frame();
    dying->GetComponent<AiDetection>()->GetDamage(5);

    ASSERT_EQ(both->enemiesInContact.size(), 1u);
    EXPECT_EQ(both->enemiesInContact[0].get(), staying);
    EXPECT_EQ(both->currentEnemy.get(), nullptr);
    EXPECT_EQ(onlyOther->enemiesInContact.size(), 1u);
    EXPECT_EQ(onlyOther->currentEnemy.get(), staying);
    EXPECT_TRUE(onlyDying->enemiesInContact.empty());
    EXPECT_EQ(onlyDying->currentEnemy.get(), nullptr);

    // Dead and inactive, it no longer answers the event: a later death leaves the lists alone.
    onlyOther->currentEnemy = staying;
    staying->GetComponent<AiDetection>()->GetDamage(50);
    EXPECT_TRUE(onlyOther->enemiesInContact.empty());
    EXPECT_EQ(levels->killedEnemies, 2);
}

struct LastKillCase {
    const char* name;
    float firstHealth, lastHealth;
    // Each reward is truncated before it is added: 4.5 and 12.9 pay 4 + 12 = 16, while truncating
    // their sum of 17.4 would give 17.
    int32_t paid;
};

TEST_F(MeleeDeathTest, TheKillThatCompletesTheLevelIsInItsPayout) {
    const LastKillCase cases[] = {
        {"two enemies", 10, 7, 17},
        {"fractional healths", 4.5f, 12.9f, 16},
    };
    for (const LastKillCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        levels->totalEnemies = 2;
        SceneObject* first = MakeMeleeEnemy(c.firstHealth);
        SceneObject* last = MakeMeleeEnemy(c.lastHealth, {3, 0, 10});
        engine->Frame();
        const int32_t before = wallet->Coins;
        first->GetComponent<AiDetection>()->GetDamage(100);
        EXPECT_FALSE(game->isGameOver);
        last->GetComponent<AiDetection>()->GetDamage(100);
        EXPECT_TRUE(game->isGameOver);  // the level-complete sequence has begun
        // The last reward has to be in the level's earnings before completion pays them out. In
        // the reverse order the first case would pay only 10 of its 17 coins.
        EXPECT_EQ(wallet->Coins, before + c.paid);
        EXPECT_EQ(data->GetCoins(), before + c.paid);
    }
}

TEST_F(MeleeDeathTest, AKillAfterTheGameIsOverCountsButCompletesNothing) {
    // This single kill reaches the level's total, so only the game-over flag set below can hold
    // completion back.
    levels->totalEnemies = 1;
    SceneObject* enemy = MakeMeleeEnemy(6);
    engine->Frame();
    game->isGameOver = true;  // the princess has died
    const int32_t before = wallet->Coins;
    enemy->GetComponent<AiDetection>()->GetDamage(6);
    EXPECT_EQ(levels->killedEnemies, 1);
    EXPECT_EQ(game->totalLevelCurrency, 6);
    EXPECT_EQ(wallet->Coins, before);
    // The frames give a delayed completion sequence time to show itself; the game state must still
    // be GamePlay afterwards.
    engine->RunFrames(200);
    EXPECT_EQ(game->gamestate, GameManager::GameState::GamePlay);
}

}  // namespace
}  // namespace mk::game
