#include "platform/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>

#include "platform/callbacks.h"
#include "platform/content.h"
#include "platform/engine_records.h"
#include "platform/platform_types.h"
#include "platform/reflect.h"
#include "platform/by_name_call.h"

namespace mk {

struct Engine::Delayed {
    Ref<Object> target;
    double due = 0;
};

namespace {
constexpr double kTimeEpsilon = 1e-7;

// std::stable_sort, without its buffer for the short lists of most frames (an object's
// components, the few newcomers to the frame calls): a list in order already is left as it
// is, a short one is sorted by insertion, which keeps equal elements in their order as
// stable_sort does.
template <class T, class Less>
void StableSortShort(std::vector<T>& v, Less less) {
    if (std::is_sorted(v.begin(), v.end(), less)) return;
    if (v.size() > 32) {
        std::stable_sort(v.begin(), v.end(), less);
        return;
    }
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}
}  // namespace

void Engine::FlushDeferredDestroys() {
    while (!deferredImmediate_.empty()) {
        auto list = std::move(deferredImmediate_);
        deferredImmediate_.clear();
        for (auto& ref : list) DestroyImmediate(ref.get());
    }
}

Engine::Engine(EngineOptions options)
    : options_(options),
      random_(options.seed),
      vibration_(std::make_unique<Vibration>()),
      store_(KeyValueStore::InMemory()) {
    log_.SetEcho(options.echoLog);
    RegisterPlatformTypes();
}

Engine::~Engine() {
    // Preparations may be working with the content; they stop before it goes.
    if (asyncLoad_) asyncLoad_->preparation_.reset();
    asyncLoad_.reset();
    preparations_.clear();
    announcedScenes_.clear();
    // Tear the world down without lifecycle calls: components may not outlive their engine.
    DestroyAllSequences();
    for (auto& o : objects_)
        if (o) o->transform_.children_.clear(), o->transform_.parent_ = nullptr;
    objects_.clear();
    content_.reset();
}

void Engine::SetContent(std::unique_ptr<ContentLibrary> c) { content_ = std::move(c); }

size_t Engine::NextModuleSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// ---- objects ------------------------------------------------------------------------------

SceneObject* Engine::NewObject(const std::string& name, SceneObject* parent, bool asTemplate) {
    auto obj = std::make_unique<SceneObject>(*this, name);
    SceneObject* raw = obj.get();
    raw->isTemplate_ = asTemplate;
    raw->slot_ = objects_.size();
    objects_.push_back(std::move(obj));
    if (parent) {
        raw->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&raw->transform_);
    }
    return raw;
}

SceneObject* Engine::CreateObject(const std::string& name, SceneObject* parent) {
    SceneObject* o = NewObject(name, parent, false);
    RefreshActivation({&o, 1});
    return o;
}

SceneObject* Engine::CreateTemplateObject(const std::string& name, SceneObject* parent) {
    return NewObject(name, parent, true);
}

size_t Engine::ObjectCount() const {
    size_t n = 0;
    for (const auto& o : objects_)
        if (o && !o->isTemplate_) ++n;
    return n;
}

std::vector<SceneObject*> Engine::RootObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o && !o->isTemplate_ && !o->transform_.parent_) out.push_back(o.get());
    return out;
}

SceneObject* Engine::FindObject(const std::string& name) const {
    for (const auto& o : objects_)
        if (o && o->activeInHierarchy() && o->name() == name) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::FindObjectsWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o && o->activeInHierarchy() && o->tag() == tag) out.push_back(o.get());
    return out;
}

void Engine::KeepAcrossLoads(SceneObject& obj) {
    Transform* root = obj.transform().root();
    root->object().keepAcrossLoads_ = true;
}

// ---- activation ---------------------------------------------------------------------------

void Engine::HierarchyChanged(SceneObject& root) {
    SceneObject* r = &root;
    RefreshActivation({&r, 1});
}

void Engine::RefreshActivation(std::span<SceneObject* const> roots) {
    std::vector<SceneObject*> on = objectScratch_.Take(), off = objectScratch_.Take(), stack = objectScratch_.Take();
    stack.assign(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        const Transform* p = o->transform_.parent_;
        const bool parentActive = p ? p->object().activeInHierarchy_ : true;
        const bool now = !o->isTemplate_ && o->activeSelf_ && parentActive && !o->markedForDestroy_;
        if (now != o->activeInHierarchy_) {
            o->activeInHierarchy_ = now;
            (now ? on : off).push_back(o);
        }
        const auto& kids = o->transform_.children_;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->object());
    }
    if (!off.empty()) Deactivate(off);
    if (!on.empty()) Activate(on);
    objectScratch_.Give(std::move(on));
    objectScratch_.Give(std::move(off));
    objectScratch_.Give(std::move(stack));
}

