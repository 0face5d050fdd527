#pragma once
// Vector maths for the game: glm types plus the conventions of our world.
// Axes: +X right, +Y up, +Z forward. Euler angles are degrees, applied roll (Z), then
// pitch (X), then yaw (Y).
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mk {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

quat QuatFromEuler(const vec3& degrees);
vec3 EulerFromQuat(const quat& q);
// Rotation whose forward (+Z) points along `forward` with `up` as near to +Y as possible.
quat LookRotation(const vec3& forward, const vec3& up = vec3(0, 1, 0));
float Clamp01(float v);
float Lerp(float a, float b, float t);

}  // namespace mk
