#pragma once
// Health bars over the princess, the enemies and the damaged towers during the fight. They
// are plain-colour images under this component's object on the HUD canvas, moved each frame to
// the screen point above what they follow, so the UI pass draws them all in one batch. A bar
// shows the share of the health it has left against the most it was seen with; the dead, the
// towers at full health and anything behind the camera get none.
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/fwd.h"
#include "platform/ui.h"

namespace mk::game {

class AiInfo;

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
    // A bar of the pool: the back, with the fill as its one child, and the parts written each
    // frame, kept so a frame looks none of them up.
    struct Bar {
        Ref<SceneObject> back;
        Ref<UIRect> backRect;
        Ref<UIImage> backImage;
        Ref<UIRect> fillRect;
        Ref<UIImage> fillImage;
        bool whole() const { return back && backRect && backImage && fillRect && fillImage; }
    };
    // What every bar of one frame is placed by (the camera, the canvas and this object's
    // placement), found at the first bar of the frame; the bars are this object's children,
    // so placing them changes none of it.
    struct FrameView {
        bool known = false;
        const Camera* camera = nullptr;
        const Canvas* canvas = nullptr;
        UiPlacement placement;
        Camera::ScreenProjection projection;  // read once a frame for every bar
    };
    void Follow(const SceneObject& subject, float health, bool alive, const vec4& color, bool onlyWhenHurt);
    void HideFrom(size_t first);
    Bar& BarAt(size_t index);
    Bar MakeBar();

    std::vector<Bar> pool_;
    // The elements are written in place and the list only shrinks when fewer bars show, so
    // the names' buffers are reused from frame to frame.
    std::vector<Shown> shown_;
    FrameView view_;
    // The most health each followed object was seen with, by instance id, in the order they
    // were first seen: the order they are followed in every frame, so the search for one starts
    // after the one found last.
    std::vector<std::pair<uint64_t, float>> most_;
    size_t nextMost_ = 0;
    // Each spawned enemy's AiInfo as last looked up, by the enemy's instance id (never reused):
    // an object's first AiInfo stays its first until it is destroyed (new components go after
    // it), and a destroyed one empties its Ref, which makes the next frame look again.
    struct EnemyInfo {
        uint64_t enemy = 0;
        Ref<AiInfo> info;
    };
    const AiInfo* InfoOf(size_t spawnIndex, const SceneObject& enemy);
    std::vector<EnemyInfo> enemyInfos_;  // by place in the spawner's list
    size_t used_ = 0;
};

}  // namespace mk::game
