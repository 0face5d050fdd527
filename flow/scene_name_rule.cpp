/*
 * Looks a scene name up by exact, case-sensitive match and, on a miss, reports one problem that
 * lists the known scenes.
 */
#include "flow/scene_name_rule.h"

#include <algorithm>
#include <vector>

namespace mk::game {

void CheckSceneName(ContentCheck& check, const std::string& subPointer, const std::string& name) {
    const std::vector<std::string> scenes = check.content.SceneNames();
    if (std::find(scenes.begin(), scenes.end(), name) != scenes.end()) return;
    std::string known;
    // Two scenes A and B give 'A', 'B'; an empty result means there are none.
    for (const std::string& s : scenes) known += (known.empty() ? "'" : ", '") + s + "'";
    check.Problem(subPointer, "'" + name + "' names no scene (" +
                                  (known.empty() ? std::string("there are no scenes") : "the scenes are " + known) + ")");
}

}  // namespace mk::game
