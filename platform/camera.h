#pragma once
// A perspective camera: looks along its object's +Z.
#include "platform/component.h"

namespace mk {

class Camera : public Component {
    MK_TYPE(Camera)
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    vec4 backgroundColor{0.45f, 0.7f, 0.95f, 1.0f};

    // Screen size in pixels the camera renders to (the window, or the headless canvas).
    vec2 screenSize{1080.0f, 1920.0f};
    float aspect() const { return screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f; }
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
};

}  // namespace mk
