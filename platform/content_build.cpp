/*
 * Turns parsed content files into engine objects as a state machine that can stop and resume. Step
 * walks the stages in order and keeps its place in stage_ and next_, so the caller may spread one
 * part over many calls. The first two stages queue components and assets in the library's pending
 * list; the field stage works through that list from firstPending_ on, after the objects are
 * built, so a reference may point forwards or into another file. Problems collect in the library's
 * shared list, and their number since the start can decide whether scenes are registered.
 */
#include "platform/content_build.h"

#include <algorithm>
#include <set>

#include "platform/content_rules.h"
#include "platform/data_asset.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/value_codec.h"

namespace mk::content_detail {

BuildSteps::BuildSteps(ContentLibrary::Impl& lib, std::vector<std::string> paths, BuildOptions options,
                       size_t problemsBefore)
    : lib_(lib),
      paths_(std::move(paths)),
      options_(options),
      problemsBefore_(problemsBefore),
      firstPending_(lib.pending.size()) {}

// The shared list may only grow while the part is built: the subtraction is unsigned and would
// wrap if entries were removed below the starting count.
size_t BuildSteps::problemsFound() const { return lib_.problems->size() - problemsBefore_; }

// Objects and fields take the bulk of the time, about evenly; the checks the rest.
float BuildSteps::progress() const {
    // An empty stage counts as finished, which also avoids dividing zero by zero.
    const auto part = [](size_t done, size_t total) {
        return total == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total);
    };
    switch (stage_) {
        case Stage::Assets: return 0.0f;
        case Stage::Objects: return 0.45f * part(next_, paths_.size());
        // With firstPending_ 100, next_ 200 and 300 entries, 100 of 200 are done, giving 0.45 +
        // 0.45 * 0.5 = 0.675.
        case Stage::Fields: return 0.45f + 0.45f * part(next_ - firstPending_, lib_.pending.size() - firstPending_);
        case Stage::Wanted: return 0.9f;
        case Stage::Checks: return 0.92f;
        case Stage::Register: return 0.98f;
        case Stage::Done: return 1.0f;
    }
    return 1.0f;
}

// Data assets first exist empty, so every file can reference them.
void BuildSteps::CreateAssets() {
    for (const std::string& path : paths_) {
        File* f = lib_.Find(path);
        if (!f || f->kind != FileKind::Asset) continue;
        const json& typeName = f->doc["asset"];
        const TypeInfo* type = typeName.is_string() ? TypeRegistry::Get().Find(typeName.get<std::string>()) : nullptr;
        // A registered type that cannot create an asset, such as a plain component type, is
        // refused like an unknown one.
        if (!type || !type->createAsset) {
            std::string what = DescribeJson(typeName);
            if (typeName.is_string()) what = "'" + typeName.get_ref<const std::string&>() + "'";
            lib_.Problem(*f, "/asset", "unknown data asset type " + what);
            // ResolveRef returns null without a message for a broken file, so references to it add
            // no further problems.
            f->broken = true;
            continue;
        }
        auto asset = type->createAsset();
        asset->SetContentPath(path);
        f->asset = asset.get();
        lib_.assets.push_back(std::move(asset));
        static const json empty = json::object();
        lib_.pending.push_back(
            {type, f->asset, f->doc.contains("fields") ? &f->doc["fields"] : &empty, "/fields", f, false});
    }
}

void BuildSteps::BuildFile(File& f) {
    if (f.kind == FileKind::Template || f.kind == FileKind::Variant) {
        // On failure the root stays null and nothing is queued for the file.
        if (!lib_.Resolve(f)) return;
        f.root = options_.deferTemplates ? lib_.BuildShell(f) : lib_.BuildObject(f, *f.treeRoot, "/template", nullptr);
    } else if (f.kind == FileKind::Scene && f.doc["scene"].is_string()) {
        const std::string name = f.doc["scene"];
        // A duplicate name is reported, but the scene is still built so that problems in its
        // objects are listed too.
        if (!lib_.sceneNames.insert(name).second)
            lib_.Problem(f, "/scene", "another file already defines scene '" + name + "'");
        f.root = lib_.engine->CreateTemplateObject("scene " + name);
        if (f.doc.contains("objects") && f.doc["objects"].is_array()) {
            const json& objs = f.doc["objects"];
            for (size_t i = 0; i < objs.size(); ++i)
                lib_.BuildObject(f, objs[i], "/objects/" + std::to_string(i), f.root);
        }
    }
}

