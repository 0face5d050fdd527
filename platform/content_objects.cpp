/*
 * Builds scene objects from JSON trees and fills the fields of their components and of data
 * assets. The work has two phases: BuildObject creates objects and components, records ids and
 * queues each component's JSON in `pending`; LoadFields later decodes one queued entry, value by
 * value, through LoadValue. The phases must stay apart because ResolveRef looks targets up among
 * objects and ids that the first phase made. After decoding, numbers are held to their declared
 * bounds and media names are checked. Most errors are reported with a JSON pointer and the work
 * goes on with the next part, so one load can list many problems.
 */
#include "platform/content_internal.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/callbacks.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/media_check.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"
#include "platform/value_codec.h"

namespace mk {

using content_detail::Escape;
using content_detail::File;
using content_detail::FileKind;
using content_detail::json;
using content_detail::PendingFields;

namespace {

using BoundsProblem = std::function<void(const std::string& pointer, const std::string& message)>;

// Whether CheckBounds can find anything in a value of this field: a bound to hold it to, or
// records whose fields may have bounds of their own. Fields with none are passed over without
// the pointers of their parts being made.
bool MayBreakBounds(const TypeDesc& desc, const std::optional<FieldBounds>& bounds) {
    // A record answers true without a look at its fields, so true means only that CheckBounds has
    // to look. A list of strings with no bounds answers false.
    return bounds || desc.kind == FieldKind::Record ||
           (desc.kind == FieldKind::List && desc.element->kind == FieldKind::Record);
}

// The bounds declared with the fields, checked against the numbers the content wrote (the
// parts of a vector, the elements of a list of numbers, the fields of nested records).
// Values of the wrong kind are left to the decoder, which reports them already. A part's
// pointer is made only for a number out of bounds.
void CheckBounds(const TypeDesc& desc, const std::optional<FieldBounds>& bounds, const json& j,
                 const std::string& ptr, const std::string& name, const BoundsProblem& problem) {
    if (!MayBreakBounds(desc, bounds)) return;
    // `at` is a callable that makes the pointer, so the string is put together only when a number
    // fails.
    auto check = [&](const json& number, const auto& at) {
        if (bounds && number.is_number() && !bounds->Allows(number.get<double>()))
            problem(at(), "field '" + name + "' must be " + bounds->Describe() + ", not " + number.dump());
    };
    // For these kinds each array entry is held to the bounds of the field itself. With a bound
    // that refuses 99, [1, 2, 99] in a Vec3 gives one problem, at the field's pointer plus "/2".
    const bool numbers = desc.kind == FieldKind::Vec2 || desc.kind == FieldKind::Vec3 ||
                         desc.kind == FieldKind::Vec4 ||
                         (desc.kind == FieldKind::List &&
                          (desc.element->kind == FieldKind::Int || desc.element->kind == FieldKind::Float));
    if (j.is_number()) {
        check(j, [&] { return ptr; });
    } else if (numbers && j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) check(j[i], [&] { return ptr + "/" + std::to_string(i); });
    } else if (desc.kind == FieldKind::Record && j.is_object()) {
        // Nested fields bring their own bounds; those of the enclosing field do not carry over.
        // Keys the record does not declare are skipped here.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (const FieldInfo* field = desc.record->FindField(it.key()))
                if (MayBreakBounds(*field->type, field->bounds))
                    CheckBounds(*field->type, field->bounds, it.value(), ptr + "/" + Escape(it.key()), it.key(),
                                problem);
    } else if (desc.kind == FieldKind::List && desc.element->kind == FieldKind::Record && j.is_array()) {
        // The records get no bounds from the list, only those of their own fields. An offending
        // "count" in the third record is placed at "/2/count" below the list.
        for (size_t i = 0; i < j.size(); ++i)
            CheckBounds(*desc.element, std::nullopt, j[i], ptr + "/" + std::to_string(i), name, problem);
    }
}

}  // namespace

bool ContentLibrary::Impl::ReadVec(const File& f, const json& v, const std::string& ptr, const std::string& what,
                                   int n, float* out) {
    // Starting at n means that no single entry is at fault. If `bad` comes back as 2 for
    // 'position', the problem goes to ".../position/2" and quotes that entry; if it is still 3,
    // the array as a whole is reported. Callers may use `out` only when the result is true.
    size_t bad = static_cast<size_t>(n);
    if (FloatsFromJson(v, out, static_cast<size_t>(n), &bad)) return true;
    if (bad < static_cast<size_t>(n))
        Problem(f, ptr + "/" + std::to_string(bad),
                what + " expects numbers within a float's range, not " + v[bad].dump());
    else
        Problem(f, ptr, what + " expects an array of " + std::to_string(n) + " numbers");
    return false;
}

