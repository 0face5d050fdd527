#pragma once
// Building files that were read into the engine, a slice at a time: the data assets first
// (every file may refer to them), then each file's objects, then the fields of every
// component and asset, then the checks of whole files (animation controllers and, when asked,
// the types' content rules), then the scenes' registration. Game thread only. Only the
// content loader's files include this.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/content_internal.h"

namespace mk::content_detail {

struct BuildOptions {
    // A read of everything at once leaves the content rules to its caller; a staged part runs
    // them on its own files.
    bool runContentRules = false;
    // A staged part with problems registers none of its scenes; a read of everything at once
    // registers them all and leaves the refusal to its caller.
    bool registerScenesDespiteProblems = true;
    // Templates are built as shells (see ContentLibrary::CompleteTemplate), completed when the
    // game first clones them; those a scene of the part names as an object are completed here.
    bool deferTemplates = false;
};

class BuildSteps {
public:
    // `paths`: the files to build (already in the library's files); `problemsBefore`: how many
    // problems the library had before this part was read, so the part's own are counted.
    BuildSteps(ContentLibrary::Impl& lib, std::vector<std::string> paths, BuildOptions options, size_t problemsBefore);

    // Works until `more` answers false; it is asked after every file, with the number of
    // components the file made, and after the fields of every component, with 1. True once
    // everything is built.
    bool Step(const std::function<bool(size_t work)>& more);
    bool done() const { return stage_ == Stage::Done; }
    float progress() const;  // 0..1
    size_t problemsFound() const;

private:
    enum class Stage { Assets, Objects, Fields, Wanted, Checks, Register, Done };
    void CreateAssets();
    void BuildFile(File& f);
    void CompleteWanted();
    void Check();
    void Register();

    ContentLibrary::Impl& lib_;
    std::vector<std::string> paths_;
    BuildOptions options_;
    size_t problemsBefore_;
    Stage stage_ = Stage::Assets;
    size_t next_ = 0;          // the next file (Objects) or pending component (Fields)
    size_t firstPending_ = 0;  // where this part's components start in the library's list
    std::vector<std::string> completedEarlier_;  // shells of earlier parts completed by this one
};

}  // namespace mk::content_detail