void Engine::Activate(const std::vector<SceneObject*>& turnedOn) {
    // The components in (type order, creation sequence) order, ties kept in the order found
    // (as a stable sort keeps them). Each one's order is read once, not at every comparison,
    // and the plain keys are sorted before the batch's references are made. The keys are used
    // up before any call below, so an activation started from one of those calls may reuse them.
    struct Keyed {
        int order;
        uint64_t seq;
        size_t found;
        Component* component;
    };
    thread_local std::vector<Keyed> keyed;
    keyed.clear();
    for (SceneObject* o : turnedOn)
        for (const auto& c : o->components_)
            keyed.push_back({c->order(), c->sequenceNumber(), keyed.size(), c.get()});
    auto earlier = [](const Keyed& a, const Keyed& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.seq != b.seq) return a.seq < b.seq;
        return a.found < b.found;
    };
    if (!std::is_sorted(keyed.begin(), keyed.end(), earlier)) std::sort(keyed.begin(), keyed.end(), earlier);
    std::vector<Ref<Component>> batch = componentScratch_.Take();
    batch.reserve(keyed.size());
    for (const Keyed& k : keyed) batch.emplace_back(k.component);
    for (auto& ref : batch) {
        Component* c = ref.get();
        if (!c || c->destroyed_ || !c->object_->activeInHierarchy_) continue;
        if (!c->created_) {
            c->created_ = true;
            GuardedCall(*c, "OnCreate", [&] { c->OnCreate(); });
        }
        if (c->enabled_ && !c->enableCalled_ && !c->destroyed_ && c->object_->activeInHierarchy_) Enable(*c);
    }
    componentScratch_.Give(std::move(batch));
}

void Engine::Deactivate(const std::vector<SceneObject*>& turnedOff) {
    for (SceneObject* o : turnedOff) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            StopAllSequences(*c);
            if (c->enableCalled_) Disable(*c);
        }
    }
}

void Engine::Enable(Component& c) {
    c.enableCalled_ = true;
    ++c.object_->componentSwitches_;
    if (c.framesWork_) {
        frameAdded_.push_back({c.order(), c.sequenceNumber(), Ref<Component>(&c), &c});
        ++c.frameEntries_;
        frameListDirty_ = true;
    }
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->ComponentActivated(c);
    GuardedCall(c, "OnEnable", [&] { c.OnEnable(); });
    if (!c.started_) QueueFirstFrame(c);
}

void Engine::Disable(Component& c) {
    c.enableCalled_ = false;
    ++c.object_->componentSwitches_;
    GuardedCall(c, "OnDisable", [&] { c.OnDisable(); });
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->ComponentDeactivated(c);
}

void Engine::QueueFirstFrame(Component& c) {
    if (c.firstFrameQueued_) return;
    c.firstFrameQueued_ = true;
    firstFrameQueue_.emplace_back(&c);
}

void Engine::ComponentAttached(Component& c) {
    c.seq_ = ++nextComponentSeq_;
    ++componentListChanges_;
    SceneObject& o = c.object();
    if (!o.activeInHierarchy_) return;
    c.created_ = true;
    GuardedCall(c, "OnCreate", [&] { c.OnCreate(); });
    if (c.enabled_ && !c.enableCalled_ && !c.destroyed_ && o.activeInHierarchy_) Enable(c);
}

void Engine::ComponentEnabledChanged(Component& c) {
    if (!c.object_->activeInHierarchy_ || !c.created_ || c.destroyed_) return;
    if (c.enabled_ && !c.enableCalled_) Enable(c);
    else if (!c.enabled_ && c.enableCalled_) Disable(c);
}

// ---- destruction --------------------------------------------------------------------------

void Engine::Destroy(Object* target, float delay) {
    if (!target) return;
    if (delay > 0) {
        delayedDestroys_.push_back({Ref<Object>(target), time_ + delay});
        nextDelayedDue_ = std::min(nextDelayedDue_, time_ + delay);
        return;
    }
    destroyQueue_.emplace_back(target);
}

void Engine::DestroyImmediate(Object* target) {
    if (!target) return;
    if (passDepth_ > 0) {
        deferredImmediate_.emplace_back(target);
        return;
    }
    if (auto* o = dynamic_cast<SceneObject*>(target)) DestroyNow(*o);
    else if (auto* c = dynamic_cast<Component*>(target)) DestroyComponentNow(*c);
}

