/*
 * Turns JSON texts into a library of scenes, templates, variants and assets, and answers lookups
 * by path. Each text becomes a File that Classify sorts by its top-level key; templates and
 * variants are then resolved, and BuildSteps makes the objects. Faults on the way go through
 * Problem, which writes to the list `problems` points at, so that pointer must be set before
 * loading. LoadFiles and LoadDirectory do it all in one call and fill the caller's list, while
 * OpenDirectory gives the library to the engine, reads in stages and keeps its own list.
 */
#include "platform/content.h"

#include <filesystem>
#include <set>
#include <tuple>

#include "platform/animation.h"
#include "platform/content_build.h"
#include "platform/content_internal.h"
#include "platform/content_parse.h"
#include "platform/content_reading.h"
#include "platform/content_stream.h"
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

// Gives "a.json:/fields/x: message", or "a.json: message" when the problem concerns the whole file
// and the pointer is empty.
std::string ContentProblem::ToString() const {
    return file + (pointer.empty() ? "" : ":" + pointer) + ": " + message;
}

// File first, then pointer, then message: two problems are equivalent only when all three match.
bool ContentProblem::operator<(const ContentProblem& o) const {
    return std::tie(file, pointer, message) < std::tie(o.file, o.pointer, o.message);
}

namespace content_detail {

// Nearly every key is a plain word: it is its own pointer step.
std::string Escape(const std::string& key) {
    // '~' and '/' are the characters with a meaning of their own in a JSON pointer; a key without
    // them is returned as it is.
    for (const char c : key)
        if (c == '~' || c == '/') return EscapePointerToken(key);
    return key;
}

}  // namespace content_detail

// Pointers into the resolved tree of a template are placed where that part was written.
// The longest origin wins; of equal ones the last, so a variant's own override beats the
// one its base variant made.
ContentProblem ContentLibrary::Impl::Place(const File& f, const std::string& pointer, std::string message) {
    // Example: for "/template/children/0/name", `rel` is "/children/0/name". An origin with
    // mergedPointer "/children/0" and pointer "/overrides/2/value" turns it into
    // "/overrides/2/value/name" in that origin's file.
    ContentProblem p{f.path, pointer, std::move(message)};
    if (f.kind != FileKind::Template && f.kind != FileKind::Variant) return p;
    const std::string prefix = "/template";
    if (pointer.rfind(prefix, 0) != 0) return p;
    const std::string rel = pointer.substr(prefix.size());
    const Origin* best = nullptr;
    for (const auto& o : f.origins) {
        const auto& m = o.mergedPointer;
        // A match must end at a whole pointer step, or "/children/1" would also claim
        // "/children/10". An empty mergedPointer matches the whole tree.
        if (rel.rfind(m, 0) == 0 && (rel.size() == m.size() || rel[m.size()] == '/'))
            if (!best || m.size() >= best->mergedPointer.size()) best = &o;
    }
    if (best) {
        p.file = best->file;
        p.pointer = best->pointer + rel.substr(best->mergedPointer.size());
    } else {
        // No origin covers this part: only the file changes, and the pointer stays as given.
        p.file = f.treeFile;
    }
    return p;
}

void ContentLibrary::Impl::Problem(const File& f, const std::string& pointer, const std::string& message) {
    // Placed before the duplicate check, so a fault met through several variants is listed once
    // when it leads back to the same spot with the same message.
    ContentProblem p = Place(f, pointer, message);
    if (seen.insert(p).second) problems->push_back(p);
}

File* ContentLibrary::Impl::Find(const std::string& path) {
    auto it = files.find(path);
    return it == files.end() ? nullptr : &it->second;
}

// The kind is set before the finer checks, so a file with an unknown key or a wrongly typed
// "objects" still counts as its kind. A file that is no object, or has no single kind key, returns
// before any kind is set.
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

