/*
 * Keeps each pose relative to its parent and derives world matrices, positions, rotations and
 * scales from it on demand. World reads climb the parent chain; the matrix, its inverse and the
 * rotation are cached with the version they were computed at, so they are rebuilt only after a
 * write here or at an ancestor has raised that version. World setters go the other way, converting
 * the value into the parent's space and storing it as local. A change to a local field or to the
 * parent link must end in Touch, or cached values go stale.
 */
#include "platform/transform.h"

#include <algorithm>
#include <atomic>

#include "platform/engine.h"
#include "platform/scene_object.h"

namespace mk {

vec3 Transform::localEulerAngles() const { return EulerFromQuat(localRotation_); }
void Transform::SetLocalEulerAngles(const vec3& d) { SetLocalRotation(QuatFromEuler(d)); }

const glm::mat4& Transform::LocalToWorld() const {
    const uint64_t v = version();
    if (worldAt_ == v) return world_;
    // Scale applies first, then rotation, then translation, then the parent. Local position (1, 0,
    // 0) under an unrotated parent at (5, 0, 0) with scale 2 lands at (7, 0, 0).
    const glm::mat4 local = glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1), localScale_);
    world_ = parent_ ? parent_->LocalToWorld() * local : local;
    worldAt_ = v;
    return world_;
}
const glm::mat4& Transform::WorldToLocal() const {
    const uint64_t v = version();
    if (inverseAt_ == v) return worldInverse_;
    worldInverse_ = glm::inverse(LocalToWorld());
    inverseAt_ = v;
    return worldInverse_;
}

vec3 Transform::position() const {
    return parent_ ? vec3(parent_->LocalToWorld() * vec4(localPosition_, 1)) : localPosition_;
}
quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    const uint64_t v = version();
    if (rotationAt_ != v) {
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
        rotationAt_ = v;
    }
    return worldRotation_;
}
// Multiplies scales axis by axis and ignores rotations in between, so under a turned, unevenly
// scaled parent it only approximates what the matrix does.
vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}
vec3 Transform::eulerAngles() const { return EulerFromQuat(rotation()); }

vec3 Transform::LocalPositionFor(const vec3& p) const {
    return parent_ ? vec3(parent_->WorldToLocal() * vec4(p, 1)) : p;
}
quat Transform::LocalRotationFor(const quat& q) const {
    return parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
}
void Transform::SetPosition(const vec3& p) {
    localPosition_ = LocalPositionFor(p);
    Touch();
}
void Transform::SetRotation(const quat& q) {
    localRotation_ = LocalRotationFor(q);
    Touch();
}
void Transform::SetEulerAngles(const vec3& d) { SetRotation(QuatFromEuler(d)); }
void Transform::SetPositionAndRotation(const vec3& p, const quat& q) {
    SetPosition(p);
    SetRotation(q);
}

vec3 Transform::forward() const { return rotation() * vec3(0, 0, 1); }
vec3 Transform::right() const { return rotation() * vec3(1, 0, 0); }
vec3 Transform::up() const { return rotation() * vec3(0, 1, 0); }

void Transform::LookAt(const vec3& target, const vec3& worldUp) {
    const vec3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, worldUp));
}

vec3 Transform::TransformPoint(const vec3& p) const { return vec3(LocalToWorld() * vec4(p, 1)); }
vec3 Transform::InverseTransformPoint(const vec3& p) const { return vec3(WorldToLocal() * vec4(p, 1)); }
vec3 Transform::TransformDirection(const vec3& d) const { return rotation() * d; }

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    // The world pose is read before the link changes, because these getters go through parent_.
    const vec3 wp = position();
    const quat wr = rotation();
    const vec3 ws = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorldPose) {
        SetPosition(wp);
        SetRotation(wr);
        // Divides out the parent's scale per axis: world scale 6 under a parent of 2 is stored as
        // 3. Where the parent's scale is 0 the world value is stored undivided.
        const vec3 ps = parent_ ? parent_->lossyScale() : vec3(1);
        localScale_ = vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    // Needed even when the local pose is left alone, since a new parent by itself changes the
    // world pose.
    Touch();
    owner_.engine().HierarchyChanged(owner_);
}

Transform* Transform::Find(const std::string& childName) const {
    for (Transform* c : children_)
        if (c->object().name() == childName) return c;
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

size_t Transform::SiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<size_t>(it - parent_->children_.begin());
}

namespace {
// Shared by every engine in the process: stamps only need to be unique and increasing.
std::atomic<uint64_t> gStamp{0};
}  // namespace

// Relaxed order is enough, as the atomic add alone makes stamps unique. The first stamp is 1,
// above the 0 a transform starts with.
uint64_t Transform::NextStamp() { return gStamp.fetch_add(1, std::memory_order_relaxed) + 1; }
uint64_t Transform::latestStamp() { return gStamp.load(std::memory_order_relaxed); }

uint64_t Transform::version() const {
    uint64_t v = localVersion_;
    for (const Transform* t = parent_; t; t = t->parent_) v = std::max(v, t->localVersion_);
    return v;
}

}  // namespace mk
