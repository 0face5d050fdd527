/*
 * Builds rotations from angles or directions and reads angles back. EulerFromQuat relies on the
 * factor order in QuatFromEuler, so the two must change together.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>

namespace mk {

quat QuatFromEuler(const vec3& d) {
    const vec3 r = glm::radians(d);
    const quat qx = glm::angleAxis(r.x, vec3(1, 0, 0));
    const quat qy = glm::angleAxis(r.y, vec3(0, 1, 0));
    const quat qz = glm::angleAxis(r.z, vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

vec3 EulerFromQuat(const quat& qIn) {
    // Inverse of QuatFromEuler (rotation = Ry * Rx * Rz).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; the element in row 1, column 2 is -sin(x).
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Within about 0.8 degrees of straight up or down, yaw and roll turn about nearly the same
        // axis, so the whole turn is given to yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    vec3 deg = glm::degrees(vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        // Brings each angle into 0 up to but not including 360: -90 becomes 270, and values within
        // 0.0001 of either end become 0.
        if (deg[i] < 0) deg[i] += 360.0f;
        if (deg[i] >= 360.0f) deg[i] -= 360.0f;
        if (std::abs(deg[i]) < 1e-4f || std::abs(deg[i] - 360.0f) < 1e-4f) deg[i] = 0;
    }
    return deg;
}

quat LookRotation(const vec3& forward, const vec3& up) {
    if (glm::length(forward) < 1e-6f) return quat(1, 0, 0, 0);
    const vec3 f = glm::normalize(forward);
    vec3 u = up;
    // An up nearly parallel to forward would leave almost no cross product to normalise, so
    // another axis replaces it.
    if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = std::abs(f.y) < 0.9f ? vec3(0, 1, 0) : vec3(0, 0, 1);
    const vec3 r = glm::normalize(glm::cross(u, f));
    const vec3 realUp = glm::cross(f, r);
    glm::mat3 m(r, realUp, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// t is not clamped: Lerp(0, 10, 1.5) gives 15.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace mk
