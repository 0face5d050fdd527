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

class ContentLibrary {
public:
    // Loads every .json file under `dir` into the engine: templates and scene templates become
    // template objects, scenes are registered by name. Problems are appended to `problems`.
    static std::unique_ptr<ContentLibrary> LoadDirectory(Engine& engine, const std::filesystem::path& dir,
                                                         std::vector<ContentProblem>& problems);
    // The same from texts in memory: path under content/ -> JSON text.
    static std::unique_ptr<ContentLibrary> LoadFiles(Engine& engine, const std::map<std::string, std::string>& files,
                                                     std::vector<ContentProblem>& problems);
    ~ContentLibrary();

    SceneObject* Template(const std::string& path) const;
    DataAsset* Asset(const std::string& path) const;
    template <class T>
    T* AssetAs(const std::string& path) const {
        return dynamic_cast<T*>(Asset(path));
    }
    std::vector<std::string> TemplatePaths() const;
    std::vector<std::string> AssetPaths() const;

    struct Impl;

private:
    ContentLibrary();
    std::unique_ptr<Impl> impl_;
};

}  // namespace mk
