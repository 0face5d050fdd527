#pragma once
// The record of a tower on the board: its tile, where it goes back to, its kind and level,
// its health and the enemies it is engaged with. It sits on the tower's root object beside
// the collider tagged "Tower".
#include <vector>

#include "board/tile_info.h"
#include "board/tower_info_scriptable_obj.h"
#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class TowerInfo : public Component {
    MK_TYPE(TowerInfo)
public:
    Ref<TileInfo> connectedTile;  // the tile the tower stands on
    bool ispicked = false;        // being dragged by the pointer
    vec3 resetPosition{0.0f};     // where a refused merge sends it back
    Ref<TowerInfoScriptableObj> towerInfoContainer;
    float health = 100.0f;
    bool isAlive = true;
    Ref<SceneObject> currentEnemy;
    std::vector<Ref<SceneObject>> enemiesInContact;

    void OnFirstFrame() override;
    void OnEnable() override;
    void OnDisable() override;

    void TowerPickedCheck(bool value) { ispicked = value; }

    // Moves the tower's record to `tile` (none: off every tile); both tiles' flags follow.
    void StandOn(TileInfo* tile);
    // The place a refused merge sends the tower back to is where it stands now: its position
    // and its tile.
    void TakeResetPlace();
    // Back to that place, records and all.
    void ReturnToResetPlace();
    TileInfo* resetTile() const { return resetTile_.get(); }

    // Content rule: a tower template names its data asset, its upgrade leads to a tower of the
    // same kind one level up, its root is a "Tower" with a collider, and it carries a merge
    // trigger.
    void CheckContent(ContentCheck& check) const;

private:
    Ref<TileInfo> resetTile_;  // the tile it stood on when resetPosition was taken
};

}  // namespace mk::game
