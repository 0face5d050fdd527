#include "platform/camera.h"

#include <cmath>
#include "platform/reflect.h"

namespace mk {

void Camera::Reflect(TypeBuilder<Camera>& b) {
    b.Field("fieldOfView", &Camera::fieldOfView).Above(0).Below(180)
        .Field("nearClip", &Camera::nearClip).Above(0)
        .Field("farClip", &Camera::farClip).Above(0)
        .Field("backgroundColor", &Camera::backgroundColor);
}

namespace {
// Camera space (+X right, +Y up, +Z forward) to GL eye space (looks down -Z): only z flips.
// Our world keeps +X right of +Z forward with +Y up, so the view is a mirror of glm's usual
// one; the renderer's front-face winding accounts for it.
const glm::mat4 kFlipZ = glm::scale(glm::mat4(1), vec3(1, 1, -1));
}  // namespace

// Only the camera's world position and rotation place the view: scale on it or its parents
// would stretch distances along the view, and z of a screen point is a distance.
vec3 Camera::FromCameraSpace(const vec3& local) const {
    return transform().position() + transform().rotation() * local;
}

glm::mat4 Camera::ViewMatrix() const {
    const glm::mat4 cameraToWorld =
        glm::translate(glm::mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
    return kFlipZ * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClip, farClip);
}

vec2 Camera::ScreenToNdc(const vec2& p) const {
    return {screenSize.x > 0 ? p.x / screenSize.x * 2.0f - 1.0f : 0.0f,
            screenSize.y > 0 ? p.y / screenSize.y * 2.0f - 1.0f : 0.0f};
}

vec2 Camera::NdcToScreen(const vec2& ndc) const { return (ndc + vec2(1.0f)) * 0.5f * screenSize; }

// At distance d along the view a screen point at NDC (u, v) sits in camera space at
// (u * d * tan(fov/2) * aspect, v * d * tan(fov/2), d).
vec3 Camera::WorldToScreenPoint(const vec3& world) const { return ScreenProjectionNow().ScreenPoint(world); }

Camera::ScreenProjection Camera::ScreenProjectionNow() const {
    ScreenProjection p;
    p.eye = transform().position();
    p.toCamera = glm::inverse(transform().rotation());
    p.tanHalfView = std::tan(glm::radians(fieldOfView) * 0.5f);
    p.aspect = aspect();
    p.screenSize = screenSize;
    return p;
}

vec3 Camera::ScreenProjection::ScreenPoint(const vec3& world) const {
    const vec3 local = toCamera * (world - eye);  // into camera space
    const float t = tanHalfView;
    const float depth = local.z;
    const float d = std::abs(depth) > 1e-12f ? depth : (depth < 0 ? -1e-12f : 1e-12f);
    const vec2 ndc(local.x / (d * t * aspect), local.y / (d * t));
    return vec3((ndc + vec2(1.0f)) * 0.5f * screenSize, depth);  // NdcToScreen
}

vec3 Camera::ScreenToWorldPoint(const vec3& screenPoint) const {
    const vec2 ndc = ScreenToNdc(vec2(screenPoint));
    const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float d = screenPoint.z;
    return FromCameraSpace(vec3(ndc.x * d * t * aspect(), ndc.y * d * t, d));
}

Ray Camera::ScreenPointToRay(const vec2& screenPoint) const {
    const vec2 ndc = ScreenToNdc(screenPoint);
    const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    const vec3 localDir(ndc.x * t * aspect(), ndc.y * t, 1.0f);
    Ray ray;
    ray.origin = FromCameraSpace(localDir * nearClip);
    ray.direction = glm::normalize(transform().rotation() * localDir);
    return ray;
}

}  // namespace mk
