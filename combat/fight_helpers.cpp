/*
 * Answers the shooters' questions about the fight and turns their parts. FightRunning and
 * GameOverOrUnknown are not opposites: before the start both are false, and without a manager the
 * first is false and the second true.
 */
#include "combat/fight_helpers.h"

#include "flow/game_manager.h"
#include "flow/reference_manager.h"
#include "flow/tags.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace mk::game {

namespace {

GameManager* Manager() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    return registry ? registry->gameManager.get() : nullptr;
}

}  // namespace

bool FightRunning() {
    GameManager* manager = Manager();
    return manager && manager->isGameStart && !manager->isGameOver;
}

bool GameOverOrUnknown() {
    GameManager* manager = Manager();
    return !manager || manager->isGameOver;
}

bool IsEnemy(const Collider& c) { return c.object().tag() == Tags::Enemy; }

void TurnLevelToward(SceneObject& part, const vec3& aim) {
    // For a part at height 2, an aim of (4, 0, 3) becomes (4, 2, 3), so the part does not tilt.
    const vec3 level(aim.x, part.transform().position().y, aim.z);
    part.engine().tweens().LookAt(part, level, 1.0f);
}

}  // namespace mk::game
