#pragma once
// Which tower kind killed each enemy, seen from outside the fight. The fight does not say who
// dealt a blow, but every tower hurts enemies with missiles from its own pool (arrows, balls,
// bolts, blasts, the units' shots and slashes), and a missile that strikes is put away in the
// same frame. So after each frame an enemy that died is credited to the kind whose missile,
// in flight before that frame and put away during it, was nearest to the enemy; if none was
// put away, the nearest missile in flight; with no missile about, "unknown".
#include <map>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"

namespace mk {
class Engine;
class SceneObject;
}  // namespace mk

namespace mk::app::autoplay {

class KillWitness {
public:
    // Takes note of the towers' missile pools and the enemies; call it when the fight starts.
    void Begin(Engine& engine);
    void BeforeFrame();
    void AfterFrame();
    const std::map<std::string, int>& killsByKind() const { return kills_; }

private:
    struct Missile {
        Ref<SceneObject> object;
        std::string kind;
        bool wasActive = false;
        vec3 lastPosition{0.0f};
    };
    struct Enemy {
        Ref<SceneObject> object;
        bool wasAlive = false;
        vec3 lastPosition{0.0f};
    };
    std::vector<Missile> missiles_;
    std::vector<Enemy> enemies_;
    std::map<std::string, int> kills_;
};

}  // namespace mk::app::autoplay
