#pragma once
// The root component of every level template: its princess, enemy waves, spawn tiles,
// camera, fight camera position and shop configuration.
#include <cstdint>
#include <vector>

#include "enemies/ai_spawn_values.h"
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class TowerPurchaseManager;

class LevelInfo : public Component {
    MK_TYPE(LevelInfo)
public:
    Ref<SceneObject> princess;
    std::vector<AiSpawnValues> AiValues;
    std::vector<Ref<EnemySpawnTileInfo>> allAiSpawnTiles;
    Ref<Camera> camera;
    bool isRandomShop = true;
    std::vector<int32_t> purchaseableTowerIndexes;
    vec3 cameraPositionInGameplay{0.0f};

    void OnCreate() override;
    void OnFirstFrame() override;

    // The level's shop, built as the last step of its first frame: the random shop, or the
    // buttons of the catalogue entries listed in purchaseableTowerIndexes, in list order.
    void SetRandomTowerValues();
    void SetPurchaseableTowersValues();

    // Content rule: every enemy entry names an enemy template and a count that can spawn, and
    // the level has a free spawn tile for each enemy it counts, or it could never be won.
    void CheckContent(ContentCheck& check) const;

private:
    Ref<TowerPurchaseManager> towerPurchaseManager;  // taken from the registry on the first frame
};

}  // namespace mk::game
