/*
 * Describes the spawn entry and the spawn tile to reflection, each field under its member's own
 * name, so renaming a string changes what content must say.
 */
#include "enemies/ai_spawn_values.h"
#include "platform/reflect.h"

namespace mk::game {

void AiSpawnValues::Reflect(TypeBuilder<AiSpawnValues>& b) {
    b.Field("aitype", &AiSpawnValues::aitype).Field("NoEnemy", &AiSpawnValues::NoEnemy).Field("prefab", &AiSpawnValues::prefab);
}

void EnemySpawnTileInfo::Reflect(TypeBuilder<EnemySpawnTileInfo>& b) {
    b.Field("isAiSpawned", &EnemySpawnTileInfo::isAiSpawned).Field("spawnPos", &EnemySpawnTileInfo::spawnPos);
}

}  // namespace mk::game
