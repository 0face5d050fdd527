#include "platform/camera.h"

namespace mk {

void Camera::Reflect(TypeBuilder<Camera>& b) {
    b.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("backgroundColor", &Camera::backgroundColor);
}

glm::mat4 Camera::ViewMatrix() const {
    // World to camera space, with the camera's +Z mapped to the view direction (-Z in GL).
    const glm::mat4 flip = glm::scale(glm::mat4(1), vec3(-1, 1, -1));
    return flip * transform().WorldToLocal();
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClip, farClip);
}

}  // namespace mk
