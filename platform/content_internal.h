#pragma once
// The content loader's own parts, shared by its .cpp files (content.cpp: the library, loading
// and problems; content_variants.cpp: template variants; content_objects.cpp: objects,
// components and their fields). Only those files include this.
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content.h"
#include "platform/fwd.h"

namespace mk {

struct TypeDesc;

namespace content_detail {

using json = nlohmann::json;

// A key as one step of a JSON pointer.
std::string Escape(const std::string& key);

enum class FileKind { Invalid, Scene, Template, Variant, Asset };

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
    json tree;                   // resolved object tree (templates and variants)
    std::string treeFile;        // file whose "/template" the tree defaults to
    std::vector<Origin> origins;  // longest match wins
    SceneObject* root = nullptr;  // template root or scene container
    std::map<std::string, SceneObject*> ids;
    DataAsset* asset = nullptr;
};

struct PendingFields {
    const TypeInfo* type;
    void* owner;
    const json* fields;  // object whose keys are field names (extra keys listed in skip)
    std::string pointer;
    File* file;
    bool isComponent;
};

}  // namespace content_detail

struct ContentLibrary::Impl {
    using json = content_detail::json;
    using File = content_detail::File;
    using PendingFields = content_detail::PendingFields;

    Engine* engine = nullptr;
    std::map<std::string, File> files;
    std::vector<std::unique_ptr<DataAsset>> assets;
    std::vector<ContentProblem>* problems = nullptr;
    std::set<ContentProblem> seen;
    std::vector<PendingFields> pending;

    // Loading and problems (content.cpp).
    static ContentProblem Place(const File& f, const std::string& pointer, std::string message);
    void Problem(const File& f, const std::string& pointer, const std::string& message);
    File* Find(const std::string& path);
    void Classify(File& f);
    void AllowKeys(const File& f, const json& obj, const std::string& ptr,
                   std::initializer_list<const char*> keys);
    void CheckControllers();
    void LoadAll(const std::map<std::string, std::string>& texts);

    // Template variants (content_variants.cpp).
    static json* FindById(json& obj, const std::string& id, const std::string& ptr, std::string& found);
    bool Resolve(File& f);
    void ApplyOverrides(File& f);

    // Objects, components and fields (content_objects.cpp).
    bool ReadVec(const File& f, const json& v, const std::string& ptr, const std::string& what, int n, float* out);
    SceneObject* BuildObject(File& f, const json& j, const std::string& ptr, SceneObject* parent);
    void LoadFields(const PendingFields& p);
    Object* ResolveRef(const File& f, const TypeDesc& desc, const std::string& text, const std::string& ptr);
    void LoadValue(const File& f, const TypeDesc& desc, void* field, const json& v, const std::string& ptr,
                   const std::string& name);
    void LoadCallbacks(const File& f, CallbackList& list, const json& v, const std::string& ptr,
                       const std::string& name);
};

}  // namespace mk
