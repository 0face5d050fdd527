#pragma once

namespace mk {
// Registers the engine's own component types (cameras, UI rects, ...). Safe to call twice.
void RegisterPlatformTypes();
}  // namespace mk
