/*
 * Registers the fields of a catalogue entry with the reflection builder under their member names,
 * attaching no range or other rule to them.
 */
#include "shop/purchaseable_towers.h"

#include "platform/reflect.h"

namespace mk::game {

void PurchaseableTowers::Reflect(TypeBuilder<PurchaseableTowers>& b) {
    b.Field("towerType", &PurchaseableTowers::towerType)
        .Field("towerImage", &PurchaseableTowers::towerImage)
        .Field("price", &PurchaseableTowers::price)
        .Field("isLock", &PurchaseableTowers::isLock)
        .Field("towerButton", &PurchaseableTowers::towerButton);
}

}  // namespace mk::game
