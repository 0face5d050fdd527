#pragma once
// What the towers' shooters share: whether the fight is on, whether a collider belongs to an
// enemy, and the turn of a tower part toward its target about the vertical.
#include "platform/math.h"

namespace mk {
class Collider;
class SceneObject;
}  // namespace mk

namespace mk::game {

// The fight has started and is not over. Without a game manager there is no fight.
bool FightRunning();
// The game is over; without a game manager nobody can say, and the caller stops there.
bool GameOverOrUnknown();

bool IsEnemy(const Collider& c);

// Begins a 1-second turn of `part` to face `aim` seen at the part's own height, so the part
// turns about the vertical only.
void TurnLevelToward(SceneObject& part, const vec3& aim);

}  // namespace mk::game
