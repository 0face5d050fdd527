#include "platform/content.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/animation.h"
#include "platform/callbacks.h"
#include "platform/component.h"
#include "platform/data_asset.h"
#include "platform/engine.h"
#include "platform/value_codec.h"

namespace mk {

using json = nlohmann::json;

std::string ContentProblem::ToString() const {
    return file + (pointer.empty() ? "" : ":" + pointer) + ": " + message;
}

bool ContentProblem::operator<(const ContentProblem& o) const {
    return std::tie(file, pointer, message) < std::tie(o.file, o.pointer, o.message);
}

namespace {

std::string Escape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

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

}  // namespace

struct ContentLibrary::Impl {
    Engine* engine = nullptr;
    std::map<std::string, File> files;
    std::vector<std::unique_ptr<DataAsset>> assets;
    std::vector<ContentProblem>* problems = nullptr;
    std::set<ContentProblem> seen;
    std::vector<PendingFields> pending;

    // Pointers into the resolved tree of a template are placed where that part was written.
    // The longest origin wins; of equal ones the last, so a variant's own override beats the
    // one its base variant made.
    static ContentProblem Place(const File& f, const std::string& pointer, std::string message) {
        ContentProblem p{f.path, pointer, std::move(message)};
        if (f.kind != FileKind::Template && f.kind != FileKind::Variant) return p;
        const std::string prefix = "/template";
        if (pointer.rfind(prefix, 0) != 0) return p;
        const std::string rel = pointer.substr(prefix.size());
        const Origin* best = nullptr;
        for (const auto& o : f.origins) {
            const auto& m = o.mergedPointer;
            if (rel.rfind(m, 0) == 0 && (rel.size() == m.size() || rel[m.size()] == '/'))
                if (!best || m.size() >= best->mergedPointer.size()) best = &o;
        }
        if (best) {
            p.file = best->file;
            p.pointer = best->pointer + rel.substr(best->mergedPointer.size());
        } else {
            p.file = f.treeFile;
        }
        return p;
    }

    void Problem(const File& f, const std::string& pointer, const std::string& message) {
        ContentProblem p = Place(f, pointer, message);
        if (seen.insert(p).second) problems->push_back(p);
    }

    File* Find(const std::string& path) {
        auto it = files.find(path);
        return it == files.end() ? nullptr : &it->second;
    }

    void Classify(File& f) {
        if (!f.doc.is_object()) {
            Problem(f, "", "a content file must be a JSON object");
            return;
        }
        int kinds = 0;
        for (const char* k : {"scene", "template", "base", "asset"}) kinds += f.doc.contains(k) ? 1 : 0;
        if (kinds != 1) {
            Problem(f, "", "a content file needs exactly one of \"scene\", \"template\", \"base\" or \"asset\"");
            return;
        }
        if (f.doc.contains("scene")) {
            f.kind = FileKind::Scene;
            AllowKeys(f, f.doc, "", {"scene", "objects"});
            if (!f.doc["scene"].is_string()) Problem(f, "/scene", "the scene name must be a string");
            if (f.doc.contains("objects") && !f.doc["objects"].is_array())
                Problem(f, "/objects", "\"objects\" must be an array of objects");
        } else if (f.doc.contains("template")) {
            f.kind = FileKind::Template;
            AllowKeys(f, f.doc, "", {"template"});
        } else if (f.doc.contains("base")) {
            f.kind = FileKind::Variant;
            AllowKeys(f, f.doc, "", {"base", "overrides"});
        } else {
            f.kind = FileKind::Asset;
            AllowKeys(f, f.doc, "", {"asset", "fields"});
        }
    }

