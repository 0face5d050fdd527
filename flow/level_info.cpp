#include "flow/level_info.h"

#include "enemies/ai_spawn_manager.h"
#include "flow/game_manager.h"
#include "flow/reference_manager.h"

namespace mk::game {

void LevelInfo::Reflect(TypeBuilder<LevelInfo>& b) {
    b.Field("princess", &LevelInfo::princess)
        .Field("AiValues", &LevelInfo::AiValues)
        .Field("allAiSpawnTiles", &LevelInfo::allAiSpawnTiles)
        .Field("camera", &LevelInfo::camera)
        .Field("isRandomShop", &LevelInfo::isRandomShop)
        .Field("purchaseableTowerIndexes", &LevelInfo::purchaseableTowerIndexes)
        .Field("cameraPositionInGameplay", &LevelInfo::cameraPositionInGameplay);
}

void LevelInfo::OnCreate() {
    // Not built yet: publishing the tower placement controller that sits on the level's camera
    // (it comes with the board).
}

void LevelInfo::OnFirstFrame() {
    // Set-up, in order: take the shop from the registry, hand the enemy waves to the spawn
    // manager and spawn them, hand the camera to the game manager, build the shop.
    ReferenceManager* registry = ReferenceManager::instance.get();
    if (!registry) return;

    AiSpawnManager* spawner = registry->aiSpawnManager.get();
    if (!spawner) return;
    spawner->SetAiValues(AiValues, *this);
    spawner->AiSpawn();

    GameManager* game = registry->gameManager.get();
    if (!game) return;
    Camera* levelCamera = camera.get();
    if (!levelCamera) return;
    game->cameraInitialPosition = levelCamera->transform().position();
    game->mainCamera = levelCamera;

    // Not built yet: building the level's shop (it comes with the shop).
}

}  // namespace mk::game
