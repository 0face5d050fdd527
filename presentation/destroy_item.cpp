/*
 * Hands its own object to the engine's delayed destroy, so no timer is kept here.
 */
#include "presentation/destroy_item.h"

#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {

void DestroyItem::Reflect(TypeBuilder<DestroyItem>&) {}

void DestroyItem::OnFirstFrame() { engine().Destroy(&object(), kLifetime); }

}  // namespace mk::game
