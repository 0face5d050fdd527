#include "platform/content.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/animation.h"
#include "platform/content_internal.h"
#include "platform/data_asset.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/value_codec.h"

namespace mk {

using content_detail::Escape;
using content_detail::File;
using content_detail::FileKind;
using content_detail::json;
using content_detail::Origin;

std::string ContentProblem::ToString() const {
    return file + (pointer.empty() ? "" : ":" + pointer) + ": " + message;
}

bool ContentProblem::operator<(const ContentProblem& o) const {
    return std::tie(file, pointer, message) < std::tie(o.file, o.pointer, o.message);
}

namespace content_detail {

std::string Escape(const std::string& key) { return EscapePointerToken(key); }

}  // namespace content_detail

// Pointers into the resolved tree of a template are placed where that part was written.
// The longest origin wins; of equal ones the last, so a variant's own override beats the
// one its base variant made.
ContentProblem ContentLibrary::Impl::Place(const File& f, const std::string& pointer, std::string message) {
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

void ContentLibrary::Impl::Problem(const File& f, const std::string& pointer, const std::string& message) {
    ContentProblem p = Place(f, pointer, message);
    if (seen.insert(p).second) problems->push_back(p);
}

File* ContentLibrary::Impl::Find(const std::string& path) {
    auto it = files.find(path);
    return it == files.end() ? nullptr : &it->second;
}

void ContentLibrary::Impl::Classify(File& f) {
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

void ContentLibrary::Impl::AllowKeys(const File& f, const json& obj, const std::string& ptr,
                                     std::initializer_list<const char*> keys) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* k : keys) ok = ok || it.key() == k;
        if (!ok) Problem(f, ptr + "/" + Escape(it.key()), "unknown key '" + it.key() + "'");
    }
}

// Animation controllers are checked as a whole once their fields are in, so a broken one
// stops the start instead of surfacing when the first machine runs it. A file that already
// has problems is left alone: a half-read controller would only repeat them.
void ContentLibrary::Impl::CheckControllers() {
    std::set<std::string> filesWithProblems;
    for (const auto& p : *problems) filesWithProblems.insert(p.file);
    for (auto& [path, f] : files) {
        const auto* controller = dynamic_cast<const AnimatorController*>(f.asset);
        if (!controller || filesWithProblems.count(path)) continue;
        for (const auto& p : controller->Check()) Problem(f, "/fields" + p.pointer, p.message);
    }
}

void ContentLibrary::Impl::LoadAll(const std::map<std::string, std::string>& texts) {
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
