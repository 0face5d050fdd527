#include "platform/content_internal.h"

#include <string>
#include <vector>

namespace mk {

using content_detail::Escape;
using content_detail::File;
using content_detail::FileKind;
using content_detail::json;

namespace {
using IdPaths = std::map<std::string, std::vector<size_t>>;

// Every object with an id, depth first, as the child indices on the way to it; an id already
// listed keeps its first object.
void ListIds(const json& obj, std::vector<size_t>& path, IdPaths& out) {
    if (!obj.is_object()) return;
    const auto idIt = obj.find("id");
    if (idIt != obj.end() && idIt->is_string()) out.try_emplace(idIt->get_ref<const std::string&>(), path);
    const auto kids = obj.find("children");
    if (kids != obj.end() && kids->is_array())
        for (size_t i = 0; i < kids->size(); ++i) {
            path.push_back(i);
            ListIds((*kids)[i], path, out);
            path.pop_back();
        }
}
}  // namespace

// Looked up in the list of the template the tree comes from, made once for all its variants.
const json* ContentLibrary::Impl::FindById(File& f, const std::string& id, std::string& found) {
    File* owner = Find(f.treeFile);
    if (!owner || owner->treeRoot != f.treeRoot) owner = &f;  // not found: the variant keeps a list of its own
    if (!owner->treeIds) {
        std::vector<size_t> path;
        ListIds(*f.treeRoot, path, owner->treeIds.emplace());
    }
    const auto it = owner->treeIds->find(id);
    if (it == owner->treeIds->end()) return nullptr;
    const json* at = f.treeRoot;
    found.clear();
    for (const size_t i : it->second) {
        at = &(*at->find("children"))[i];
        found += "/children/" + std::to_string(i);
    }
    return at;
}

// While a part is read on its own: whether the variant's chain of bases reaches a file the
// library read earlier (it is resolved when the part is built, beside that base).
bool ContentLibrary::Impl::BaseReadEarlier(const File& f) {
    if (!readEarlier) return false;
    const File* at = &f;
    for (size_t steps = 0; steps <= files.size(); ++steps) {
        if (at->kind != FileKind::Variant || !at->doc.at("base").is_string()) return false;
        const std::string& base = at->doc.at("base").get_ref<const std::string&>();
        if (readEarlier->count(base)) return true;
        at = Find(base);
        if (!at) return false;
    }
    return false;
}

bool ContentLibrary::Impl::Resolve(File& f) {
    if (f.resolved) return !f.broken;
    if (!f.resolving && BaseReadEarlier(f)) return false;
    if (f.resolving) {
        Problem(f, "/base", "variant bases form a cycle");
        f.broken = true;
        return false;
    }
    f.resolving = true;
    if (f.kind == FileKind::Template) {
        f.tree = std::move(f.doc["template"]);  // from here on only the tree is read
        f.treeRoot = &f.tree;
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
            f.treeRoot = bf->treeRoot;
            f.changed = bf->changed;
            f.treeFile = bf->treeFile;
            f.origins = bf->origins;
            ApplyOverrides(f);
        }
    }
    f.resolving = false;
    f.resolved = true;
    return !f.broken;
}

void ContentLibrary::Impl::ApplyOverrides(File& f) {
    if (!f.doc.contains("overrides")) return;
    const json& overrides = f.doc["overrides"];
    if (!overrides.is_object()) {
        Problem(f, "/overrides", "\"overrides\" must be an object of object ids");
        return;
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        const std::string optr = "/overrides/" + Escape(it.key());
        std::string at;
        const json* original = FindById(f, it.key(), at);
        if (!original) {
            Problem(f, optr, "no object with id '" + it.key() + "' in the base template");
            continue;
        }
        if (!it.value().is_object()) {
            Problem(f, optr, "an override must be an object");
            continue;
        }
        // The object's own copy. Its children stay where they are, read from the base, and so do
        // its components until an override changes one of them (the object's builder reads
        // them from the base while the copy has none): most overrides move or hide an object.
        auto [copy, fresh] = f.changed.try_emplace(original);
        if (fresh) {
            copy->second = json::object();
            for (auto kv = original->begin(); kv != original->end(); ++kv)
                if (kv.key() != "children" && kv.key() != "components") copy->second[kv.key()] = kv.value();
        }
        json* target = &copy->second;
        for (auto ch = it.value().begin(); ch != it.value().end(); ++ch) {
            const std::string& key = ch.key();
            const std::string cptr = optr + "/" + Escape(key);
            if (key == "components") {
                if (!ch.value().is_object()) {
                    Problem(f, cptr, "\"components\" must map component types to fields");
                    continue;
                }
                if (!target->contains("components"))
                    if (const auto own = original->find("components"); own != original->end())
                        (*target)["components"] = *own;
                json& comps = (*target)["components"];
                if (!comps.is_array()) comps = json::array();
                for (auto ct = ch.value().begin(); ct != ch.value().end(); ++ct) {
                    size_t index = comps.size();
                    for (size_t i = 0; i < comps.size(); ++i)
                        if (comps[i].is_object() && comps[i].contains("type") && comps[i]["type"].is_string() &&
                            comps[i]["type"].get_ref<const std::string&>() == ct.key()) {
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

}  // namespace mk
