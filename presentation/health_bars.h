#pragma once
// Health bars over the princess, the enemies and the damaged towers during the fight. They
// are plain-colour images under this component's object on the HUD canvas, moved each frame to
// the screen point above what they follow, so the UI pass draws them all in one batch. A bar
// shows the share of the health it has left against the most it was seen with; the dead, the
// towers at full health and anything behind the camera get none.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/fwd.h"

namespace mk::game {

class HealthBars : public Component {
    MK_TYPE(HealthBars)
public:
    vec2 barSize{110.0f, 16.0f};  // canvas pixels
    float border = 3.0f;          // canvas pixels of the dark back around the fill
    float raise = 2.4f;           // world units above the followed object's position
    vec4 backColor{0.08f, 0.08f, 0.1f, 0.85f};
    vec4 princessColor{0.25f, 0.85f, 0.35f, 1.0f};
    vec4 enemyColor{0.9f, 0.22f, 0.2f, 1.0f};
    vec4 towerColor{0.3f, 0.65f, 1.0f, 1.0f};

    struct Shown {
        std::string name;  // the followed object's name
        float fill = 0.0f;
    };
    // The bars of the last frame, in drawing order: the princess, the enemies in spawn order,
    // then the towers in board order.
    const std::vector<Shown>& shown() const { return shown_; }

    void OnFrame() override;
    void OnDisable() override;

    // The share shown for `health` against `most`, 0..1.
    static float Fill(float health, float most);

private:
    void Follow(const SceneObject& subject, float health, bool alive, const vec4& color, bool onlyWhenHurt);
    void HideFrom(size_t first);
    SceneObject& BarAt(size_t index);

    std::vector<Ref<SceneObject>> pool_;  // each: the back, with the fill as its one child
    std::vector<Shown> shown_;
    // The most health each followed object was seen with, by instance id.
    std::vector<std::pair<uint64_t, float>> most_;
    size_t used_ = 0;
};

}  // namespace mk::game
