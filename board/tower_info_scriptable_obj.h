#pragma once
// One kind of tower at one upgrade level: the data asset every tower template points to.
#include <cstdint>

#include "board/tower_type.h"
#include "platform/component.h"
#include "platform/data_asset.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace mk::game {

class TowerInfoScriptableObj : public DataAsset {
    MK_TYPE(TowerInfoScriptableObj)
public:
    // The highest upgrade level; a tower at this level never merges.
    static constexpr int32_t kTopLevel = 2;

    // "type" in content; the member needs another name beside the type() reflection hook.
    TowerType towerType = TowerType::Archers;
    int32_t PlayerLevel = 0;         // 0 as bought, 1 after one merge, 2 after two
    Ref<SceneObject> upgradedTower;  // the template two towers of this asset merge into
};

}  // namespace mk::game
