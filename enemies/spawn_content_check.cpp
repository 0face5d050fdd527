/*
 * Walks every content template, picks those that are levels and compares the enemies each one
 * counts with the distinct tiles it can use. Problems are collected rather than stopping at the
 * first, so one run reports all that it finds in each level.
 */
#include "enemies/spawn_content_check.h"

#include <set>
#include <string>

#include "flow/level_info.h"
#include "platform/scene_object.h"

namespace mk::game {

std::vector<ContentProblem> CheckLevelSpawnTiles(const ContentLibrary& content) {
    std::vector<ContentProblem> problems;
    for (const std::string& path : content.TemplatePaths()) {
        const SceneObject* root = content.Template(path);
        const LevelInfo* level = root ? root->GetComponent<LevelInfo>() : nullptr;
        // A template that yields no root, or whose root has no LevelInfo, is not a level and is
        // passed over without a problem.
        if (!level) continue;
        auto problem = [&](const std::string& message) {
            problems.push_back({path, "", "level '" + root->name() + "': " + message});
        };

        // Every enemy counted must be able to spawn, or the level can never be won; a negative
        // count would let it be won with enemies still standing.
        int64_t enemies = 0;
        for (size_t i = 0; i < level->AiValues.size(); ++i) {
            const AiSpawnValues& entry = level->AiValues[i];
            const std::string where = "AiValues[" + std::to_string(i) + "]";
            if (entry.NoEnemy < 0)
                problem(where + " has a negative NoEnemy (" + std::to_string(entry.NoEnemy) + ")");
            else if (entry.NoEnemy > 0 && !entry.prefab)
                problem(where + " has no prefab, so its " + std::to_string(entry.NoEnemy) + " enemies would never spawn");
            // Negative counts stay out of the sum, so they cannot hide a shortage: 5 and -2 count
            // as 5, not 3.
            if (entry.NoEnemy > 0) enemies += entry.NoEnemy;
        }

        std::set<const EnemySpawnTileInfo*> seen, free;
        for (size_t i = 0; i < level->allAiSpawnTiles.size(); ++i) {
            const EnemySpawnTileInfo* tile = level->allAiSpawnTiles[i].get();
            const std::string where = "allAiSpawnTiles[" + std::to_string(i) + "]";
            if (!tile) {
                problem(where + " names no spawn tile");
                continue;
            }
            const std::string name = "spawn tile '" + tile->object().name() + "' (" + where + ")";
            // insert().second is false for a tile met before, so a repeated tile adds no capacity
            // and gets only the duplicate message.
            if (!seen.insert(tile).second) {
                problem(name + " is listed more than once");
            } else if (tile->isAiSpawned) {
                problem(name + " is marked isAiSpawned, so no enemy can spawn on it");
            } else if (!tile->spawnPos) {
                problem(name + " has no spawnPos");
            } else {
                free.insert(tile);
            }
        }
        // Counts of 4 and 3 need 7 tiles. Eight entries with one null and one repeat leave at most
        // 6, which is reported; exactly 7 would pass.
        if (enemies > static_cast<int64_t>(free.size()))
            problem("spawns " + std::to_string(enemies) + " enemies (the sum of NoEnemy) but has only " +
                    std::to_string(free.size()) + " usable spawn tiles");
    }
    return problems;
}

}  // namespace mk::game
