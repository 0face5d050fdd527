#pragma once
// Places the current level's enemies on its spawn tiles, one enemy per tile, and keeps every
// enemy it spawned.
#include <cstdint>
#include <vector>

#include "enemies/ai_spawn_values.h"
#include "enemies/enemy_info.h"
#include "platform/component.h"

namespace mk::game {

class LevelInfo;

class AiSpawnManager : public Component {
    MK_TYPE(AiSpawnManager)
public:
    Ref<AllAiContainerScriptableObj> allAiInfo;  // the catalogue; spawning takes templates from the entries
    int32_t spawnedAiCount = 0;
    // In spawn order; dead enemies stay here as inactive objects.
    std::vector<Ref<SceneObject>> spawnedAi;

    void OnFirstFrame() override;

    // The spawn entries the next AiSpawn reads: the level's own array, shared, not copied.
    void SetAiValues(std::vector<AiSpawnValues>& values, const Object& owner);
    std::vector<AiSpawnValues>* AiValues() const;

    void AiSpawn();

    LevelInfo* level() const { return LI.get(); }
    // Where each enemy of spawnedAi stood when it was spawned, in the same order.
    const std::vector<vec3>& spawnPositions() const { return spawnPositions_; }

private:
    std::vector<vec3> spawnPositions_;
    std::vector<AiSpawnValues>* aiValues_ = nullptr;
    Ref<const Object> aiValuesOwner_;
    Ref<LevelInfo> LI;
};

}  // namespace mk::game
