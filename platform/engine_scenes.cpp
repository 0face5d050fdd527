/*
 * Keeps scene templates by name and replaces the world's current objects with copies of one. A
 * name is ready once its template is registered; before that it can be announced with a callback
 * that makes a preparation, which is kept by name so that loads of the same scene share it.
 * LoadScene records a request, LoadSceneNow prepares and switches within the call, and
 * LoadSceneAsync returns a SceneLoad that AdvanceAsyncLoad moves forward step by step. One
 * asynchronous load exists at a time, and a newer load that is accepted cancels it. Immediate and
 * asynchronous loads both end in SwitchScene.
 */
#include "platform/engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/by_name_call.h"
#include "platform/content.h"
#include "platform/engine_records.h"

// The engine's scenes: the registry of scenes by name, their preparation, and loading them now,
// at the end of the frame or asynchronously over frames.
namespace mk {

// ---- scenes -------------------------------------------------------------------------------

void Engine::RegisterScene(const std::string& name, SceneObject* sceneTemplate) {
    scenes_[name] = sceneTemplate;
    // A ready name leaves the announced set, so SceneNames does not list it twice.
    announcedScenes_.erase(name);
}

void Engine::AnnounceScene(const std::string& name, ScenePreparer prepare) {
    // A ready scene needs no preparer, so announcing it changes nothing; announcing a waiting name
    // again replaces its preparer.
    if (!IsSceneReady(name)) announcedScenes_[name] = std::move(prepare);
}

bool Engine::IsSceneReady(const std::string& name) const {
    auto it = scenes_.find(name);
    return it != scenes_.end() && it->second;
}

bool Engine::HasScene(const std::string& name) const {
    return IsSceneReady(name) || announcedScenes_.count(name) > 0;
}

std::vector<std::string> Engine::SceneNames() const {
    std::vector<std::string> out;
    for (const auto& [n, s] : scenes_)
        if (s) out.push_back(n);
    for (const auto& [n, prepare] : announcedScenes_) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

// An unknown name is the content's or the caller's slip (a letter's case, say): the error
// lists the names there are, so the right one is at hand.
bool Engine::KnowsScene(const std::string& name, const char* doing) {
    if (HasScene(name)) return true;
    std::string known;
    for (const std::string& n : SceneNames()) known += (known.empty() ? "'" : ", '") + n + "'";
    log_.Error(std::string("cannot ") + doing + " scene '" + name + "': no scene of that name is registered (" +
               (known.empty() ? "there are no scenes" : "the scenes are " + known) + ")");
    return false;
}

// Returns the preparation already under way, or starts one. Null means that the name is not
// announced or its preparer gave nothing; a null result is not stored, so the next request asks
// the preparer again.
std::shared_ptr<ScenePreparation> Engine::PreparationOf(const std::string& name) {
    if (auto it = preparations_.find(name); it != preparations_.end()) return it->second;
    auto announced = announcedScenes_.find(name);
    if (announced == announcedScenes_.end()) return nullptr;
    std::shared_ptr<ScenePreparation> prep = announced->second(name);
    if (prep) preparations_[name] = prep;
    return prep;
}

bool Engine::PrepareScene(const std::string& name) {
    if (IsSceneReady(name)) return true;
    if (!KnowsScene(name, "prepare")) return false;
    std::shared_ptr<ScenePreparation> prep = PreparationOf(name);
    // Does all the remaining work within this call. The local pointer keeps the preparation alive
    // past the erase, so its failure text can still be read.
    if (prep && !prep->finished()) prep->Finish();
    preparations_.erase(name);
    if (IsSceneReady(name)) return true;
    const std::string why = prep ? prep->failure() : "nothing prepares it";
    log_.Error("cannot load scene '" + name + "': " + (why.empty() ? "its preparation did not register it" : why));
    return false;
}

bool Engine::LoadScene(const std::string& name) {
    if (!KnowsScene(name, "load")) return false;
    CancelAsyncLoad("a load of '" + name + "' was asked for");
    pendingScene_ = name;
    return true;
}

void Engine::CancelAsyncLoad(const std::string& why) {
    if (!asyncLoad_) return;
    log_.Info("loading scene '" + asyncLoad_->name_ + "' cancelled: " + why);
    // Whoever holds the SceneLoad sees it both cancelled and done, so waiting for done ends here
    // too. The preparation stays in preparations_, where AdvancePreparations carries it on.
    asyncLoad_->cancelled_ = true;
    asyncLoad_->done_ = true;
    asyncLoad_->preparation_.reset();
    asyncLoad_.reset();
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(const std::string& name) {
    if (!KnowsScene(name, "load")) return nullptr;
    std::shared_ptr<ScenePreparation> prep;
    // Checked before the running load is cancelled, so a refused request leaves that load in
    // place. A ready scene gets no preparation, which selects the frame-counting branch of
    // AdvanceAsyncLoad.
    if (!IsSceneReady(name) && !(prep = PreparationOf(name))) {
        log_.Error("cannot load scene '" + name + "': nothing prepares it");
        return nullptr;
    }
    CancelAsyncLoad("a load of '" + name + "' was asked for");
    asyncLoad_ = std::make_shared<SceneLoad>();
    asyncLoad_->name_ = name;
    asyncLoad_->preparation_ = std::move(prep);
    return asyncLoad_;
}

bool Engine::LoadSceneNow(const std::string& name) {
    if (!KnowsScene(name, "load")) return false;
    // A pass holds on to components that the switch would destroy at once, so the switch is
    // refused here.
    if (passDepth_ > 0) {
        log_.Error("LoadSceneNow('" + name + "') refused during " + passName_ +
                   ": use LoadScene, which switches scenes at the end of the frame");
        return false;
    }
    if (!PrepareScene(name)) return false;
    CancelAsyncLoad("a load of '" + name + "' was asked for");
    SwitchScene(name);
    return true;
}

// Needs the name of a ready scene, because the template is used without a null check. Modules are
// told first, while the old objects still exist.
void Engine::SwitchScene(const std::string& name) {
    PassScope pass(*this, "a scene switch");
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->SceneUnloading(*this);
    for (SceneObject* root : RootObjects())
        if (!root->keepsAcrossLoads()) DestroyNow(*root);
    // Comes after the destruction, which is what leaves scheduled calls without an owner.
    DropOrphanCalls();
    SceneObject* scene = scenes_[name].get();
    sceneName_ = name;
    // One CloneWork serves all the roots, so references from one root's tree into another's are
    // redirected to the copies. FinishClones runs once at the end, when every copy exists. The
    // template itself is not copied: its children become the roots.
    CloneWork work;
    std::vector<SceneObject*> roots;
    for (Transform* child : std::vector<Transform*>(scene->transform_.children_))
        roots.push_back(CloneTree(child->object(), work));
    FinishClones(roots, work);
}

int Engine::CallOnObject(SceneObject& target, const std::string& method, std::span<const Value> args) {
    int called = 0;
    // Taken as a list of Refs first, since a called method may add or destroy components; those
    // gone by their turn are skipped and not counted.
    std::vector<Ref<Component>> comps;
    for (const auto& c : target.components()) comps.emplace_back(c.get());
    for (auto& ref : comps)
        if (Component* c = ref.get(); c && Succeeded(CallByName(*c, method, args))) ++called;
    return called;
}

// A registered scene takes two frames to reach 0.9; an announced one rises with its
// preparation, which gets one slice a frame, and reaches 0.9 once it is registered.
void Engine::AdvanceAsyncLoad() {
    // Must be called with a load under way. This copy keeps the SceneLoad and its name alive after
    // asyncLoad_ is reset below.
    auto op = asyncLoad_;
    if (op->preparation_) {
        const float part = op->preparation_->finished() ? 1.0f : op->preparation_->Advance();
        if (!op->preparation_->finished()) {
            // Progress does not fall back, and stays below 0.9 until the scene is registered: a
            // part of 0.5 gives 0.45, and a part of 1.0 is cut from 0.9 to 0.89.
            op->progress_ = std::max(op->progress_, std::min(0.89f, 0.9f * part));
            return;
        }
        const std::string why = op->preparation_->failure();
        op->preparation_.reset();
        preparations_.erase(op->name_);
        if (!IsSceneReady(op->name_)) {
            asyncLoad_.reset();
            op->failure_ = why.empty() ? "its preparation did not register it" : why;
            op->done_ = true;
            log_.Error("cannot load scene '" + op->name_ + "': " + op->failure_);
            return;
        }
        op->progress_ = 0.9f;
        // With 0 here, a load held back by allowActivation would drop to 0.45 on the next frame.
        op->framesPrepared_ = 2;  // from here on it waits as a registered scene does
    } else {
        op->framesPrepared_++;
        op->progress_ = std::min(0.9f, 0.45f * static_cast<float>(op->framesPrepared_));
    }
    if (op->progress_ >= 0.9f && op->allowActivation) {
        // Released before the switch, so a load started by a lifecycle call of the new scene is
        // neither mistaken for this one nor wiped afterwards.
        asyncLoad_.reset();
        SwitchScene(op->name_);
        op->progress_ = 1.0f;
        op->done_ = true;
    }
}

// A preparation that no load waits for any more (its load was cancelled) goes on in the
// background, one slice a frame, so the next load of its scene finds the work done.
void Engine::AdvancePreparations() {
    for (auto it = preparations_.begin(); it != preparations_.end();) {
        ScenePreparation& prep = *it->second;
        // The current load advances its own preparation; advancing it here as well would give it
        // two slices a frame, and erasing it would take it from the shared map too early.
        const bool watched = asyncLoad_ && asyncLoad_->preparation_ == it->second;
        if (!watched && !prep.finished()) prep.Advance();
        if (prep.finished() && !watched) {
            if (!prep.failure().empty() && !IsSceneReady(it->first))
                log_.Error("cannot load scene '" + it->first + "': " + prep.failure());
            it = preparations_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace mk
