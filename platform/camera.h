#pragma once
// A perspective camera: looks along its object's +Z, with +X to the right of the picture and
// +Y up. Its object's world position and rotation place it; scale plays no part. Screen
// points are pixels of `screenSize`, origin bottom-left, y up; a screen point's z is the
// distance along the view (along the camera's forward axis, not to the eye).
#include "platform/component.h"

namespace mk {

// A half-line from `origin` along the unit vector `direction`.
struct Ray {
    vec3 origin{0.0f};
    vec3 direction{0.0f, 0.0f, 1.0f};
    vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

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

    // The ray from the near plane through a screen point, away from the camera.
    Ray ScreenPointToRay(const vec2& screenPoint) const;
    Ray ScreenPointToRay(const vec3& screenPoint) const { return ScreenPointToRay(vec2(screenPoint)); }
    // (x, y) in screen pixels and z the distance along the view; z is negative behind the
    // camera (x and y are then mirrored through the centre, as the projection does).
    vec3 WorldToScreenPoint(const vec3& world) const;
    // The camera's pose and lens as WorldToScreenPoint reads them, taken once for many points
    // while the camera stays as it is: ScreenPoint gives what WorldToScreenPoint gives then.
    struct ScreenProjection {
        vec3 eye{0.0f};
        quat toCamera{1.0f, 0.0f, 0.0f, 0.0f};
        float tanHalfView = 1.0f, aspect = 1.0f;
        vec2 screenSize{0.0f};
        vec3 ScreenPoint(const vec3& world) const;
    };
    ScreenProjection ScreenProjectionNow() const;
    // The world point at screen (x, y) and distance z along the view.
    vec3 ScreenToWorldPoint(const vec3& screenPoint) const;
    // Screen pixels <-> normalised device coordinates (-1..1 on both axes).
    vec2 ScreenToNdc(const vec2& screenPoint) const;
    vec2 NdcToScreen(const vec2& ndc) const;

private:
    vec3 FromCameraSpace(const vec3& local) const;
};

}  // namespace mk
