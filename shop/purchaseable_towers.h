#pragma once
// One entry of the tower catalogue: the kind a shop button sells, its picture and price, whether
// the player still has to unlock it, and the kind's button in the hand.
#include <cstdint>
#include <string>

#include "board/tower_type.h"
#include "platform/fwd.h"
#include "platform/ref.h"
#include "platform/reflect.h"

namespace mk::game {

struct PurchaseableTowers {
    static const char* StaticTypeName() { return "PurchaseableTowers"; }
    static void Reflect(TypeBuilder<PurchaseableTowers>& b);

    TowerType towerType = TowerType::Archers;
    std::string towerImage;  // sprite path under content/
    // The scene's start price until the kind is unlocked, then the stored price.
    int32_t price = 0;
    // Set to false in the scene for a kind the player has from the first run.
    bool isLock = true;
    Ref<SceneObject> towerButton;  // the kind's hand button, shown once it is unlocked
};

}  // namespace mk::game
