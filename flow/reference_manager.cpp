#include "flow/reference_manager.h"

#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"

namespace mk::game {

Ref<ReferenceManager> ReferenceManager::instance;

void ReferenceManager::Reflect(TypeBuilder<ReferenceManager>& b) {
    b.Field("gameManager", &ReferenceManager::gameManager)
        .Field("gameData", &ReferenceManager::gameData)
        .Field("levelManager", &ReferenceManager::levelManager);
}

}  // namespace mk::game
