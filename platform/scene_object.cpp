/*
 * Implements the parts of a scene object that change its state: both AddComponent forms end in
 * Attach, which takes ownership before telling the engine, and SetActive changes only the object's
 * own flag, then notifies the engine.
 */
#include "platform/scene_object.h"

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk {

// Ids start at 1, so 0 is never the first id given.
uint64_t Object::NextId() {
    static uint64_t next = 0;
    return ++next;
}

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(engine), transform_(*this), name_(std::move(name)) {}

// Defined here because the header only forward-declares Component, and destroying the owned
// components needs the full type.
SceneObject::~SceneObject() = default;

// Clamps to 0..31: -3 becomes 0, 40 becomes 31.
void SceneObject::SetLayer(int l) { layer_ = l < 0 ? 0 : (l > 31 ? 31 : l); }

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    engine_.HierarchyChanged(*this);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.createComponent) return nullptr;
    auto c = type.createComponent();
    // Taken before the move, which leaves `c` null.
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    (void)c->type();  // an unregistered type stops here, before anything is attached
    c->object_ = this;
    components_.push_back(std::move(c));
    // Comes last, so the engine sees a component that already has its object and its place in the
    // list.
    engine_.ComponentAttached(*components_.back());
}

// A base type's name also matches derived components; the earliest attached wins, and null means
// none matched.
Component* SceneObject::FindComponentByTypeName(const std::string& typeName) const {
    for (const auto& c : components_)
        if (c->type().IsOrDerivesFrom(typeName)) return c.get();
    return nullptr;
}

}  // namespace mk