    void AllowKeys(const File& f, const json& obj, const std::string& ptr, std::initializer_list<const char*> keys) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : keys) ok = ok || it.key() == k;
            if (!ok) Problem(f, ptr + "/" + Escape(it.key()), "unknown key '" + it.key() + "'");
        }
    }

    // Finds the object with the given id in a tree; fills its pointer relative to the tree.
    static json* FindById(json& obj, const std::string& id, const std::string& ptr, std::string& found) {
        if (!obj.is_object()) return nullptr;
        if (obj.contains("id") && obj["id"].is_string() && obj["id"].get<std::string>() == id) {
            found = ptr;
            return &obj;
        }
        if (obj.contains("children") && obj["children"].is_array()) {
            auto& kids = obj["children"];
            for (size_t i = 0; i < kids.size(); ++i)
                if (json* r = FindById(kids[i], id, ptr + "/children/" + std::to_string(i), found)) return r;
        }
        return nullptr;
    }

    bool Resolve(File& f) {
        if (f.resolved) return !f.broken;
        if (f.resolving) {
            Problem(f, "/base", "variant bases form a cycle");
            f.broken = true;
            return false;
        }
        f.resolving = true;
        if (f.kind == FileKind::Template) {
            f.tree = f.doc["template"];
            f.treeFile = f.path;
        } else {
            const json& base = f.doc["base"];
            File* bf = base.is_string() ? Find(base.get<std::string>()) : nullptr;
            if (!base.is_string()) {
                Problem(f, "/base", "\"base\" must be the path of a template");
                f.broken = true;
            } else if (!bf) {
                Problem(f, "/base", "no content file '" + base.get_ref<const std::string&>() + "'");
                f.broken = true;
            } else if (bf->kind == FileKind::Invalid) {
                f.broken = true;  // the base's own problem says why
            } else if (bf->kind != FileKind::Template && bf->kind != FileKind::Variant) {
                Problem(f, "/base", "'" + base.get_ref<const std::string&>() + "' is not a template");
                f.broken = true;
            } else if (!Resolve(*bf)) {
                f.broken = true;
            } else {
                f.tree = bf->tree;
                f.treeFile = bf->treeFile;
                f.origins = bf->origins;
                ApplyOverrides(f);
            }
        }
        f.resolving = false;
        f.resolved = true;
        return !f.broken;
    }

    void ApplyOverrides(File& f) {
        if (!f.doc.contains("overrides")) return;
        const json& overrides = f.doc["overrides"];
        if (!overrides.is_object()) {
            Problem(f, "/overrides", "\"overrides\" must be an object of object ids");
            return;
        }
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const std::string optr = "/overrides/" + Escape(it.key());
            std::string at;
            json* target = FindById(f.tree, it.key(), "", at);
            if (!target) {
                Problem(f, optr, "no object with id '" + it.key() + "' in the base template");
                continue;
            }
            if (!it.value().is_object()) {
                Problem(f, optr, "an override must be an object");
                continue;
            }
            for (auto ch = it.value().begin(); ch != it.value().end(); ++ch) {
                const std::string& key = ch.key();
                const std::string cptr = optr + "/" + Escape(key);
                if (key == "components") {
                    if (!ch.value().is_object()) {
                        Problem(f, cptr, "\"components\" must map component types to fields");
                        continue;
                    }
                    json& comps = (*target)["components"];
                    if (!comps.is_array()) comps = json::array();
                    for (auto ct = ch.value().begin(); ct != ch.value().end(); ++ct) {
                        size_t index = comps.size();
                        for (size_t i = 0; i < comps.size(); ++i)
                            if (comps[i].is_object() && comps[i].value("type", "") == ct.key()) {
                                index = i;
                                break;
                            }
                        const std::string compPtr = at + "/components/" + std::to_string(index);
                        if (index == comps.size()) {
                            comps.push_back(json{{"type", ct.key()}});
                            f.origins.push_back({compPtr, f.path, cptr + "/" + Escape(ct.key())});
                        }
                        if (!ct.value().is_object()) {
                            Problem(f, cptr + "/" + Escape(ct.key()), "component changes must be an object of fields");
                            continue;
                        }
                        for (auto fv = ct.value().begin(); fv != ct.value().end(); ++fv) {
                            comps[index][fv.key()] = fv.value();
                            f.origins.push_back({compPtr + "/" + Escape(fv.key()), f.path,
                                                 cptr + "/" + Escape(ct.key()) + "/" + Escape(fv.key())});
                        }
                    }
                } else if (key == "name" || key == "tag" || key == "layer" || key == "active" ||
                           key == "position" || key == "rotation" || key == "scale") {
                    (*target)[key] = ch.value();
                    f.origins.push_back({at + "/" + key, f.path, cptr});
                } else {
                    Problem(f, cptr, "an override cannot change '" + key + "'");
                }
            }
        }
    }

    bool ReadVec(const File& f, const json& v, const std::string& ptr, const std::string& what, int n, float* out) {
        if (FloatsFromJson(v, out, static_cast<size_t>(n))) return true;
        Problem(f, ptr, what + " expects an array of " + std::to_string(n) + " numbers");
        return false;
    }

    SceneObject* BuildObject(File& f, const json& j, const std::string& ptr, SceneObject* parent) {
        if (!j.is_object()) {
            Problem(f, ptr, "an object must be a JSON object");
            return nullptr;
        }
        AllowKeys(f, j, ptr, {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                              "children"});
        std::string name = j.value("name", j.value("id", std::string("Object")));
        if (j.contains("name") && !j["name"].is_string()) Problem(f, ptr + "/name", "'name' expects a string");
        SceneObject* o = engine->CreateTemplateObject(name, parent);
        o->SetContentLocation(f.path, ptr);
        if (j.contains("id")) {
            if (!j["id"].is_string()) {
                Problem(f, ptr + "/id", "'id' expects a string");
            } else {
                const std::string id = j["id"];
                if (f.ids.count(id)) Problem(f, ptr + "/id", "the id '" + id + "' is used twice in this file");
                else f.ids[id] = o;
                o->SetContentId(id);
            }
        }
        if (j.contains("tag")) {
            if (j["tag"].is_string()) o->SetTag(j["tag"]);
            else Problem(f, ptr + "/tag", "'tag' expects a string");
        }
        if (j.contains("layer")) {
            const json& l = j["layer"];
            if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() <= 31) o->SetLayer(l.get<int>());
            else Problem(f, ptr + "/layer", "'layer' expects an integer from 0 to 31");
        }
        if (j.contains("active")) {
            if (j["active"].is_boolean()) o->SetActive(j["active"].get<bool>());
            else Problem(f, ptr + "/active", "'active' expects a boolean");
        }
        float v[3];
        if (j.contains("position") && ReadVec(f, j["position"], ptr + "/position", "'position'", 3, v))
            o->transform().SetLocalPosition({v[0], v[1], v[2]});
        if (j.contains("rotation") && ReadVec(f, j["rotation"], ptr + "/rotation", "'rotation'", 3, v))
            o->transform().SetLocalEulerAngles({v[0], v[1], v[2]});
        if (j.contains("scale") && ReadVec(f, j["scale"], ptr + "/scale", "'scale'", 3, v))
            o->transform().SetLocalScale({v[0], v[1], v[2]});
        if (j.contains("components")) {
            const json& comps = j["components"];
            if (!comps.is_array()) {
                Problem(f, ptr + "/components", "'components' expects an array");
            } else {
                for (size_t i = 0; i < comps.size(); ++i) {
                    const std::string cptr = ptr + "/components/" + std::to_string(i);
                    const json& c = comps[i];
                    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                        Problem(f, cptr, "a component needs a \"type\" string");
                        continue;
                    }
                    const std::string typeName = c["type"];
                    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
                    if (!type || !type->createComponent) {
                        Problem(f, cptr + "/type", "unknown component type '" + typeName + "'");
                        continue;
                    }
                    Component* comp = o->AddComponent(*type);
                    if (c.contains("enabled")) {
                        if (c["enabled"].is_boolean()) comp->SetEnabled(c["enabled"].get<bool>());
                        else Problem(f, cptr + "/enabled", "'enabled' expects a boolean");
                    }
                    pending.push_back({type, comp, &c, cptr, &f, true});
                }
            }
        }
        if (j.contains("children")) {
            const json& kids = j["children"];
            if (!kids.is_array()) Problem(f, ptr + "/children", "'children' expects an array");
            else
                for (size_t i = 0; i < kids.size(); ++i)
                    BuildObject(f, kids[i], ptr + "/children/" + std::to_string(i), o);
        }
        return o;
    }

    void LoadFields(const PendingFields& p) {
        const File& f = *p.file;
        if (!p.fields->is_object()) {
            Problem(f, p.pointer, "'" + p.type->name + "' expects an object of fields");
            return;
        }
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            if (p.isComponent && (it.key() == "type" || it.key() == "enabled")) continue;
            const std::string ptr = p.pointer + "/" + Escape(it.key());
            const FieldInfo* field = p.type->FindField(it.key());
            if (!field) {
                Problem(f, ptr, "unknown field '" + it.key() + "' on '" + p.type->name + "'");
                continue;
            }
            LoadValue(f, *field->type, field->access(p.owner), it.value(), ptr, it.key());
        }
    }

    Object* ResolveRef(const File& f, const TypeDesc& desc, const std::string& text, const std::string& ptr) {
        Object* target = nullptr;
        std::string where = text;
        if (!text.empty() && text[0] == '#') {
            auto it = f.ids.find(text.substr(1));
            if (it == f.ids.end()) {
                Problem(f, ptr, "no object with id '" + text.substr(1) + "' in this file");
                return nullptr;
            }
            target = it->second;
        } else {
            const auto hash = text.find('#');
            const std::string path = text.substr(0, hash);
            const File* other = Find(path);
            if (!other) {
                Problem(f, ptr, "no content file '" + path + "'");
                return nullptr;
            }
            // A file that failed to load has its own problems listed; saying it again here
            // would only point away from the cause.
            if (other->kind == FileKind::Invalid || other->broken) return nullptr;
            if (hash != std::string::npos) {
                auto it = other->ids.find(text.substr(hash + 1));
                if (it == other->ids.end()) {
                    Problem(f, ptr, "no object with id '" + text.substr(hash + 1) + "' in '" + path + "'");
                    return nullptr;
                }
                target = it->second;
            } else if (other->asset) {
                target = other->asset;
            } else if (other->root && other->kind != FileKind::Scene) {
                target = other->root;
            } else {
                Problem(f, ptr, "'" + path + "' is not a template or data asset");
                return nullptr;
            }
        }
        Object* adapted = desc.adapt(target);
        if (!adapted) Problem(f, ptr, "'" + where + "' is not a " + desc.targetTypeName + " (or has none)");
        return adapted;
    }

    // A field's value through the shared codec; references and call lists are resolved here,
    // against this file and the others.
    void LoadValue(const File& f, const TypeDesc& desc, void* field, const json& v, const std::string& ptr,
                   const std::string& name) {
        ValueDecoder decoder;
        decoder.problem = [&](const DecodeProblem& p) { Problem(f, ptr + p.at.pointer, p.sentence); };
        decoder.reference = [&](const TypeDesc& d, void* value, const json& j, const DecodeAt& at) {
            const std::string where = ptr + at.pointer;
            if (d.kind == FieldKind::Callbacks)
                LoadCallbacks(f, *static_cast<CallbackList*>(value), j, where, at.field);
            else if (j.is_null())
                d.setRef(value, nullptr);
            else if (j.is_string())
                d.setRef(value, ResolveRef(f, d, j.get<std::string>(), where));
            else
                Problem(f, where, "field '" + at.field + "' expects a reference (\"#id\" or a content path), not " +
                                      DescribeJson(j));
        };
        decoder.Decode(desc, field, v, name);
    }

    void LoadCallbacks(const File& f, CallbackList& list, const json& v, const std::string& ptr, const std::string& name) {
        if (!v.is_array()) {
            Problem(f, ptr, "field '" + name + "' expects an array of calls");
            return;
        }
        list.entries.clear();
        for (size_t i = 0; i < v.size(); ++i) {
            const std::string eptr = ptr + "/" + std::to_string(i);
            const json& e = v[i];
            if (!e.is_object() || !e.contains("target") || !e.contains("method") || !e["method"].is_string() ||
                !e["target"].is_string()) {
                Problem(f, eptr, "a call needs a \"target\" reference and a \"method\" name");
                continue;
            }
            AllowKeys(f, e, eptr, {"target", "component", "method", "argument"});
            CallbackEntry entry;
            static const TypeDesc& objDesc = DescOf<Ref<SceneObject>>();
            Object* target = ResolveRef(f, objDesc, e["target"].get<std::string>(), eptr + "/target");
            entry.target.Reset(dynamic_cast<SceneObject*>(target));
            entry.method = e["method"];
            if (e.contains("component")) {
                if (e["component"].is_string()) entry.component = e["component"];
                else Problem(f, eptr + "/component", "'component' expects a type name");
            }
            if (e.contains("argument")) {
                const json& a = e["argument"];
                std::string expected;
                if (!ArgumentFromJson(a, entry.argument, expected))
                    Problem(f, eptr + "/argument",
                            a.is_number_integer() ? "a call's argument must be a 32-bit integer, not " + a.dump()
                                                  : "a call's argument must be a boolean, number or string");
            }
            const size_t argc = std::holds_alternative<std::monostate>(entry.argument) ? 0 : 1;
            if (SceneObject* so = entry.target.get()) {
                bool found = false;
                for (const auto& c : so->components()) {
                    if (!entry.component.empty() && !c->type().IsOrDerivesFrom(entry.component)) continue;
                    const MethodInfo* m = c->type().FindMethod(entry.method, argc);
                    found = found || (m && m->args.size() == argc);
                }
                if (!found)
                    Problem(f, eptr + "/method",
                            "no method '" + entry.method + "' taking " + std::to_string(argc) + " argument(s) on '" +
                                so->name() + "'" + (entry.component.empty() ? "" : " (" + entry.component + ")"));
            }
            list.entries.push_back(std::move(entry));
        }
    }

    // Animation controllers are checked as a whole once their fields are in, so a broken one
    // stops the start instead of surfacing when the first machine runs it. A file that already
    // has problems is left alone: a half-read controller would only repeat them.
    void CheckControllers() {
        std::set<std::string> filesWithProblems;
        for (const auto& p : *problems) filesWithProblems.insert(p.file);
        for (auto& [path, f] : files) {
            const auto* controller = dynamic_cast<const AnimatorController*>(f.asset);
            if (!controller || filesWithProblems.count(path)) continue;
            for (const auto& p : controller->Check()) Problem(f, "/fields" + p.pointer, p.message);
        }
    }

    void LoadAll(const std::map<std::string, std::string>& texts) {
        for (const auto& [path, text] : texts) {
            File& f = files[path];
            f.path = path;
            try {
                f.doc = json::parse(text);
            } catch (const json::parse_error& e) {
                // "[json.exception.parse_error.101] parse error at line 3, column 19: ..." reads
                // better without the library's prefix.
                std::string what = e.what();
                const std::string at = "parse error at ";
                const auto pos = what.find(at);
                if (pos != std::string::npos) what = "at " + what.substr(pos + at.size());
                Problem(f, "", "not valid JSON " + what);
                f.broken = true;
                continue;
            }
            Classify(f);
        }
        // Data assets first exist empty, so every file can reference them.
        for (auto& [path, f] : files) {
            if (f.kind != FileKind::Asset) continue;
            const json& typeName = f.doc["asset"];
            const TypeInfo* type = typeName.is_string() ? TypeRegistry::Get().Find(typeName.get<std::string>()) : nullptr;
            if (!type || !type->createAsset) {
                std::string what = DescribeJson(typeName);
                if (typeName.is_string()) what = "'" + typeName.get_ref<const std::string&>() + "'";
                Problem(f, "/asset", "unknown data asset type " + what);
                f.broken = true;
                continue;
            }
            auto asset = type->createAsset();
            asset->SetContentPath(path);
            f.asset = asset.get();
            assets.push_back(std::move(asset));
            static const json empty = json::object();
            pending.push_back({type, f.asset, f.doc.contains("fields") ? &f.doc["fields"] : &empty, "/fields", &f, false});
        }
        std::set<std::string> sceneNames;
        for (auto& [path, f] : files) {
            if (f.kind == FileKind::Template || f.kind == FileKind::Variant) {
                if (!Resolve(f)) continue;
                f.root = BuildObject(f, f.tree, "/template", nullptr);
            } else if (f.kind == FileKind::Scene && f.doc["scene"].is_string()) {
                const std::string name = f.doc["scene"];
                if (!sceneNames.insert(name).second) Problem(f, "/scene", "another file already defines scene '" + name + "'");
                f.root = engine->CreateTemplateObject("scene " + name);
                if (f.doc.contains("objects") && f.doc["objects"].is_array()) {
                    const json& objs = f.doc["objects"];
                    for (size_t i = 0; i < objs.size(); ++i)
                        BuildObject(f, objs[i], "/objects/" + std::to_string(i), f.root);
                }
            }
        }
        for (const auto& p : pending) LoadFields(p);
        pending.clear();
        CheckControllers();
        for (auto& [path, f] : files)
            if (f.kind == FileKind::Scene && f.root) engine->RegisterScene(f.doc["scene"], f.root);
    }
};