void Engine::DestroyNow(SceneObject& root) {
    if (root.markedForDestroy_) return;
    PassScope pass(*this, "a destruction pass");
    std::vector<SceneObject*> tree;
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        tree.push_back(o);
        for (Transform* t : o->transform_.children_) stack.push_back(&t->object());
    }
    for (SceneObject* o : tree) o->markedForDestroy_ = true;
    SceneObject* r = &root;
    RefreshActivation({&r, 1});  // disables whatever was active
    for (SceneObject* o : tree) {
        // OnDestroy may add or remove components of the object: go over a copy of the list.
        std::vector<Ref<Component>> components;
        for (const auto& c : o->components_) components.emplace_back(c.get());
        // Their timed sequences are stopped already: deactivation above stops those of every
        // component (enabled or not) of every object that was active, and nothing can run one
        // on an object that was not.
        for (const Ref<Component>& ref : components) {
            Component* c = ref.get();
            if (!c) continue;
            if (c->created_ && !c->destroyed_) {
                c->destroyed_ = true;
                GuardedCall(*c, "OnDestroy", [&] { c->OnDestroy(); });
            }
            c->destroyed_ = true;
        }
    }
    if (Transform* p = root.transform_.parent_) std::erase(p->children_, &root.transform_);
    root.transform_.parent_ = nullptr;
    for (SceneObject* o : tree) {
        for (const auto& c : o->components_)
            if (c->frameEntries_ > 0) ++listedDeaths_;
        o->transform_.children_.clear();
        o->transform_.parent_ = nullptr;
        objects_[o->slot_].reset();
    }
    emptySlots_ += tree.size();
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    PassScope pass(*this, "a destruction pass");
    // Marked first, so a destroy asked for again from its own OnDisable / OnDestroy is a no-op.
    c.destroyed_ = true;
    StopAllSequences(c);
    if (c.enableCalled_) Disable(c);
    if (c.created_) GuardedCall(c, "OnDestroy", [&] { c.OnDestroy(); });
    if (c.frameEntries_ > 0) ++listedDeaths_;
    auto& list = c.object_->components_;
    std::erase_if(list, [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    ++componentListChanges_;
}

// ---- the frame ----------------------------------------------------------------------------

void Engine::RunFirstFrameCalls() {
    PassScope pass(*this, "the first-frame calls");
    // The queued components leave in (order, creation sequence) order, each key read once as
    // it joins a heap; components queued by the calls join it before the next one is taken.
    // A component is queued at most once at a time (firstFrameQueued_) and no two share a
    // sequence number, so the keys are unique and no tie needs the queue's order. One that
    // expired while waiting is dropped when its turn comes, as one expired before it joined.
    struct Queued {
        int order;
        uint64_t seq;
        Ref<Component> ref;
    };
    auto after = [](const Queued& a, const Queued& b) {
        return a.order != b.order ? a.order > b.order : a.seq > b.seq;
    };
    // The heap's storage is kept between frames; a pass started from inside a call (another
    // engine's frame) finds it taken and uses its own.
    thread_local std::vector<Queued> spare;
    std::vector<Queued> heap;
    heap.swap(spare);
    heap.clear();
    auto absorb = [&] {
        for (Ref<Component>& ref : firstFrameQueue_) {
            const Component* c = ref.get();
            if (!c) continue;
            heap.push_back({c->order(), c->sequenceNumber(), std::move(ref)});
            std::push_heap(heap.begin(), heap.end(), after);
        }
        firstFrameQueue_.clear();
    };
    absorb();
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), after);
        Component* c = heap.back().ref.get();
        heap.pop_back();
        if (c) {
            c->firstFrameQueued_ = false;
            if (!c->started_ && c->enableCalled_ && !c->destroyed_) {
                c->started_ = true;
                GuardedCall(*c, "OnFirstFrame", [&] { c->OnFirstFrame(); });
            }
        }
        if (!firstFrameQueue_.empty()) absorb();
    }
    heap.swap(spare);
}