// The shells the part's scenes name as objects, in path order.
void BuildSteps::CompleteWanted() {
    const std::set<std::string> ours(paths_.begin(), paths_.end());
    // The set is ordered by address, which differs between runs; sorting a copy by path gives the
    // same order of work and problems each time.
    std::vector<File*> wanted(lib_.wantedShells.begin(), lib_.wantedShells.end());
    std::sort(wanted.begin(), wanted.end(), [](const File* a, const File* b) { return a->path < b->path; });
    for (File* f : wanted) {
        if (!ours.count(f->path)) completedEarlier_.push_back(f->path);
        lib_.Complete(*f);
    }
    lib_.wantedShells.clear();
}

// The rules of the part's files built in full (a shell's run when it is completed), and of
// the earlier parts' shells this one completed.
void BuildSteps::Check() {
    std::set<std::string> paths(completedEarlier_.begin(), completedEarlier_.end());
    for (const std::string& path : paths_) {
        const File* f = lib_.Find(path);
        if (!f || !f->shell) paths.insert(path);
    }
    lib_.CheckControllers(paths);
    if (options_.runContentRules) CheckContentRules(*lib_.self, *lib_.problems, paths);
}

void BuildSteps::Register() {
    if (!options_.registerScenesDespiteProblems && problemsFound() > 0) return;
    for (const std::string& path : paths_) {
        File* f = lib_.Find(path);
        // A scene whose name is not a string got no root in BuildFile and is passed over here.
        if (f && f->kind == FileKind::Scene && f->root) lib_.engine->RegisterScene(f->doc["scene"], f->root);
    }
}

// Work comes before the question, and the position is advanced before `more` is asked. So each
// call gets at least one unit done even if the answer is false at once, and the next call resumes
// without repeating or skipping any.
bool BuildSteps::Step(const std::function<bool(size_t)>& more) {
    while (stage_ != Stage::Done) {
        switch (stage_) {
            case Stage::Assets:
                CreateAssets();
                stage_ = Stage::Objects;
                next_ = 0;
                break;
            case Stage::Objects:
                if (next_ == paths_.size()) {
                    stage_ = Stage::Fields;
                    next_ = firstPending_;
                    break;
                }
            {
                // A file that queued 12 components counts as 12 units; one that queued none still
                // counts as 1, so a run of empty files uses up the budget as well.
                const size_t components = lib_.pending.size();
                if (File* f = lib_.Find(paths_[next_])) BuildFile(*f);
                ++next_;
                if (!more(std::max<size_t>(1, lib_.pending.size() - components))) return false;
                break;
            }
            case Stage::Fields:
                if (next_ == lib_.pending.size()) {
                    // Drops this part's entries and keeps those that were queued before it.
                    lib_.pending.resize(firstPending_);
                    stage_ = Stage::Wanted;
                    break;
                }
                lib_.LoadFields(lib_.pending[next_++]);
                if (!more(1)) return false;
                break;
            case Stage::Wanted:
                // Has to follow the fields, because resolving a scene's references is what fills
                // wantedShells.
                CompleteWanted();
                stage_ = Stage::Checks;
                if (!more(1)) return false;
                break;
            case Stage::Checks:
                Check();
                stage_ = Stage::Register;
                if (!more(1)) return false;
                break;
            case Stage::Register:
                Register();
                stage_ = Stage::Done;
                break;
            case Stage::Done: break;
        }
    }
    return true;
}

}  // namespace mk::content_detail