// Creates the object before its children, so each child has a parent to attach to. It returns null
// only when the node is not a JSON object; any other mistake is reported and the rest of the
// object is still built. Component fields are queued, not loaded, and the queue holds addresses
// into the JSON, which must therefore stay in place until LoadFields has run.
SceneObject* ContentLibrary::Impl::BuildObject(File& f, const json& node, const std::string& ptr,
                                               SceneObject* parent, bool shellRoot) {
    // Effective finds a change by the address of the tree's object, so `node` must be that object
    // and not a copy. Keep both: `j` gives the object's own values, `node` its children, which a
    // changed copy does not hold.
    const json& j = f.Effective(node);  // a variant's change of the object, or the object
    if (!j.is_object()) {
        Problem(f, ptr, "an object must be a JSON object");
        return nullptr;
    }
    AllowKeys(f, j, ptr, {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                          "children"});
    // The name defaults to the id; either may be of the wrong kind, which is reported below.
    std::string name = "Object";
    const auto nameIt = j.find("name");
    const auto idIt = j.find("id");
    // {"id": "gun"} is named "gun". With {"name": 5, "id": "gun"} the object stays "Object" and
    // the name is reported, since the id stands in only for an absent name.
    if (nameIt != j.end() && nameIt->is_string()) name = nameIt->get<std::string>();
    else if (nameIt == j.end() && idIt != j.end() && idIt->is_string()) name = idIt->get<std::string>();
    if (nameIt != j.end() && !nameIt->is_string()) Problem(f, ptr + "/name", "'name' expects a string");
    SceneObject* o = engine->CreateTemplateObject(name, parent);
    o->SetContentLocation(f.path, ptr);
    if (j.contains("id")) {
        if (!j["id"].is_string()) {
            Problem(f, ptr + "/id", "'id' expects a string");
        } else {
            const std::string id = j["id"];
            // The first object keeps the id in f.ids, so references in the file resolve to that
            // one; the later object is still built.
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
        // The range is tested at 64 bits before the value is narrowed. Read straight as an int,
        // 4294967297 would usually become 1 and pass for a valid layer.
        if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() <= 31) o->SetLayer(l.get<int>());
        else Problem(f, ptr + "/layer", "'layer' expects an integer from 0 to 31");
    }
    if (j.contains("active")) {
        if (j["active"].is_boolean()) o->SetActive(j["active"].get<bool>());
        else Problem(f, ptr + "/active", "'active' expects a boolean");
    }
    // One buffer serves all three vectors: each is applied only after its own read succeeded, so a
    // missing or malformed one leaves the transform as it was and picks up nothing from the one
    // before.
    float v[3];
    if (j.contains("position") && ReadVec(f, j["position"], ptr + "/position", "'position'", 3, v))
        o->transform().SetLocalPosition({v[0], v[1], v[2]});
    if (j.contains("rotation") && ReadVec(f, j["rotation"], ptr + "/rotation", "'rotation'", 3, v))
        o->transform().SetLocalEulerAngles({v[0], v[1], v[2]});
    if (j.contains("scale") && ReadVec(f, j["scale"], ptr + "/scale", "'scale'", 3, v))
        o->transform().SetLocalScale({v[0], v[1], v[2]});
    if (const json* components = File::ComponentsOf(node, j)) {
        const json& comps = *components;
        if (!comps.is_array()) {
            Problem(f, ptr + "/components", "'components' expects an array");
        } else {
            for (size_t i = 0; i < comps.size(); ++i) {
                // The index counts refused entries too, so "/components/2" is the third entry as
                // written even if the first was skipped.
                const std::string cptr = ptr + "/components/" + std::to_string(i);
                const json& c = comps[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    Problem(f, cptr, "a component needs a \"type\" string");
                    continue;
                }
                const std::string typeName = c["type"];
                const TypeInfo* type = TypeRegistry::Get().Find(typeName);
                // A type that is registered but cannot create a component, such as a data asset
                // type, is reported as unknown as well.
                if (!type || !type->createComponent) {
                    Problem(f, cptr + "/type", "unknown component type '" + typeName + "'");
                    continue;
                }
                Component* comp = o->AddComponent(*type);
                // Applied now and not with the fields; LoadFields skips "type" and "enabled" for
                // components.
                if (c.contains("enabled")) {
                    if (c["enabled"].is_boolean()) comp->SetEnabled(c["enabled"].get<bool>());
                    else Problem(f, cptr + "/enabled", "'enabled' expects a boolean");
                }
                // Both entries point at the same JSON and divide its keys between them. In
                // {"type": "T", "speed": 3, "muzzle": "#tip"}, "speed" loads with this part, while
                // "muzzle" waits until the child with the id "tip" has been built.
                if (shellRoot && content_detail::RefersInside(c)) {
                    pending.push_back({type, comp, &c, cptr, &f, true, content_detail::FieldPass::Plain});
                    f.waiting.push_back({type, comp, &c, cptr, &f, true, content_detail::FieldPass::Referring});
                } else {
                    pending.push_back({type, comp, &c, cptr, &f, true});
                }
            }
        }
    }
    // The children come from `node` and not from `j`. A shell's root stops here, with no children
    // yet.
    if (!shellRoot) BuildChildren(f, node, ptr, o);
    return o;
}

