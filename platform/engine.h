#pragma once
// The engine: one object owns the world (scene objects, clock, tweens, timed sequences, store,
// log, random, vibration, content, and the modules added on top: physics, UI, audio, input,
// animation, rendering). Tests make a fresh engine per test.
//
// One frame, in this order:
//   1. modules sample input
//   2. pending first-frame calls, sorted by (type order, creation sequence); components
//      created while these run get theirs in the same pass
//   3. fixed physics steps for the frame's time (capped per frame), each followed by the
//      delivery of its contact events
//   4. UI pointer events
//   5. per-frame calls, sorted by (type order, creation sequence)
//   6. timed sequences and scheduled calls resume; tweens advance; animations advance
//   7. render; then end of frame: delayed destructions, a requested scene load
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/reflect_types.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/vibration.h"

namespace mk {

class ContentLibrary;

// Hooks for the parts of the engine that live in their own modules.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void SampleInput(Engine&) {}
    virtual void FixedStep(Engine&, double /*dt*/) {}
    virtual void PointerEvents(Engine&) {}
    virtual void Advance(Engine&, double /*dt*/) {}
    virtual void Render(Engine&) {}
    // A component became active and enabled, or stopped being so (colliders, animators...).
    virtual void ComponentActivated(Component&) {}
    virtual void ComponentDeactivated(Component&) {}
    virtual void SceneUnloading(Engine&) {}
};

struct EngineOptions {
    double frameTime = 1.0 / 60.0;  // fixed frame time of headless runs and tests
    double physicsStep = 0.02;
    int maxPhysicsStepsPerFrame = 5;
    uint32_t seed = 5489u;
    bool echoLog = false;  // write log lines to stderr as well
};

// The work a scene announced by name needs before it can be shown for the first time (its
// content read and checked). The engine calls it on the game thread only, at the end of frames
// while a load waits for it; whatever it runs elsewhere is its own business and must not touch
// the engine. When it finishes well, it has registered the scene (RegisterScene).
class ScenePreparation {
public:
    virtual ~ScenePreparation() = default;
    // Does a slice of what is left without holding up the frame; how far the whole is, 0 to 1.
    virtual float Advance() = 0;
    // Does everything that is left, now.
    virtual void Finish() = 0;
    virtual bool finished() const = 0;
    // Once finished: why the scene cannot be shown ("" when it can).
    virtual std::string failure() const = 0;
};
using ScenePreparer = std::function<std::shared_ptr<ScenePreparation>(const std::string& scene)>;

// Progress of an asynchronous scene load: rises to 0.9 while preparing, holds there until
// activation is allowed, then the scene switches at the end of that frame and it reads 1.
// A scene that is registered already prepares in two frames; one that is only announced
// rises with its preparation. A newer load (asynchronous or not) cancels a pending one: the
// older handle then reports done and cancelled, and its scene never switches in (a
// preparation under way goes on, for the next load of that scene). A preparation that fails
// ends the load: done, with the reason in failure(), and the current scene stays.
class SceneLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool isCancelled() const { return cancelled_; }
    const std::string& failure() const { return failure_; }
    bool allowActivation = true;
    const std::string& sceneName() const { return name_; }

