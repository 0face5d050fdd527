#pragma once
// The content loader's own parts, shared by its .cpp files (content.cpp: the library, loading
// and problems; content_variants.cpp: template variants; content_objects.cpp: objects,
// components and their fields). Only those files include this.
#include <initializer_list>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content.h"
#include "platform/fwd.h"

namespace mk {

struct FieldInfo;
struct TypeDesc;

namespace content_detail {

using json = nlohmann::json;
class StagedReading;

// A key as one step of a JSON pointer.
std::string Escape(const std::string& key);

enum class FileKind { Invalid, Scene, Template, Variant, Asset };

// Whether a value holds a string that names an object of its own file ("#id") anywhere in it.
bool RefersInside(const json& value);

struct File;

// Which of an object's fields a load takes: all of them, or, for a shell's root, those that
// name nothing inside the template (Plain) now and the others (Referring) when it is completed.
enum class FieldPass { All, Plain, Referring };

struct PendingFields {
    const TypeInfo* type;
    void* owner;
    const json* fields;  // object whose keys are field names (extra keys listed in skip)
    std::string pointer;
    File* file;
    bool isComponent;
    FieldPass pass = FieldPass::All;
};

// Where a part of a resolved template came from (variants merge their overrides into a copy
// of the base's objects).
struct Origin {
    std::string mergedPointer;  // inside the resolved object tree
    std::string file;
    std::string pointer;
};

struct File {
    std::string path;
    json doc;
    FileKind kind = FileKind::Invalid;
    bool resolved = false;
    bool resolving = false;
    bool broken = false;
    // The resolved object tree of a template or variant. A template's is its own (moved out of
    // its document); a variant reads the one its chain of bases starts from, uncopied, except
    // for the objects its overrides (or its bases') change: each of those is a copy of the
    // object without its children, kept in `changed` under the object it stands for.
    json tree;
    const json* treeRoot = nullptr;
    std::map<const json*, json> changed;
    std::string treeFile;        // file whose "/template" the tree defaults to
    // A template's objects that have an id, by id (of two with one id the first depth first),
    // each as the child indices from the root of `tree`; made when the first variant of the
    // template looks one up. The tree is never changed once resolved, so the list stays right.
    std::optional<std::map<std::string, std::vector<size_t>>> treeIds;
    std::vector<Origin> origins;  // longest match wins

    // An object of the tree as this file has it: its changed copy, or the object itself. A
    // copy holds no children, and its components only once an override changed one of them:
    // until then they are the object's own (ComponentsOf).
    const json& Effective(const json& object) const {
        const auto it = changed.find(&object);
        return it == changed.end() ? object : it->second;
    }
    // The components of `object` as this file has them (null when it has none); `effective` is
    // Effective(object).
    static const json* ComponentsOf(const json& object, const json& effective) {
        for (const json* j : {&effective, &object})
            if (const auto it = j->find("components"); it != j->end()) return &*it;
        return nullptr;
    }
    SceneObject* root = nullptr;  // template root or scene container
    std::map<std::string, SceneObject*, std::less<>> ids;  // looked up by a reference's part
    DataAsset* asset = nullptr;
    // A template a run has not used yet is built in part (a shell): its root with the root's
    // components and those of their fields that name nothing inside the template. The fields
    // that do wait here; the children are built with them when the template is completed.
    bool shell = false;
    std::vector<PendingFields> waiting;
};

// Building read files into the engine a slice at a time (content_build.cpp): data assets,
// then every file's objects, then their fields, then the whole-file checks, then the scenes'
// registration. Game thread only.
class BuildSteps;

}  // namespace content_detail

struct ContentLibrary::Impl {
    using json = content_detail::json;
    using File = content_detail::File;
    using PendingFields = content_detail::PendingFields;

    Engine* engine = nullptr;
    ContentLibrary* self = nullptr;
    std::map<std::string, File> files;
    std::vector<std::unique_ptr<DataAsset>> assets;
    std::vector<ContentProblem>* problems = nullptr;
    std::set<ContentProblem> seen;
    std::vector<PendingFields> pending;
    std::set<std::string> sceneNames;  // of every scene file built so far
    // While files are read away from the library (content_reading.cpp): the paths of files the
    // library holds already. A variant whose base is one of them is resolved when it is built.
    const std::set<std::string>* readEarlier = nullptr;
    // Reading a part at a time (content_stream.cpp); null when everything was read at once.
    std::unique_ptr<content_detail::StagedReading> staged;
    std::vector<ContentProblem> stagedProblems;  // every problem the staged reads found
    // The folder media files are looked up in (empty for content loaded from texts: no media
    // is checked), and what each file checked so far gave.
    std::filesystem::path mediaDir;
    std::map<std::string, std::optional<std::string>> mediaChecked;
    // Shells by their root (content_shells.cpp), and those a scene names as an object while
    // its fields load: the game may look into those before it clones them, so they are
    // completed with the scene.
    std::map<const SceneObject*, File*> shells;
    std::set<File*> wantedShells;

    // Loading and problems (content.cpp).
    static ContentProblem Place(const File& f, const std::string& pointer, std::string message);
    void Problem(const File& f, const std::string& pointer, const std::string& message);
    File* Find(const std::string& path);
    void Classify(File& f);
    void AllowKeys(const File& f, const json& obj, const std::string& ptr,
                   std::initializer_list<std::string_view> keys);
    void CheckControllers(const std::set<std::string>& paths);
    // Reading: parses and classifies texts into `files`, then resolves the variants whose bases
    // are all here. Needs no engine.
    void ParseText(const std::string& path, const std::string& text);
    void ParseTexts(const std::map<std::string, std::string>& texts);
    void ResolveVariants();
    void LoadAll(const std::map<std::string, std::string>& texts);

    // Template variants (content_variants.cpp).
    // The object of the variant's tree with the id, and its pointer inside the tree.
    const json* FindById(File& f, const std::string& id, std::string& found);
    bool BaseReadEarlier(const File& f);
    bool Resolve(File& f);
    void ApplyOverrides(File& f);

    // Objects, components and fields (content_objects.cpp).
    bool ReadVec(const File& f, const json& v, const std::string& ptr, const std::string& what, int n, float* out);
    // `shellRoot`: the root of a shell: no children, and the fields of its components that
    // name something inside the template wait in the file (see File::waiting).
    SceneObject* BuildObject(File& f, const json& j, const std::string& ptr, SceneObject* parent,
                             bool shellRoot = false);
    void BuildChildren(File& f, const json& node, const std::string& ptr, SceneObject* parent);
    void LoadFields(const PendingFields& p);
    void CheckMedia(const File& f, const FieldInfo& field, const json& v, const std::string& ptr);
    Object* ResolveRef(const File& f, const TypeDesc& desc, const std::string& text, const std::string& ptr);
    void LoadValue(const File& f, const TypeDesc& desc, void* field, const json& v, const std::string& ptr,
                   const std::string& name);
    void LoadCallbacks(const File& f, CallbackList& list, const json& v, const std::string& ptr,
                       const std::string& name);

    // Shells (content_shells.cpp).
    SceneObject* BuildShell(File& f);
    // Builds the rest of a shell now: its children, then every field still waiting. Whoever
    // asks runs the content rules of the file afterwards.
    void Complete(File& f);
    // A shell completed after its part was built (cloned, or named by a later part): its
    // content rules run, and problems end the run as a broken part's do.
    void CompleteLate(File& f);
};

}  // namespace mk