// Builds the children in array order, each with its own subtree before the next. A child that is
// not an object is reported by BuildObject and its siblings still follow. A "children" of null is
// refused like any other value that is not an array.
void ContentLibrary::Impl::BuildChildren(File& f, const json& node, const std::string& ptr, SceneObject* parent) {
    const auto kids = node.find("children");
    if (kids == node.end()) return;
    if (!kids->is_array()) {
        Problem(f, ptr + "/children", "'children' expects an array");
        return;
    }
    for (size_t i = 0; i < kids->size(); ++i) BuildObject(f, (*kids)[i], ptr + "/children/" + std::to_string(i), parent);
}

// Fields the JSON does not mention keep the value they already have. nlohmann::json iterates an
// object's keys in sorted order, so fields load alphabetically and not as written; no field may
// count on another being loaded first.
void ContentLibrary::Impl::LoadFields(const PendingFields& p) {
    const File& f = *p.file;
    if (p.pass == content_detail::FieldPass::Referring && !p.fields->is_object()) return;  // said by the Plain pass
    if (!p.fields->is_object()) {
        Problem(f, p.pointer, "'" + p.type->name + "' expects an object of fields");
        return;
    }
    // One buffer for every field's pointer: the object's pointer, then the field's own step.
    std::string ptr = p.pointer + "/";
    // Where the fixed part of the pointer ends. For an asset the prefix "/fields/" is 8 characters
    // long: after "speed" the buffer holds "/fields/speed", is cut back to 8 and becomes
    // "/fields/range" for the next field.
    const size_t stepAt = ptr.size();
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        // Only components reserve these two keys; in a data asset they are looked up like any
        // other field name.
        if (p.isComponent && (it.key() == "type" || it.key() == "enabled")) continue;
        // A key is taken when whether it refers inside matches the pass, so each key belongs to
        // exactly one of the two passes and an unknown field is reported once, not twice.
        if (p.pass != content_detail::FieldPass::All &&
            content_detail::RefersInside(it.value()) != (p.pass == content_detail::FieldPass::Referring))
            continue;
        ptr.resize(stepAt);
        ptr += Escape(it.key());
        const FieldInfo* field = p.type->FindField(it.key());
        if (!field) {
            Problem(f, ptr, "unknown field '" + it.key() + "' on '" + p.type->name + "'");
            continue;
        }
        // The hooks in LoadValue read `ptr` by reference while decoding, so the buffer must not
        // change before the call returns.
        LoadValue(f, *field->type, field->access(p.owner), it.value(), ptr, it.key());
        // The check reads the JSON number, not the decoded field. A number out of bounds is
        // reported, but whatever the decoder stored is not undone.
        if (MayBreakBounds(*field->type, field->bounds))
            CheckBounds(*field->type, field->bounds, it.value(), ptr, it.key(),
                        [&](const std::string& at, const std::string& message) { Problem(f, at, message); });
        if (field->media != MediaKind::None) CheckMedia(f, *field, it.value(), ptr);
    }
}

// Values that are not strings are left to the decoder to report, and an empty name counts as no
// file. With no media folder nothing is checked.
void ContentLibrary::Impl::CheckMedia(const File& f, const FieldInfo& field, const json& v, const std::string& ptr) {
    if (mediaDir.empty() || !v.is_string() || v.get_ref<const std::string&>().empty()) return;
    const std::string& name = v.get_ref<const std::string&>();
    // The outcome is kept by name: a file named by twenty fields is examined once, yet a problem
    // with it is reported at each of the twenty places.
    auto [it, fresh] = mediaChecked.try_emplace(name);
    if (fresh) {
        const std::filesystem::path path(name);
        it->second = MediaFileProblem(field.media, path.is_absolute() ? path : mediaDir / path);
    }
    if (it->second)
        Problem(f, ptr,
                std::string(field.media == MediaKind::Wav ? "the sound '" : "the picture '") + name +
                    "' cannot be used: " + *it->second);
}

