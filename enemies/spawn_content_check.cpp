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
        if (!level) continue;
        auto problem = [&](const std::string& message) {
            problems.push_back({path, "", "level '" + root->name() + "': " + message});
        };

        int64_t enemies = 0;
        for (const auto& entry : level->AiValues) enemies += entry.NoEnemy;

        std::set<const EnemySpawnTileInfo*> free;
        for (size_t i = 0; i < level->allAiSpawnTiles.size(); ++i) {
            const EnemySpawnTileInfo* tile = level->allAiSpawnTiles[i].get();
            const std::string where = "allAiSpawnTiles[" + std::to_string(i) + "]";
            if (!tile) {
                problem(where + " names no spawn tile");
                continue;
            }
            const std::string name = "spawn tile '" + tile->object().name() + "' (" + where + ")";
            if (free.count(tile)) {
                problem(name + " is listed more than once");
            } else if (tile->isAiSpawned) {
                problem(name + " is marked isAiSpawned, so no enemy can spawn on it");
            } else if (!tile->spawnPos) {
                problem(name + " has no spawnPos");
            } else {
                free.insert(tile);
            }
        }
        if (enemies > static_cast<int64_t>(free.size()))
            problem("spawns " + std::to_string(enemies) + " enemies (the sum of NoEnemy) but has only " +
                    std::to_string(free.size()) + " usable spawn tiles");
    }
    return problems;
}

}  // namespace mk::game