ContentLibrary::ContentLibrary() : impl_(std::make_unique<Impl>()) {}
ContentLibrary::~ContentLibrary() = default;

std::unique_ptr<ContentLibrary> ContentLibrary::LoadFiles(Engine& engine, const std::map<std::string, std::string>& texts,
                                                          std::vector<ContentProblem>& problems) {
    std::unique_ptr<ContentLibrary> lib(new ContentLibrary());
    lib->impl_->engine = &engine;
    lib->impl_->problems = &problems;
    lib->impl_->LoadAll(texts);
    lib->impl_->problems = nullptr;
    return lib;
}

std::unique_ptr<ContentLibrary> ContentLibrary::LoadDirectory(Engine& engine, const std::filesystem::path& dir,
                                                              std::vector<ContentProblem>& problems) {
    std::map<std::string, std::string> texts;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        problems.push_back({dir.string(), "", "the content folder does not exist"});
        return LoadFiles(engine, texts, problems);
    }
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        texts[std::filesystem::relative(it->path(), dir).generic_string()] = ss.str();
    }
    return LoadFiles(engine, texts, problems);
}

SceneObject* ContentLibrary::Template(const std::string& path) const {
    auto it = impl_->files.find(path);
    if (it == impl_->files.end() || it->second.kind == FileKind::Scene) return nullptr;
    return it->second.root;
}