// Finds the target first, then lets the field's type adapt it. Null means that the reference
// failed: either a problem was reported here, or the other file is invalid or broken and has its
// own.
Object* ContentLibrary::Impl::ResolveRef(const File& f, const TypeDesc& desc, const std::string& text,
                                         const std::string& ptr) {
    Object* target = nullptr;
    const std::string_view view = text;
    if (!text.empty() && text[0] == '#') {
        // The id is complete as a key only once the file's objects exist, which is why fields with
        // a "#id" wait on a shell's root. The ids map compares without building a string, so a
        // view of the text is enough.
        auto it = f.ids.find(view.substr(1));
        if (it == f.ids.end()) {
            Problem(f, ptr, "no object with id '" + text.substr(1) + "' in this file");
            return nullptr;
        }
        target = it->second;
    } else {
        // In "towers/cannon_0.json#tip" the '#' is at 20: the path is the first 20 characters and
        // the id starts at 21. Without a '#', `hash` is npos and substr takes the whole text as
        // the path.
        const auto hash = text.find('#');
        const std::string path = text.substr(0, hash);
        File* other = Find(path);
        if (!other) {
            Problem(f, ptr, "no content file '" + path + "'");
            return nullptr;
        }
        // A file that failed to load has its own problems listed; saying it again here
        // would only point away from the cause.
        if (other->kind == FileKind::Invalid || other->broken) return nullptr;
        if (hash != std::string::npos) {
            auto it = other->ids.find(view.substr(hash + 1));
            if (it == other->ids.end() && other->shell) {
                CompleteLate(*other);  // an object inside a shell is there once it is built in full
                // Looked up again, since the earlier search ran before the children had registered
                // their ids.
                it = other->ids.find(view.substr(hash + 1));
            }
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
            // A scene file ends up here when named without an id, because its container is not a
            // valid target; its objects can still be reached as "path.json#id".
            Problem(f, ptr, "'" + path + "' is not a template or data asset");
            return nullptr;
        }
    }
    // The game may look into a template a scene names as an object before it clones it.
    if (f.kind == FileKind::Scene && desc.kind == FieldKind::ObjectRef && !shells.empty())
        if (const auto shell = shells.find(static_cast<const SceneObject*>(dynamic_cast<SceneObject*>(target)));
            shell != shells.end())
            wantedShells.insert(shell->second);
    // A target of the wrong kind, or an object without the wanted component, comes back as null
    // and is reported by the type's name.
    Object* adapted = desc.adapt(target);
    if (!adapted) Problem(f, ptr, "'" + text + "' is not a " + desc.targetTypeName + " (or has none)");
    return adapted;
}

// A field's value through the shared codec; references and call lists are resolved here,
// against this file and the others.
void ContentLibrary::Impl::LoadValue(const File& f, const TypeDesc& desc, void* field, const json& v,
                                     const std::string& ptr, const std::string& name) {
    // The hooks reach the library, the file and the pointer through one pointer, small enough
    // for the decoder's function objects to hold in place: a capture of the three would take a
    // heap block for each hook of every field loaded.
    struct Context {
        // These refer to the arguments of this call, so the hooks must not outlive it; the decoder
        // that holds them is local and ends with it.
        Impl& lib;
        const File& f;
        const std::string& ptr;
    } context{*this, f, ptr};
    ValueDecoder decoder;
    // The decoder's pointers start at the field, so the field's own pointer goes in front:
    // "/fields/waves" and "/2/prefab" make "/fields/waves/2/prefab".
    decoder.problem = [c = &context](const DecodeProblem& p) {
        c->lib.Problem(c->f, c->ptr + p.at.pointer, p.sentence);
    };
    // `d`, `value` and `j` belong to the part the decoder has reached, which inside a list or
    // record is not the outer field. Call lists are tested first because their JSON is an array,
    // which the reference branches would refuse. Null and a failed look-up both store null; a
    // value of the wrong kind leaves the reference untouched.
    decoder.reference = [c = &context](const TypeDesc& d, void* value, const json& j, const DecodeAt& at) {
        const std::string where = c->ptr + at.pointer;
        if (d.kind == FieldKind::Callbacks)
            c->lib.LoadCallbacks(c->f, *static_cast<CallbackList*>(value), j, where, at.field);
        else if (j.is_null())
            d.setRef(value, nullptr);
        else if (j.is_string())
            d.setRef(value, c->lib.ResolveRef(c->f, d, j.get_ref<const std::string&>(), where));
        else
            c->lib.Problem(c->f, where,
                           "field '" + at.field + "' expects a reference (\"#id\" or a content path), not " +
                               DescribeJson(j));
    };
    decoder.Decode(desc, field, v, name);
}

