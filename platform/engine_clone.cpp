// Cloning: deep copies of a hierarchy with references into it redirected to the copy.
#include <map>

#include "platform/callbacks.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk {

namespace {
void RemapField(const TypeDesc& desc, void* field, const std::map<Object*, Object*>& map) {
    if (!desc.hasRefs) return;
    switch (desc.kind) {
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef: {
            Object* target = desc.getRef(field);
            if (!target) return;
            auto it = map.find(target);
            if (it != map.end()) desc.setRef(field, it->second);
            return;
        }
        case FieldKind::List: {
            const size_t n = desc.size(field);
            for (size_t i = 0; i < n; ++i) RemapField(*desc.element, desc.at(field, i), map);
            return;
        }
        case FieldKind::Record:
            for (const auto& f : desc.record->fields) RemapField(*f.type, f.access(field), map);
            return;
        case FieldKind::Callbacks:
            for (auto& e : static_cast<CallbackList*>(field)->entries) {
                auto it = map.find(e.target.get());
                if (it != map.end()) e.target.Reset(dynamic_cast<SceneObject*>(it->second));
            }
            return;
        default:
            return;
    }
}
}  // namespace

SceneObject* Engine::CloneTree(SceneObject& original, std::map<Object*, Object*>& map,
                               std::vector<std::pair<Component*, Component*>>& pairs) {
    // Built outside the world (as a template) so no lifecycle call sees a half-made copy.
    SceneObject* copy = NewObject(original.name(), nullptr, true);
    copy->tag_ = original.tag_;
    copy->layer_ = original.layer_;
    copy->activeSelf_ = original.activeSelf_;
    copy->contentId_ = original.contentId_;
    copy->transform_.localPosition_ = original.transform_.localPosition_;
    copy->transform_.localRotation_ = original.transform_.localRotation_;
    copy->transform_.localScale_ = original.transform_.localScale_;
    map[&original] = copy;
    for (const auto& c : original.components_) {
        const TypeInfo& type = c->type();
        if (!type.createComponent) continue;
        auto fresh = type.createComponent();
        fresh->object_ = copy;
        fresh->enabled_ = c->enabled_;
        fresh->seq_ = ++nextComponentSeq_;
        map[c.get()] = fresh.get();
        pairs.emplace_back(c.get(), fresh.get());
        copy->components_.push_back(std::move(fresh));
    }
    for (Transform* child : original.transform_.children_) {
        SceneObject* childCopy = CloneTree(child->object(), map, pairs);
        childCopy->transform_.parent_ = &copy->transform_;
        copy->transform_.children_.push_back(&childCopy->transform_);
    }
    return copy;
}

void Engine::FinishClones(const std::vector<SceneObject*>& roots, const std::map<Object*, Object*>& map,
                          const std::vector<std::pair<Component*, Component*>>& pairs) {
    for (const auto& [from, to] : pairs) {
        for (const auto& f : to->type().fields) {
            f.type->copy(f.access(to), f.access(from));
            RemapField(*f.type, f.access(to), map);
        }
    }
    for (const auto& [from, to] : map) {
        (void)from;
        if (auto* so = dynamic_cast<SceneObject*>(to)) so->isTemplate_ = false;
    }
    RefreshActivation(roots);
}

SceneObject* Engine::Clone(SceneObject& original, SceneObject* parent) {
    return CloneAt(original, parent, nullptr, nullptr);
}

SceneObject* Engine::Clone(SceneObject& original, const vec3& position, const quat& rotation,
                           SceneObject* parent) {
    return CloneAt(original, parent, &position, &rotation);
}

SceneObject* Engine::CloneAt(SceneObject& original, SceneObject* parent, const vec3* position, const quat* rotation) {
    // A template the content built only in part is built in full before its first copy.
    if (original.isTemplate_ && content_) content_->CompleteTemplate(original);
    std::map<Object*, Object*> map;
    std::vector<std::pair<Component*, Component*>> pairs;
    SceneObject* copy = CloneTree(original, map, pairs);
    if (parent) {
        copy->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&copy->transform_);
    }
    if (position) copy->transform_.SetPosition(*position);
    if (rotation) copy->transform_.SetRotation(*rotation);
    FinishClones({copy}, map, pairs);
    return copy;
}

}  // namespace mk
