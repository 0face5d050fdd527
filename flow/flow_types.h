#pragma once

namespace mk::game {
// Registers the flow's components and records: registry, store, state machine, levels,
// outcomes, wallet, analytics hook, splash and loading screens.
void RegisterFlowTypes();
}  // namespace mk::game
