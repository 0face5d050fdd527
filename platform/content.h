#pragma once
// Content: JSON files under content/ that hold scenes, templates, template variants and data
// assets. Loading checks everything up front and reports every problem with its file, its JSON
// pointer and a plain sentence; the game refuses to start while any problem remains.
//
// File forms (the top-level key says which):
//   {"scene": "GamePlay", "objects": [object...]}
//   {"template": object}
//   {"base": "towers/cannon_0.json", "overrides": {"<object id>": {...changes...}}}
//   {"asset": "TypeName", "fields": {...}}
// An object: {"id", "name", "tag", "layer", "active", "position", "rotation" (Euler degrees),
//   "scale", "components": [{"type": "TypeName", "enabled": true, <field>: <value>...}],
//   "children": [object...]}
// A reference field holds null, "#id" (an object of the same file), "path.json" (another
// file's template root or data asset) or "path.json#id".
// Variant overrides change "name", "tag", "layer", "active", "position", "rotation", "scale"
// and, under "components": {"TypeName": {<field>: <value>}}, fields of the object's first
// component of that type (adding the component when the base has none).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mk {

class DataAsset;
class Engine;
class SceneObject;

struct ContentProblem {
    std::string file;     // path under the content folder
    std::string pointer;  // JSON pointer inside the file ("" for the whole file)
    std::string message;
    std::string ToString() const;  // "file:pointer: message"
    bool operator<(const ContentProblem& o) const;
    bool operator==(const ContentProblem& o) const = default;
};

class ContentLibrary;

// What a type's content rule (TypeInfo::checkContent) gets for one component of a template or
// scene file: where the component is, and where its problems go.
struct ContentCheck {
    const ContentLibrary& content;
    std::string file;     // the file the component was loaded from
    std::string pointer;  // its JSON pointer there as loaded ("/template/components/0")
    std::vector<ContentProblem>& problems;

    // A problem of a part of the component, `subPointer` below it ("/AiValues/2/prefab"; "" for
    // the component itself), placed where that part was written.
    void Problem(const std::string& subPointer, std::string message);
};

class ContentLibrary {
public:
    // Loads every .json file under `dir` into the engine: templates and scene templates become
    // template objects, scenes are registered by name. Problems are appended to `problems`.
    static std::unique_ptr<ContentLibrary> LoadDirectory(Engine& engine, const std::filesystem::path& dir,
                                                         std::vector<ContentProblem>& problems);
    // The same from texts in memory: path under content/ -> JSON text.
    static std::unique_ptr<ContentLibrary> LoadFiles(Engine& engine, const std::map<std::string, std::string>& files,
                                                     std::vector<ContentProblem>& problems);

    // Reading a folder a part at a time, so a game reads only what it plays and can show its
    // first scenes before the rest is read. Every scene file under scenes/ is announced to the
    // engine by the name it gives (only that name is read now). The first load of a scene
    // reads its part: its own file and every file it refers to, directly or through others,
    // less what is read already; a file no loaded scene reaches is never read (validate reads
    // them all: ReadEverythingNow). A part is read and checked for form on a thread of its own
    // and then built in slices at the ends of frames (see StagedReading). A part with problems
    // registers none of its scenes and ends every later load; the problems go to problems()
    // and `onProblems` is called.
    struct StagedOptions {
        std::function<void()> onProblems;
        // How much of a part a frame takes on. In real time (a window) the reading goes at its
        // own pace and the building gets `sliceSeconds` of the game thread a frame. Otherwise
        // (headless runs, tests, whose frames do not wait for the clock) a frame waits for
        // `filesPerFrame` more files to be read, or builds about `unitsPerFrame` components,
        // so a load takes the same frames on every run and every machine.
        bool realTime = false;
        double sliceSeconds = 0.006;
        int filesPerFrame = 8;
        int unitsPerFrame = 160;
        // Whether the sounds and pictures the fields name are opened and decoded as they are
        // read. Validation does; a run leaves that to whatever loads them (the sound device,
        // the renderer), which says so when one cannot be used.
        bool checkMedia = true;
    };
    // Installs the library as the engine's content and announces the scenes.
    static ContentLibrary& OpenDirectory(Engine& engine, const std::filesystem::path& dir, StagedOptions options);
    // Reads every file not read yet, now, and builds every template in full (validation:
    // every problem anywhere is listed).
    void ReadEverythingNow();
    // A staged part builds a template the run has not used yet only in part: its root with
    // the root's components and those of their fields that name nothing inside it (what other
    // files and the content rules look at). The engine asks for the rest before it clones the
    // template; a scene naming it as an object gets it in full with the scene. Problems found
    // then end the run as a broken part's do. Nothing happens for any other object.
    void CompleteTemplate(const SceneObject& root);
    // Whether a staged library announced `scene` (it may be registered by now).
    bool Announces(const std::string& scene) const;
    // Every problem the staged reads found so far, in the order found.
    const std::vector<ContentProblem>& problems() const;
    // The scenes the content defines: those built and, staged, those announced.
    std::vector<std::string> SceneNames() const;

    ~ContentLibrary();

    // The template a file defines, built in full (a look-up by path completes a shell, as a
    // clone does: whoever asks by path may look anywhere inside it).
    SceneObject* Template(const std::string& path) const;
    DataAsset* Asset(const std::string& path) const;
    template <class T>
    T* AssetAs(const std::string& path) const {
        return dynamic_cast<T*>(Asset(path));
    }
    std::vector<std::string> TemplatePaths() const;
    std::vector<std::string> AssetPaths() const;
    // Scene files and the container object that holds each one's objects.
    std::vector<std::string> ScenePaths() const;
    SceneObject* SceneRoot(const std::string& path) const;
    // The file and, for a template variant, its bases, nearest first.
    std::vector<std::string> SourceFiles(const std::string& path) const;
    // A problem at `pointer` of the loaded file `path`, placed where that part was written: in a
    // template variant, the override that changed it, else its base's file.
    ContentProblem ProblemAt(const std::string& path, const std::string& pointer, std::string message) const;

    struct Impl;

private:
    ContentLibrary();
    std::unique_ptr<Impl> impl_;
};

}  // namespace mk
