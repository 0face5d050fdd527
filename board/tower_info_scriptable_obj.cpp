/*
 * Binds the content keys of a tower's data asset to its members: its kind, level and upgrade
 * template.
 */
#include "board/tower_info_scriptable_obj.h"

#include "platform/reflect.h"

namespace mk::game {

void TowerInfoScriptableObj::Reflect(TypeBuilder<TowerInfoScriptableObj>& b) {
    b.Field("type", &TowerInfoScriptableObj::towerType)
        .Field("PlayerLevel", &TowerInfoScriptableObj::PlayerLevel)
        .Field("upgradedTower", &TowerInfoScriptableObj::upgradedTower);
}

}  // namespace mk::game
