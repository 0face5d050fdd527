#include "shop/shop_types.h"

#include "flow/execution_order.h"
#include "platform/reflect.h"

namespace mk::game {

// No component of this folder exists yet; each one registers here with
// RegisterGameComponent<T>() when it comes.
void RegisterShopTypes() {}

}  // namespace mk::game
