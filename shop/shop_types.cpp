#include "shop/shop_types.h"

#include "flow/execution_order.h"
#include "platform/reflect.h"
#include "shop/purchaseable_towers.h"
#include "shop/tower_purchase_button.h"
#include "shop/tower_purchase_manager.h"

namespace mk::game {

// Each component of this folder registers here with RegisterGameComponent<T>().
void RegisterShopTypes() {
    RegisterGameComponent<TowerPurchaseManager>();
    RegisterGameComponent<TowerPurchaseButton>();
    (void)DescOf<PurchaseableTowers>();
}

}  // namespace mk::game
