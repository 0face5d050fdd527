#pragma once

namespace mk::game {
// Registers the board's components: tower and tile records, placing, moving, merging.
void RegisterBoardTypes();
}  // namespace mk::game
