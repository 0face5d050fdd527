#pragma once

namespace mk::game {
// Registers every game component, data asset and record type (with its execution order from
// flow/execution_order.h), folder by folder. Safe to call more than once.
void RegisterGameTypes();
}  // namespace mk::game
