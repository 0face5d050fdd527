/*
 * Clones a level's enemies onto its free spawn tiles, drawing a tile at random for each. The first
 * frame caches the current level and SetAiValues lends the entry array; AiSpawn needs both and
 * returns without spawning if either is missing. Each success takes one tile out of the level's
 * own list, so a later call continues with what is left.
 */
#include "enemies/ai_spawn_manager.h"

#include <string>

#include "flow/level_info.h"
#include "flow/level_manager.h"
#include "flow/reference_manager.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

void AiSpawnManager::Reflect(TypeBuilder<AiSpawnManager>& b) {
    b.Field("allAiInfo", &AiSpawnManager::allAiInfo)
        .Field("spawnedAiCount", &AiSpawnManager::spawnedAiCount)
        .Field("spawnedAi", &AiSpawnManager::spawnedAi)
        .Method("AiSpawn", &AiSpawnManager::AiSpawn);
}

void AiSpawnManager::OnFirstFrame() {
    ReferenceManager* registry = ReferenceManager::instance.get();
    LevelManager* levels = registry ? registry->levelManager.get() : nullptr;
    if (!levels) return;
    levels->CheckTotalNoOFEnemies();
    LI = levels->CurrentLevel;
}

void AiSpawnManager::SetAiValues(std::vector<AiSpawnValues>& values, const Object& owner) {
    aiValues_ = &values;
    aiValuesOwner_ = &owner;
}

// The raw pointer aims into the owner's array, so it is handed out only while the owner reference
// still resolves; otherwise the result is null and AiSpawn does nothing.
std::vector<AiSpawnValues>* AiSpawnManager::AiValues() const { return aiValuesOwner_ ? aiValues_ : nullptr; }

void AiSpawnManager::AiSpawn() {
    LevelInfo* level = LI.get();
    std::vector<AiSpawnValues>* values = AiValues();
    if (!level || !values) return;

    // A draw that spawns nothing still counts toward the level's enemy total, so the level
    // can no longer be won; say so, naming the level. Content validation rejects levels
    // that allow it.
    auto notSpawned = [&](size_t entry, int32_t draw, const std::string& why) {
        engine().log().Error("level '" + level->object().name() + "': enemy " + std::to_string(draw + 1) +
                             " of spawn entry " + std::to_string(entry) + " was not spawned: " + why);
    };

    auto& tiles = level->allAiSpawnTiles;
    for (size_t e = 0; e < values->size(); ++e) {
        for (int32_t draw = 0; draw < (*values)[e].NoEnemy; ++draw) {
            if (tiles.empty()) {
                notSpawned(e, draw, "no free spawn tile left");
                continue;
            }
            // The upper bound is exclusive, since the result indexes the list directly: with 3
            // tiles left the draw gives 0, 1 or 2.
            const int32_t index = engine().random().Range(0, static_cast<int32_t>(tiles.size()));
            EnemySpawnTileInfo* tile = tiles[static_cast<size_t>(index)].get();
            if (!tile) {
                notSpawned(e, draw, "its spawn tile no longer exists");
                continue;
            }
            // A failed draw is not repeated on another tile, and the used tile stays in the list,
            // so a later draw can land on it and fail as well.
            if (tile->isAiSpawned) {
                notSpawned(e, draw, "spawn tile '" + tile->object().name() + "' is already used");
                continue;
            }
            SceneObject* prefab = (*values)[e].prefab.get();
            SceneObject* point = tile->spawnPos.get();
            if (!prefab || !point) {
                notSpawned(e, draw, prefab ? "its spawn tile has no spawn point" : "the entry has no enemy template");
                continue;
            }
            const Transform& at = point->transform();
            SceneObject* enemy = engine().Clone(*prefab, at.position(), at.rotation());
            enemy->SetActive(true);
            enemy->transform().SetParent(&transform(), true);

            // Reached only after a successful clone, which keeps spawnedAi and spawnPositions_
            // equal in length and order. The erase stops the next draw from picking this tile: 5
            // tiles and an entry of 3 enemies leave 2.
            tile->isAiSpawned = true;
            spawnedAi.emplace_back(enemy);
            spawnPositions_.push_back(at.position());
            tiles.erase(tiles.begin() + index);
            ++spawnedAiCount;
        }
    }
}

}  // namespace mk::game