private:
    friend class Engine;
    std::string name_;
    float progress_ = 0;
    bool done_ = false;
    bool cancelled_ = false;
    std::string failure_;
    int framesPrepared_ = 0;
    std::shared_ptr<ScenePreparation> preparation_;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Services.
    Log& log() { return log_; }
    Random& random() { return random_; }
    Vibration& vibration() { return *vibration_; }
    void SetVibration(std::unique_ptr<Vibration> v) { vibration_ = std::move(v); }
    KeyValueStore& store() { return *store_; }
    void SetStore(std::unique_ptr<KeyValueStore> s) { store_ = std::move(s); }
    TweenManager& tweens() { return tweens_; }
    ContentLibrary* content() { return content_.get(); }
    void SetContent(std::unique_ptr<ContentLibrary> c);
    const EngineOptions& options() const { return options_; }

    // Modules.
    // The first module that is an M (or null). The answer is kept per module type until the
    // next AddModule, the only change to the list of modules, which forgets every answer.
    template <class M>
    M* module() const {
        const size_t slot = ModuleSlot<M>();
        if (slot < moduleLookups_.size() && moduleLookups_[slot].known) return static_cast<M*>(moduleLookups_[slot].found);
        M* found = nullptr;
        for (const auto& m : modules_)
            if (auto* t = dynamic_cast<M*>(m.get())) {
                found = t;
                break;
            }
        if (slot >= moduleLookups_.size()) moduleLookups_.resize(slot + 1);
        moduleLookups_[slot] = {found, true};
        return found;
    }
    template <class M>
    M& AddModule(std::unique_ptr<M> m) {
        M& ref = *m;
        modules_.push_back(std::move(m));
        moduleLookups_.clear();
        return ref;
    }

    // Clock.
    double time() const { return time_; }
    float deltaTime() const { return static_cast<float>(deltaTime_); }
    uint64_t frameCount() const { return frameCount_; }

    // Scene objects. A new object is active and sits in the current scene.
    SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
    // Deep copy of a hierarchy (a template or a live object); references into the copied
    // hierarchy point to the copy's counterparts. The copy is active if the original is.
    SceneObject* Clone(SceneObject& original, SceneObject* parent = nullptr);
    SceneObject* Clone(SceneObject& original, const vec3& position, const quat& rotation,
                       SceneObject* parent = nullptr);
    // Destroys a scene object (with its descendants) or a component at the end of the frame,
    // or `delay` seconds later.
    void Destroy(Object* target, float delay = 0);
    // Removes it at once (content tools and shutdown; game code uses Destroy). Asked for while
    // the engine walks the world (a destruction pass, the first-frame calls, a physics step
    // with its contact delivery), it waits until that pass is over.
    void DestroyImmediate(Object* target);
    void KeepAcrossLoads(SceneObject& root);

    std::vector<SceneObject*> RootObjects() const;
    SceneObject* FindObject(const std::string& name) const;  // active objects only
    std::vector<SceneObject*> FindObjectsWithTag(const std::string& tag) const;
    template <class T>
    T* FindComponent() const {
        for (const auto& o : objects_)
            if (o && o->activeInHierarchy())
                if (T* c = o->GetComponent<T>()) return c;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindComponents() const {
        std::vector<T*> out;
        for (const auto& o : objects_)
            if (o && o->activeInHierarchy())
                for (T* c : o->GetComponents<T>()) out.push_back(c);
        return out;
    }
    size_t ObjectCount() const;

    // Templates: objects outside the world that are only ever cloned.
    SceneObject* CreateTemplateObject(const std::string& name, SceneObject* parent = nullptr);

    // Scenes: a registered scene is a template root whose children are the scene's roots.
    void RegisterScene(const std::string& name, SceneObject* sceneTemplate);
    // A scene known by name whose template is made when it is first loaded: `prepare` starts
    // that work. Registering the scene later replaces the announcement.
    void AnnounceScene(const std::string& name, ScenePreparer prepare);
    // Registered or announced.
    bool HasScene(const std::string& name) const;
    bool IsSceneReady(const std::string& name) const;  // registered
    // Makes an announced scene ready now, preparing it in full (a preparation under way is
    // finished); false, with an error, when it cannot be. A registered scene is ready already.
    bool PrepareScene(const std::string& name);
    std::vector<std::string> SceneNames() const;       // registered and announced, by name
    const std::string& sceneName() const { return sceneName_; }
    // Replaces the current scene at the end of the frame (an announced one is prepared there,
    // in full, first). An unknown name logs an error that lists the scenes there are, and the
    // current scene stays (returns false); so does a scene whose preparation fails.
    bool LoadScene(const std::string& name);
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    // Replaces the current scene right now (start-up, tests). Refused with an error while the
    // engine walks the world (see DestroyImmediate); LoadScene is the form for game code.
    bool LoadSceneNow(const std::string& name);

    // Frames.
    void Frame();  // one frame of the fixed frame time
    void Frame(double dt);
    void RunFrames(int count);
    void RunSeconds(double seconds);
    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }

    // Timed sequences and scheduled calls (used through Component).
    SequenceHandle StartSequence(Component& owner, Sequence seq, std::string name);
    void StopSequence(SequenceHandle h);
    void StopSequences(const Component& owner, const std::string& name);
    void StopAllSequences(const Component& owner);
    bool IsRunning(SequenceHandle h) const;
    size_t RunningSequenceCount() const;
    void CallLater(Component& owner, const std::string& method, float delay);
    void CancelCallLater(const Component& owner, const std::string& method);
    bool IsCallPending(const Component& owner, const std::string& method) const;

    // Calls a reflected method by name on every component of `target` that has it; returns
    // how many were called.
    int CallOnObject(SceneObject& target, const std::string& method, std::span<const Value> args = {});

    // Called by SceneObject / Component.
    void HierarchyChanged(SceneObject& root);
    void ComponentAttached(Component& c);
    void ComponentEnabledChanged(Component& c);
    // Counts components joining or leaving an object of the world (attached, or destroyed and
    // taken off its object): a component look-up answered at one count holds while it is the
    // same and the objects searched keep their places in the hierarchy.
    uint64_t componentListChanges() const { return componentListChanges_; }

