#pragma once

namespace mk::game {
// Registers the shop's components: catalogue, purchases, the hand.
void RegisterShopTypes();
}  // namespace mk::game