// Checks one level of `obj` only; `ptr` is where that object sits in the file. Each unknown key is
// reported, not just the first.
void ContentLibrary::Impl::AllowKeys(const File& f, const json& obj, const std::string& ptr,
                                     std::initializer_list<std::string_view> keys) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& key = it.key();
        bool ok = false;
        for (const std::string_view k : keys) ok = ok || key == k;
        if (!ok) Problem(f, ptr + "/" + Escape(key), "unknown key '" + key + "'");
    }
}

// Animation controllers are checked as a whole once their fields are in, so a broken one
// stops the start instead of surfacing when the first machine runs it. A file that already
// has problems is left alone: a half-read controller would only repeat them.
void ContentLibrary::Impl::CheckControllers(const std::set<std::string>& paths) {
    // Collected before the loop, so problems that the checks below add do not cause another
    // controller to be skipped.
    std::set<std::string> filesWithProblems;
    for (const auto& p : *problems) filesWithProblems.insert(p.file);
    for (const std::string& path : paths) {
        File* f = Find(path);
        // Null for an unknown path, a file without an asset and an asset of another type; all of
        // these are passed over.
        const auto* controller = f ? dynamic_cast<const AnimatorController*>(f->asset) : nullptr;
        if (!controller || filesWithProblems.count(path)) continue;
        // The controller's pointers start at its own fields, so "/fields" is put in front to make
        // them pointers into the file.
        for (const auto& p : controller->Check()) Problem(*f, "/fields" + p.pointer, p.message);
    }
}

void ContentLibrary::Impl::ParseText(const std::string& path, const std::string& text) {
    // The entry is made before parsing, so a file with bad JSON is still known by its path. It is
    // marked broken and never classified.
    File& f = files[path];
    f.path = path;
    if (const auto failure = content_detail::ParseContentText(text, f.doc)) {
        Problem(f, failure->pointer, failure->message);
        f.broken = true;
        return;
    }
    Classify(f);
}

void ContentLibrary::Impl::ParseTexts(const std::map<std::string, std::string>& texts) {
    for (const auto& [path, text] : texts) ParseText(path, text);
}

void ContentLibrary::Impl::ResolveVariants() {
    for (auto& [path, f] : files)
        if (f.kind == FileKind::Template || f.kind == FileKind::Variant) Resolve(f);
}

void ContentLibrary::Impl::LoadAll(const std::map<std::string, std::string>& texts) {
    // Counted before parsing, this leaves out what the list already held, including the read
    // failures LoadDirectory adds beforehand.
    const size_t problemsBefore = problems->size();
    ParseTexts(texts);
    // Comes after all texts are parsed, because a variant names its base by path and that file may
    // sort later.
    ResolveVariants();
    std::vector<std::string> paths;
    for (const auto& [path, f] : files) paths.push_back(path);
    content_detail::BuildSteps build(*this, std::move(paths), {}, problemsBefore);
    // Step is called once, with a callback that always answers true, so this one call has to carry
    // the build to its end.
    build.Step([](size_t) { return true; });
}

ContentLibrary::ContentLibrary() : impl_(std::make_unique<Impl>()) {}
ContentLibrary::~ContentLibrary() = default;

// A library comes back even when there are problems; the caller has to look at the list.
std::unique_ptr<ContentLibrary> ContentLibrary::LoadFiles(Engine& engine, const std::map<std::string, std::string>& texts,
                                                          std::vector<ContentProblem>& problems) {
    std::unique_ptr<ContentLibrary> lib(new ContentLibrary());
    lib->impl_->engine = &engine;
    lib->impl_->self = lib.get();
    lib->impl_->problems = &problems;
    lib->impl_->LoadAll(texts);
    // The list belongs to the caller and may be gone later, so the library does not keep the
    // pointer.
    lib->impl_->problems = nullptr;
    return lib;
}