private:
    class PassScope;
    struct ModuleLookup {
        void* found = nullptr;  // the M* found, as void*
        bool known = false;
    };
    static size_t NextModuleSlot();
    template <class M>
    static size_t ModuleSlot() {
        static const size_t slot = NextModuleSlot();
        return slot;
    }
    struct RunningSequence;
    struct PendingCall;
    struct Delayed;

    void RunFirstFrameCalls();
    void RunFrameCalls();
    void AdvanceSequences();
    void EndOfFrame();
    void CompactObjects();  // drops the null slots of destroyed objects
    void Resume(RunningSequence& s);
    void EndSequence(RunningSequence& s);  // marks it dead (once) and counts it off its owner
    void RefreshActivation(std::span<SceneObject* const> roots);
    void Activate(const std::vector<SceneObject*>& turnedOn);
    void Deactivate(const std::vector<SceneObject*>& turnedOff);
    void Enable(Component& c);
    void Disable(Component& c);
    void QueueFirstFrame(Component& c);
    void DestroyNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void Unlink(SceneObject& o);
    void SwitchScene(const std::string& name);
    SceneObject* NewObject(const std::string& name, SceneObject* parent, bool asTemplate);
    // Both forms of Clone: a copy under `parent`, placed in the world where given.
    SceneObject* CloneAt(SceneObject& original, SceneObject* parent, const vec3* position, const quat* rotation);
    // What a clone made, for its second half (fields copied, references redirected): every
    // original with its copy (sorted by original before the look-ups), the component pairs in
    // the order they were made, and the new objects. Kept between clones for its capacity.
    struct CloneWork {
        std::vector<std::pair<Object*, Object*>> copies;
        std::vector<std::pair<Component*, Component*>> components;
        std::vector<SceneObject*> objects;
    };
    SceneObject* CloneTree(SceneObject& original, CloneWork& work);
    void FinishClones(std::span<SceneObject* const> roots, CloneWork& work);
    void CompactSequences();
    void FlushDeferredDestroys();
    void CancelAsyncLoad(const std::string& why);
    bool KnowsScene(const std::string& name, const char* doing);
    std::shared_ptr<ScenePreparation> PreparationOf(const std::string& name);
    void AdvancePreparations();
    void AdvanceAsyncLoad();
    void DropOrphanCalls();
    void DestroyAllSequences();

    EngineOptions options_;
    Log log_;
    Random random_;
    std::unique_ptr<Vibration> vibration_;
    std::unique_ptr<KeyValueStore> store_;
    TweenManager tweens_;
    std::unique_ptr<ContentLibrary> content_;
    std::vector<std::unique_ptr<EngineModule>> modules_;
    mutable std::vector<ModuleLookup> moduleLookups_;  // by ModuleSlot<M>()

    double time_ = 0;
    double deltaTime_ = 0;
    double physicsAccumulator_ = 0;
    uint64_t frameCount_ = 0;
    bool quit_ = false;

    std::vector<std::unique_ptr<SceneObject>> objects_;  // null slots are compacted at ends of frames
    int resumeDepth_ = 0;
    uint64_t nextComponentSeq_ = 0;
    uint64_t componentListChanges_ = 0;

    std::vector<Ref<Component>> firstFrameQueue_;
    // A component with its place in the frame calls, (type order, creation sequence), read
    // once when it is listed: neither changes while the component lives.
    // `raw` is read instead of `ref` while no listed component died (see listedDeaths_).
    struct FrameEntry {
        int order = 0;
        uint64_t seq = 0;
        Ref<Component> ref;
        Component* raw = nullptr;
        bool Before(const FrameEntry& o) const { return order != o.order ? order < o.order : seq < o.seq; }
    };
    std::vector<FrameEntry> frameList_;  // sorted by (order, seq); entries may expire
    // Destructions of components that had entries in the two lists (Component::frameEntries_):
    // while it equals listedDeathsSeen_, every entry's component is alive and its raw pointer
    // good, so the frame calls skip the liveness test of each entry's reference.
    uint64_t listedDeaths_ = 0, listedDeathsSeen_ = 0;
    std::vector<FrameEntry> frameAdded_;
    std::vector<FrameEntry> frameMerge_;  // scratch of the merge, kept for its capacity
    bool frameListDirty_ = false;
    // Buffers of the activation walks, kept for their capacity (a walk may start another
    // from an OnEnable, so each takes one of its own and gives it back).
    template <class T>
    class ScratchPool {
    public:
        std::vector<T> Take() {
            if (free_.empty()) return {};
            std::vector<T> v = std::move(free_.back());
            free_.pop_back();
            return v;
        }
        void Give(std::vector<T>&& v) {
            v.clear();
            free_.push_back(std::move(v));
        }

    private:
        std::vector<std::vector<T>> free_;
    };
    ScratchPool<SceneObject*> objectScratch_;
    ScratchPool<Ref<Component>> componentScratch_;
    std::vector<CloneWork> cloneScratch_;  // a clone may start another from an OnEnable: one each
    size_t emptySlots_ = 0;  // null slots in objects_ since the last compaction

    std::vector<std::unique_ptr<RunningSequence>> sequences_;
    uint64_t nextSequenceId_ = 0;
    std::vector<PendingCall> pendingCalls_;
    std::vector<Delayed> delayedDestroys_;
    double nextDelayedDue_ = std::numeric_limits<double>::infinity();
    std::vector<Ref<Object>> destroyQueue_;
    int passDepth_ = 0;
    const char* passName_ = nullptr;  // the outermost pass under way
    std::vector<Ref<Object>> deferredImmediate_;

    std::map<std::string, Ref<SceneObject>> scenes_;
    std::map<std::string, ScenePreparer> announcedScenes_;
    // Preparations under way, by scene; a finished one leaves at the end of the frame.
    std::map<std::string, std::shared_ptr<ScenePreparation>> preparations_;
    std::string sceneName_;
    std::string pendingScene_;
    std::shared_ptr<SceneLoad> asyncLoad_;
};

}  // namespace mk
