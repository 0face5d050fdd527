#pragma once
// Position, rotation and scale of a scene object, local to its parent, with world accessors.
#include <string>
#include <vector>

#include "platform/math.h"

namespace mk {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return owner_; }

    // Local pose (relative to the parent).
    const vec3& localPosition() const { return localPosition_; }
    const quat& localRotation() const { return localRotation_; }
    const vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const vec3& p) { localPosition_ = p; Touch(); }
    void SetLocalRotation(const quat& q) { localRotation_ = glm::normalize(q); Touch(); }
    void SetLocalScale(const vec3& s) { localScale_ = s; Touch(); }
    vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const vec3& degrees);

    // World pose.
    vec3 position() const;
    quat rotation() const;
    vec3 lossyScale() const;
    vec3 eulerAngles() const;
    void SetPosition(const vec3& p);
    void SetRotation(const quat& q);
    void SetEulerAngles(const vec3& degrees);
    void SetPositionAndRotation(const vec3& p, const quat& q);

    vec3 forward() const;  // world +Z of this object
    vec3 right() const;
    vec3 up() const;
    void LookAt(const vec3& worldTarget, const vec3& worldUp = vec3(0, 1, 0));
    void Translate(const vec3& worldDelta) { SetPosition(position() + worldDelta); }

    const glm::mat4& LocalToWorld() const;
    const glm::mat4& WorldToLocal() const;
    vec3 TransformPoint(const vec3& local) const;
    vec3 InverseTransformPoint(const vec3& world) const;
    vec3 TransformDirection(const vec3& local) const;

    // Hierarchy. Re-parenting keeps the world pose unless told otherwise.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* newParent, bool keepWorldPose = true);
    const std::vector<Transform*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    Transform* Find(const std::string& childName) const;  // direct child by name
    Transform* root();
    bool IsChildOf(const Transform* other) const;  // true for itself too
    size_t SiblingIndex() const;

    // Changes a cache can test for: every write to a transform takes a fresh stamp from one
    // process-wide counter, and the version is the newest stamp along the parent chain, so it
    // grows with any write to this transform or an ancestor and never repeats an old value,
    // however the hierarchy is rearranged.
    uint64_t version() const;
    // The newest stamp handed out to any transform: unchanged means no transform was written.
    static uint64_t latestStamp();

private:
    friend class SceneObject;
    friend class Engine;
    void Touch() { localVersion_ = NextStamp(); }
    // The local position and rotation that put this transform at world `p` / `q` under its parent.
    vec3 LocalPositionFor(const vec3& p) const;
    quat LocalRotationFor(const quat& q) const;
    static uint64_t NextStamp();
    SceneObject& owner_;
    // The world matrix, its inverse and the world rotation, each as of the version it was
    // computed at (kStale: not yet), so reads between writes compute nothing.
    static constexpr uint64_t kStale = ~uint64_t{0};
    mutable glm::mat4 world_{1.0f}, worldInverse_{1.0f};
    mutable quat worldRotation_{1, 0, 0, 0};
    mutable uint64_t worldAt_ = kStale, inverseAt_ = kStale, rotationAt_ = kStale;
    vec3 localPosition_{0.0f};
    quat localRotation_{1, 0, 0, 0};
    vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t localVersion_ = 0;
};

}  // namespace mk