void ContentLibrary::Impl::LoadCallbacks(const File& f, CallbackList& list, const json& v, const std::string& ptr,
                                         const std::string& name) {
    if (!v.is_array()) {
        Problem(f, ptr, "field '" + name + "' expects an array of calls");
        return;
    }
    // The content's calls replace what the list held instead of adding to it. A value that is not
    // an array returned above and leaves the list as it was.
    list.entries.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string eptr = ptr + "/" + std::to_string(i);
        const json& e = v[i];
        // A malformed call is left out, so the list can be shorter than the array, while pointers
        // keep the index as written. Unlike a reference field, a call's target may not be null.
        if (!e.is_object() || !e.contains("target") || !e.contains("method") || !e["method"].is_string() ||
            !e["target"].is_string()) {
            Problem(f, eptr, "a call needs a \"target\" reference and a \"method\" name");
            continue;
        }
        AllowKeys(f, e, eptr, {"target", "component", "method", "argument"});
        CallbackEntry entry;
        static const TypeDesc& objDesc = DescOf<Ref<SceneObject>>();
        Object* target = ResolveRef(f, objDesc, e["target"].get<std::string>(), eptr + "/target");
        // If the target did not resolve, the entry stays without one and the method search below
        // is skipped, so a single bad reference does not also bring a complaint about the method.
        entry.target.Reset(dynamic_cast<SceneObject*>(target));
        entry.method = e["method"];
        if (e.contains("component")) {
            if (e["component"].is_string()) entry.component = e["component"];
            else Problem(f, eptr + "/component", "'component' expects a type name");
        }
        // The presence of the key decides the count: "argument": null is still one argument, and
        // only leaving the key out asks for a method that takes none.
        const json* argument = e.contains("argument") ? &e["argument"] : nullptr;
        const size_t argc = argument ? 1 : 0;
        // The method the call reaches: the first component (of the named type) that has one of
        // that name taking as many arguments.
        const MethodInfo* method = nullptr;
        if (SceneObject* so = entry.target.get()) {
            // Component order matters, as the first match wins. With "argument": 3, a first
            // component whose "Fire" takes nothing is passed over for a later one whose "Fire"
            // takes one. A named component type also matches types derived from it.
            for (const auto& c : so->components()) {
                if (!entry.component.empty() && !c->type().IsOrDerivesFrom(entry.component)) continue;
                const MethodInfo* m = c->type().FindMethod(entry.method, argc);
                // Comparing the count again guarantees that args[0] exists when the argument is
                // converted below.
                if (m && m->args.size() == argc) {
                    method = m;
                    break;
                }
            }
            if (!method)
                Problem(f, eptr + "/method",
                        "no method '" + entry.method + "' taking " + std::to_string(argc) + " argument(s) on '" +
                            so->name() + "'" + (entry.component.empty() ? "" : " (" + entry.component + ")"));
        }
        if (argument) {
            // Converted to the method's own type, so a wrong kind or an integer that does not
            // fit 32 bits is refused here rather than failing at the click.
            std::string expected;
            // Without a method there is no type to aim for, so the argument is converted by its
            // own JSON kind. There 3000000000 is over the 32-bit limit of 2147483647 and is
            // reported as such, and an array gets the last message.
            const bool fits = method ? ArgumentFromJson(*argument, method->args[0], entry.argument, expected)
                                     : ArgumentFromJson(*argument, entry.argument, expected);
            if (!fits)
                Problem(f, eptr + "/argument",
                        method ? "the argument of '" + entry.method + "' must be " + expected + ", not " +
                                     argument->dump()
                        : argument->is_number_integer() ? "a call's argument must be a 32-bit integer, not " +
                                                              argument->dump()
                        : argument->is_number() ? "a call's argument must be " + expected + ", not " + argument->dump()
                                                : "a call's argument must be a boolean, number or string");
        }
        // A call with an unknown method or a refused argument is still added after its problem was
        // reported.
        list.entries.push_back(std::move(entry));
    }
}

}  // namespace mk
