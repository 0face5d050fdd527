#pragma once
// The content rule shared by the components that load a scene by a name set in the content:
// the name must be one of the content's scenes. A slip in one letter's case ("Gameplay" for
// "GamePlay") would otherwise leave the player on the screen that loads it.
#include <string>

#include "platform/content.h"

namespace mk::game {

void CheckSceneName(ContentCheck& check, const std::string& subPointer, const std::string& name);

}  // namespace mk::game