std::unique_ptr<ContentLibrary> ContentLibrary::LoadDirectory(Engine& engine, const std::filesystem::path& dir,
                                                              std::vector<ContentProblem>& problems) {
    std::map<std::string, std::string> texts;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        problems.push_back({dir.string(), "", "the content folder does not exist"});
        // A missing folder yields an empty library and one problem rather than a null pointer.
        return LoadFiles(engine, texts, problems);
    }
    for (const std::string& path : content_detail::ListContent(dir)) {
        std::string why;
        // `texts[path]` makes the entry before the read, so a file that could not be read still
        // goes on to the parser.
        if (!content_detail::ReadText(dir / path, texts[path], why)) problems.push_back({path, "", why});
    }
    std::unique_ptr<ContentLibrary> lib(new ContentLibrary());
    lib->impl_->engine = &engine;
    lib->impl_->self = lib.get();
    lib->impl_->problems = &problems;
    lib->impl_->mediaDir = dir;
    lib->impl_->LoadAll(texts);
    lib->impl_->problems = nullptr;
    return lib;
}

ContentLibrary& ContentLibrary::OpenDirectory(Engine& engine, const std::filesystem::path& dir, StagedOptions options) {
    std::unique_ptr<ContentLibrary> owned(new ContentLibrary());
    ContentLibrary& lib = *owned;
    lib.impl_->engine = &engine;
    lib.impl_->self = &lib;
    // Reading goes on after this call returns, so problems go to a list that lives as long as the
    // library.
    lib.impl_->problems = &lib.impl_->stagedProblems;
    // Read here because `options` is moved away below.
    if (options.checkMedia) lib.impl_->mediaDir = dir;
    // Only the unique_ptr moves, not the library, so `lib` stays valid for as long as the engine
    // keeps it.
    engine.SetContent(std::move(owned));
    lib.impl_->staged = std::make_unique<content_detail::StagedReading>(*lib.impl_, dir, std::move(options));
    return lib;
}

void ContentLibrary::ReadEverythingNow() {
    if (impl_->staged) impl_->staged->ReadEverythingNow();
}

bool ContentLibrary::Announces(const std::string& scene) const {
    return impl_->staged && impl_->staged->Announces(scene);
}

// Filled for a library from OpenDirectory; the other loaders put their problems in the caller's
// list.
const std::vector<ContentProblem>& ContentLibrary::problems() const { return impl_->stagedProblems; }

std::vector<std::string> ContentLibrary::SceneNames() const {
    // A set merges the names already known with those the staged reading announces, so the result
    // is sorted and has no duplicates.
    std::set<std::string> names = impl_->sceneNames;
    if (impl_->staged)
        for (const std::string& n : impl_->staged->AnnouncedNames()) names.insert(n);
    return {names.begin(), names.end()};
}

// Null for an unknown path or a scene. Though const, it can do work: a file that is still a shell
// is completed first, and only then is its root read.
SceneObject* ContentLibrary::Template(const std::string& path) const {
    auto it = impl_->files.find(path);
    if (it == impl_->files.end() || it->second.kind == FileKind::Scene) return nullptr;
    if (it->second.shell) impl_->CompleteLate(it->second);
    return it->second.root;
}

DataAsset* ContentLibrary::Asset(const std::string& path) const {
    auto it = impl_->files.find(path);
    return it == impl_->files.end() ? nullptr : it->second.asset;
}

// Lists only those that have a root; a template without one is left out.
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

// Follows a variant to its base, and on until a file that is no variant, a base that is not a
// string or a path not in the library. The requested file comes first.
std::vector<std::string> ContentLibrary::SourceFiles(const std::string& path) const {
    std::vector<std::string> out;
    // The size limit ends a circle of bases: two files naming each other stop after three entries.
    for (const File* f = impl_->Find(path); f && out.size() <= impl_->files.size();) {
        out.push_back(f->path);
        // Classify gives the Variant kind only to a file that has "base", so the key can be read
        // from the const document.
        if (f->kind != FileKind::Variant || !f->doc["base"].is_string()) break;
        f = impl_->Find(f->doc["base"].get<std::string>());
    }
    return out;
}

// Only works out the place and records nothing. For an unknown path the problem comes back exactly
// as given.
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