DataAsset* ContentLibrary::Asset(const std::string& path) const {
    auto it = impl_->files.find(path);
    return it == impl_->files.end() ? nullptr : it->second.asset;
}

std::vector<std::string> ContentLibrary::TemplatePaths() const {
    std::vector<std::string> out;
    for (const auto& [p, f] : impl_->files)
        if ((f.kind == FileKind::Template || f.kind == FileKind::Variant) && f.root) out.push_back(p);
    return out;
}

std::vector<std::string> ContentLibrary::ScenePaths() const {
    std::vector<std::string> out;
    for (const auto& [p, f] : impl_->files)
        if (f.kind == FileKind::Scene && f.root) out.push_back(p);
    return out;
}

SceneObject* ContentLibrary::SceneRoot(const std::string& path) const {
    auto it = impl_->files.find(path);
    return it == impl_->files.end() || it->second.kind != FileKind::Scene ? nullptr : it->second.root;
}

std::vector<std::string> ContentLibrary::SourceFiles(const std::string& path) const {
    std::vector<std::string> out;
    for (const File* f = impl_->Find(path); f && out.size() <= impl_->files.size();) {
        out.push_back(f->path);
        if (f->kind != FileKind::Variant || !f->doc["base"].is_string()) break;
        f = impl_->Find(f->doc["base"].get<std::string>());
    }
    return out;
}

ContentProblem ContentLibrary::ProblemAt(const std::string& path, const std::string& pointer,
                                         std::string message) const {
    const File* f = impl_->Find(path);
    if (!f) return {path, pointer, std::move(message)};
    return Impl::Place(*f, pointer, std::move(message));
}

std::vector<std::string> ContentLibrary::AssetPaths() const {
    std::vector<std::string> out;
    for (const auto& [p, f] : impl_->files)
        if (f.asset) out.push_back(p);
    return out;
}

}  // namespace mk
