// An enemy only walks straight ahead, so one that slid past the tower it was after (off a
// corner, round another enemy) or past the princess would walk on off the ground and the level
// could never end: walking out of its target's area turns it back to that area.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "fight_scene.h"

namespace mk::game {
namespace {

class TurnBackTest : public testing::FightScene {
protected:
    // An area volume of `tag` on `owner`, at the owner's place.
    BoxCollider* Area(SceneObject& owner, const char* tag) {
        SceneObject* area = engine->CreateObject(std::string(tag) + " Area", &owner);
        area->SetTag(tag);
        auto* volume = area->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        return volume;
    }

    // How far the enemy's heading is from pointing at `point` (0: straight at it), after the
    // second it takes to turn.
    float HeadingErrorAfterTurning(SceneObject& enemy, const vec3& point) {
        engine->RunFrames(70);
        vec3 to = point - enemy.transform().position();
        to.y = 0;
        vec3 forward = enemy.transform().forward();
        forward.y = 0;
        return 1.0f - glm::dot(glm::normalize(to), glm::normalize(forward));
    }
};

struct LeaveCase {
    const char* name;
    bool leaveOwnTarget;  // the area left belongs to the target (else to another tower)
    bool towerStanding;
    bool turnsBack;
};

TEST_F(TurnBackTest, WalkingOutOfTheStandingTargetsAreaTurnsTheEnemyBack) {
    const LeaveCase cases[] = {
        {"its tower still stands", true, true, true},
        {"its tower was destroyed", true, false, false},
        {"the area of a tower it is not after", false, true, false},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        game->isGameStart = false;  // it stands, so only its turns change its heading
        TowerInfo* target = MakeTower(50, {4, 0, 10});
        TowerInfo* other = MakeTower(50, {-4, 0, 10});
        BoxCollider* targetArea = Area(target->object(), "TowerAreaDetector");
        BoxCollider* otherArea = Area(other->object(), "TowerAreaDetector");
        SceneObject* enemy = MakeMeleeEnemy(10, {0, 0, 10});
        engine->Frame();
        auto* detection = enemy->GetComponent<AiDetection>();
        detection->OnTriggerEnter(*targetArea);
        ASSERT_EQ(enemy->GetComponent<AiInfo>()->currnetEnemy.get(), &target->object());
        engine->RunFrames(70);
        // It slid past: now it faces away from the tower, as it would walking on.
        enemy->transform().LookAt(enemy->transform().position() - vec3(4, 0, 0));
        target->isAlive = c.towerStanding;
        detection->OnTriggerLeave(c.leaveOwnTarget ? *targetArea : *otherArea);
        const float error = HeadingErrorAfterTurning(*enemy, target->object().transform().position());
        if (c.turnsBack) EXPECT_LT(error, 0.01f);
        else EXPECT_GT(error, 1.5f);  // still facing away
    }
}

TEST_F(TurnBackTest, WalkingOutOfThePrincesssAreaTurnsTheEnemyBackToHer) {
    game->isGameStart = false;
    BoxCollider* herArea = Area(*princess, "Princess");
    SceneObject* enemy = MakeMeleeEnemy(10, {0, 0, 10});
    engine->Frame();
    auto* detection = enemy->GetComponent<AiDetection>();
    detection->OnTriggerEnter(*herArea);
    engine->RunFrames(70);
    const vec3 her = princess->transform().position();
    enemy->transform().LookAt(enemy->transform().position() + (enemy->transform().position() - her));
    detection->OnTriggerLeave(*herArea);
    EXPECT_LT(HeadingErrorAfterTurning(*enemy, her), 0.01f);
}

}  // namespace
}  // namespace mk::game
