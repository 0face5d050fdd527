// Cloning: deep copies of a hierarchy with references into it redirected to the copy.
#include <algorithm>

#include "platform/callbacks.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk {

namespace {

using Copies = std::vector<std::pair<Object*, Object*>>;

bool ByOriginal(const std::pair<Object*, Object*>& a, const std::pair<Object*, Object*>& b) { return a.first < b.first; }

// The copy of `original` made by this clone, or null for what lies outside the cloned tree.
// `copies` is sorted by original.
Object* CopyOf(const Copies& copies, Object* original) {
    if (!original) return nullptr;
    auto it = std::lower_bound(copies.begin(), copies.end(), std::pair<Object*, Object*>{original, nullptr}, ByOriginal);
    return it != copies.end() && it->first == original ? it->second : nullptr;
}

void RemapField(const TypeDesc& desc, void* field, const Copies& copies) {
    if (!desc.hasRefs) return;
    switch (desc.kind) {
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef: {
            if (Object* copy = CopyOf(copies, desc.getRef(field))) desc.setRef(field, copy);
            return;
        }
        case FieldKind::List: {
            const size_t n = desc.size(field);
            for (size_t i = 0; i < n; ++i) RemapField(*desc.element, desc.at(field, i), copies);
            return;
        }
        case FieldKind::Record:
            for (const auto& f : desc.record->fields) RemapField(*f.type, f.access(field), copies);
            return;
        case FieldKind::Callbacks:
            for (auto& e : static_cast<CallbackList*>(field)->entries)
                if (Object* copy = CopyOf(copies, e.target.get())) e.target.Reset(dynamic_cast<SceneObject*>(copy));
            return;
        default:
            return;
    }
}

}  // namespace

SceneObject* Engine::CloneTree(SceneObject& original, CloneWork& work) {
    // Built outside the world (as a template) so no lifecycle call sees a half-made copy.
    SceneObject* copy = NewObject(original.name(), nullptr, true);
    copy->tag_ = original.tag_;
    copy->layer_ = original.layer_;
    copy->activeSelf_ = original.activeSelf_;
    copy->contentId_ = original.contentId_;
    copy->transform_.localPosition_ = original.transform_.localPosition_;
    copy->transform_.localRotation_ = original.transform_.localRotation_;
    copy->transform_.localScale_ = original.transform_.localScale_;
    work.copies.emplace_back(&original, copy);
    work.objects.push_back(copy);
    copy->components_.reserve(original.components_.size());
    for (const auto& c : original.components_) {
        const TypeInfo& type = c->type();
        if (!type.createComponent) continue;
        auto fresh = type.createComponent();
        fresh->object_ = copy;
        fresh->enabled_ = c->enabled_;
        fresh->seq_ = ++nextComponentSeq_;
        work.copies.emplace_back(c.get(), fresh.get());
        work.components.emplace_back(c.get(), fresh.get());
        copy->components_.push_back(std::move(fresh));
    }
    copy->transform_.children_.reserve(original.transform_.children_.size());
    for (Transform* child : original.transform_.children_) {
        SceneObject* childCopy = CloneTree(child->object(), work);
        childCopy->transform_.parent_ = &copy->transform_;
        copy->transform_.children_.push_back(&childCopy->transform_);
    }
    return copy;
}

void Engine::FinishClones(std::span<SceneObject* const> roots, CloneWork& work) {
    std::sort(work.copies.begin(), work.copies.end(), ByOriginal);
    for (const auto& [from, to] : work.components) {
        for (const auto& f : to->type().fields) {
            f.type->copy(f.access(to), f.access(from));
            RemapField(*f.type, f.access(to), work.copies);
        }
    }
    for (SceneObject* o : work.objects) o->isTemplate_ = false;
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
    // The scratch of an earlier clone, if one is free (a clone started from a lifecycle call
    // of this one takes another).
    CloneWork work;
    if (!cloneScratch_.empty()) {
        work = std::move(cloneScratch_.back());
        cloneScratch_.pop_back();
    }
    SceneObject* copy = CloneTree(original, work);
    if (parent) {
        copy->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&copy->transform_);
    }
    // The copy's first pose is part of making it, like the local fields CloneTree copied: it is
    // set as SetPosition and SetRotation set a pose, but takes no transform stamp. Nothing has
    // read the copy yet (its caches start stale, none of its colliders is in the physics world
    // before FinishClones switches it on, and those that join are built from the pose they find),
    // so no cache can hold an older pose of it; and the world's "no transform written since"
    // checks (Transform::latestStamp) are not spent on an object that was not there. A game's
    // effects are cloned at every hit, between the queries of one contact delivery.
    Transform& placed = copy->transform_;
    if (position) placed.localPosition_ = placed.LocalPositionFor(*position);
    if (rotation) placed.localRotation_ = placed.LocalRotationFor(*rotation);
    FinishClones({&copy, 1}, work);
    work.copies.clear();
    work.components.clear();
    work.objects.clear();
    cloneScratch_.push_back(std::move(work));
    return copy;
}

}  // namespace mk
