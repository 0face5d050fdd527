#pragma once
// The fight steps a melee enemy and the giant take alike: turning to the tower or the princess
// whose area they enter, reading the damage of a missile that strikes them, and the death that
// counts the kill, empties the towers' contact lists of them and leaves their ragdoll.
#include <optional>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/physics.h"

namespace mk::game {

class AiInfo;
class AiController;

// A tower's detection area: the tower becomes the target and the enemy turns to the area.
// The princess's area: she becomes the target and the enemy turns to her. Both tests run.
void TurnToAreaEntered(AiInfo& info, AiController* controller, Collider& other);

// Walking out of the area of the target it turned to (a tower still standing, or the
// princess) turns the enemy back to that area. An enemy only ever walks straight ahead, so
// one that slid off a tower's corner or round another enemy would otherwise walk past its
// target and off the ground, and the level could never end.
void TurnBackToAreaLeft(const AiInfo& info, AiController* controller, Collider& other);

// True while the fight runs and `other` is an attack area.
bool InAttackAreaDuringFight(const Collider& other);

// The damage a missile deals by striking directly: one tagged "CannonMissile" that carries a
// missile component. Nothing for anything else.
std::optional<float> DirectHitDamage(const Collision& collision);

// The enemy-eliminated event every living enemy listens to; none without a tower picker.
Event<>* EnemyEliminatedEvent();

// At or below 0 health and not yet marked dead: the one enemy a raise of the event is about.
bool IsDyingNow(const AiInfo& info);

// Takes `enemy` out of the contact list of every tower of the level, in list order, and
// clears the current enemy of each tower it was in.
void LeaveTowersContactLists(const SceneObject& enemy);

// The death after the reward (the giant has none): one kill for the level and its status
// check, the eliminated event, the ragdoll of its kind at its pose, dead, deactivated.
void DieInFight(AiInfo& info, SceneObject& enemy);

}  // namespace mk::game