void Engine::RunFrameCalls() {
    if (frameListDirty_ || listedDeaths_ != listedDeathsSeen_) {
        // Only the newcomers are sorted; the list is in (order, seq) order already, so one
        // merge pass places them by their keys, dropping destroyed components and the repeats
        // of components enabled again while still listed (a repeat has the same seq). Only
        // when a listed component died since the last pass are the references asked which.
        const bool deaths = listedDeaths_ != listedDeathsSeen_;
        auto gone = [deaths](const FrameEntry& e) { return deaths ? !e.ref : e.raw == nullptr; };
        std::erase_if(frameAdded_, gone);
        StableSortShort(frameAdded_, [](const FrameEntry& a, const FrameEntry& b) { return a.Before(b); });
        frameMerge_.clear();
        frameMerge_.reserve(frameList_.size() + frameAdded_.size());
        uint64_t last = 0;  // sequence numbers start at 1
        auto keep = [&](FrameEntry& e) {
            if (e.seq == last) {
                --e.raw->frameEntries_;
                return;
            }
            last = e.seq;
            frameMerge_.push_back(std::move(e));
        };
        size_t j = 0;
        for (FrameEntry& e : frameList_) {
            if (gone(e)) continue;
            for (; j < frameAdded_.size() && frameAdded_[j].Before(e); ++j) keep(frameAdded_[j]);
            keep(e);
        }
        for (; j < frameAdded_.size(); ++j) keep(frameAdded_[j]);
        frameList_.swap(frameMerge_);
        frameMerge_.clear();
        frameAdded_.clear();
        frameListDirty_ = false;
        listedDeathsSeen_ = listedDeaths_;
    }
    const size_t n = frameList_.size();
    for (size_t i = 0; i < n; ++i) {
        FrameEntry& e = frameList_[i];
        // A call may destroy listed components at once (itself among them): from then on the
        // references say which are still there.
        Component* c = listedDeaths_ == listedDeathsSeen_ ? e.raw : e.ref.get();
        if (!c || !c->enableCalled_ || !c->started_ || c->destroyed_) continue;
        GuardedCall(*c, "OnFrame", [&] { c->OnFrame(); });
        if (listedDeaths_ != listedDeathsSeen_ && !e.ref) continue;
        if (!c->framesWork_) {
            e.ref.Reset();  // dropped by the next merge pass
            e.raw = nullptr;
            --c->frameEntries_;
            frameListDirty_ = true;
        }
    }
}

void Engine::Frame() { Frame(options_.frameTime); }

void Engine::Frame(double dt) {
    ++frameCount_;
    deltaTime_ = dt;
    time_ += dt;

    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->SampleInput(*this);
    RunFirstFrameCalls();

    physicsAccumulator_ += dt;
    int steps = 0;
    const double step = options_.physicsStep;
    while (physicsAccumulator_ + kTimeEpsilon >= step) {
        if (steps == options_.maxPhysicsStepsPerFrame) {
            physicsAccumulator_ = 0;  // a slow frame drops the backlog instead of snowballing
            break;
        }
        {
            PassScope pass(*this, "a physics step");
            for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->FixedStep(*this, step);
        }
        physicsAccumulator_ -= step;
        ++steps;
    }

    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->PointerEvents(*this);
    RunFrameCalls();
    AdvanceSequences();
    tweens_.Advance(dt);
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->Advance(*this, dt);
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->Render(*this);
    EndOfFrame();
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count && !quit_; ++i) Frame();
}

void Engine::RunSeconds(double seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / options_.frameTime - 1e-9));
    RunFrames(frames);
}

void Engine::EndOfFrame() {
    // nextDelayedDue_ is the earliest due time among the delayed destructions (every push
    // lowers it, every pass recomputes it), so frames before it skip the walk over them.
    if (time_ + kTimeEpsilon >= nextDelayedDue_) {
        nextDelayedDue_ = std::numeric_limits<double>::infinity();
        for (auto& d : delayedDestroys_)
            if (d.target && time_ + kTimeEpsilon >= d.due) {
                destroyQueue_.push_back(d.target);
                d.target.Reset();
            } else if (d.target) {
                nextDelayedDue_ = std::min(nextDelayedDue_, d.due);
            }
        std::erase_if(delayedDestroys_, [](const Delayed& d) { return !d.target; });
    }

    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue) DestroyImmediate(ref.get());
    }

    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        if (PrepareScene(name)) SwitchScene(name);
    } else if (asyncLoad_) {
        AdvanceAsyncLoad();
    }
    AdvancePreparations();

    // The walks over objects_ skip empty slots, so compaction can wait until they are a good
    // share of the list: a frame that destroys a few effects among thousands of objects then
    // costs no walk over all of them. emptySlots_ counts every slot DestroyNow empties.
    if (emptySlots_ > 0 && emptySlots_ * 4 >= objects_.size()) CompactObjects();
    CompactSequences();
}

void Engine::CompactObjects() {
    emptySlots_ = 0;
    size_t w = 0;
    for (size_t r = 0; r < objects_.size(); ++r) {
        if (!objects_[r]) continue;
        if (w != r) objects_[w] = std::move(objects_[r]);
        objects_[w]->slot_ = w;
        ++w;
    }
    objects_.resize(w);
}

}  // namespace mk
