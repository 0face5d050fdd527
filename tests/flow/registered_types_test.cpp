// Every registered type of the engine and the game, walked as a table: each component type
// can be created and a clone keeps every reflected field (references into the copied
// hierarchy point at the copy), each data asset type can be created.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flow/game_types.h"
#include "platform/callbacks.h"
#include "platform/component.h"
#include "platform/data_asset.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace mk::game {
namespace {

// Fills a field with a value no default has; remembers what a reference should point at in
// the copy.
class Filler {
public:
    Filler(Engine& engine, SceneObject& inside) : engine_(engine), inside_(inside) {}

    // Walks the type description recursively. The salt keeps neighbouring values apart, so most
    // fields swapped in a clone would show up: with salt 3 an Int becomes 7004 and a Float 5.5.
    void Fill(const TypeDesc& d, void* field, int salt) {
        const float f = 2.5f + static_cast<float>(salt);
        switch (d.kind) {
            // A Bool has no value that differs from both possible defaults, so the current one is
            // flipped. The field must therefore already be initialised when it gets here.
            case FieldKind::Bool: *static_cast<bool*>(field) = !*static_cast<bool*>(field); return;
            case FieldKind::Int: *static_cast<int32_t*>(field) = 7001 + salt; return;
            case FieldKind::Float: *static_cast<float*>(field) = f; return;
            case FieldKind::String: *static_cast<std::string*>(field) = "text " + std::to_string(salt); return;
            case FieldKind::Vec2: *static_cast<vec2*>(field) = vec2(f, -f); return;
            case FieldKind::Vec3: *static_cast<vec3*>(field) = vec3(f, -f, 2 * f); return;
            case FieldKind::Vec4: *static_cast<vec4*>(field) = vec4(f, -f, 2 * f, 0.5f); return;
            case FieldKind::Quat: *static_cast<quat*>(field) = QuatFromEuler(vec3(10, 20 + salt, 30)); return;
            case FieldKind::Enum:
                // Takes the last listed member; an enum without members keeps the value it had.
                if (!d.enumMembers.empty()) d.setEnum(field, d.enumMembers.back().second);
                return;
            // Points into the hierarchy being cloned, so a clone that merely copies the pointer is
            // told apart from one that redirects it.
            case FieldKind::ObjectRef: d.setRef(field, &inside_); return;
            case FieldKind::ComponentRef: d.setRef(field, ComponentFor(d.targetTypeName)); return;
            case FieldKind::AssetRef: d.setRef(field, AssetFor(d.targetTypeName)); return;
            case FieldKind::List:
                // The list ends up with two elements whatever its default size. They are filled
                // with salt + 1 and salt + 2, so an Int list at salt 3 holds 7005 and 7006.
                d.resize(field, 2);
                for (size_t i = 0; i < 2; ++i) Fill(*d.element, d.at(field, i), salt + static_cast<int>(i) + 1);
                return;
            case FieldKind::Record:
                // Members get consecutive salts starting at salt + 1, which keeps them distinct
                // within the record.
                for (size_t i = 0; i < d.record->fields.size(); ++i)
                    Fill(*d.record->fields[i].type, d.record->fields[i].access(field), salt + static_cast<int>(i) + 1);
                return;
            case FieldKind::Callbacks: {
                // The target needs redirecting in the clone, while method and argument must come
                // through unchanged. The method name is made up and is only ever compared here,
                // not called.
                CallbackEntry e;
                e.target = &inside_;
                e.method = "Method" + std::to_string(salt);
                e.argument = int32_t{salt};
                static_cast<CallbackList*>(field)->entries = {e};
                return;
            }
        }
    }

private:
    // A component of that type (or a concrete type derived from it) on the object inside the
    // hierarchy; none when no such type can be made.
    Object* ComponentFor(const std::string& typeName) {
        // An existing match is reused, so several fields of one type share a component and the
        // inner object gains a new one only when needed.
        for (const auto& c : inside_.components())
            if (c->type().IsOrDerivesFrom(typeName)) return c.get();
        // The first creatable match in registry order wins. Adding it changes the hierarchy, so
        // filling has to be finished before the clone is taken.
        for (const TypeInfo* t : TypeRegistry::Get().All())
            if (t->createComponent && t->IsOrDerivesFrom(typeName)) return inside_.AddComponent(*t);
        // The field then holds null, and Same expects null in the copy as well.
        return nullptr;
    }
    Object* AssetFor(const std::string& typeName) {
        for (const TypeInfo* t : TypeRegistry::Get().All()) {
            if (!t->createAsset || !t->IsOrDerivesFrom(typeName)) continue;
            // Each call makes a new asset that the Filler owns while the field gets the bare
            // pointer, so the Filler has to live until the fields have been compared.
            assets_.push_back(t->createAsset());
            return assets_.back().get();
        }
        return nullptr;
    }

    Engine& engine_;
    SceneObject& inside_;
    std::vector<std::unique_ptr<DataAsset>> assets_;
};

// Compares a copied field with its original; references into the hierarchy must point at the
// copy's counterparts (`moved`), others stay.
::testing::AssertionResult Same(const TypeDesc& d, const void* copy, const void* original,
                                const std::map<const Object*, const Object*>& moved, const std::string& path) {
    auto fail = [&] { return ::testing::AssertionFailure() << "field '" << path << "' differs in the clone"; };
    // Translates a reference held by the original into the one expected in the copy. Whatever is
    // not in the map, such as a data asset or null, is expected back unchanged.
    auto target = [&](const Object* o) {
        auto it = moved.find(o);
        return it == moved.end() ? o : it->second;
    };
    switch (d.kind) {
        case FieldKind::Bool: return *static_cast<const bool*>(copy) == *static_cast<const bool*>(original) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::Int: return *static_cast<const int32_t*>(copy) == *static_cast<const int32_t*>(original) ? ::testing::AssertionSuccess() : fail();
        // Exact equality is intended: a clone copies the value and computes nothing, so no
        // rounding can creep in.
        case FieldKind::Float: return *static_cast<const float*>(copy) == *static_cast<const float*>(original) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::String: return *static_cast<const std::string*>(copy) == *static_cast<const std::string*>(original) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::Vec2: return *static_cast<const vec2*>(copy) == *static_cast<const vec2*>(original) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::Vec3: return *static_cast<const vec3*>(copy) == *static_cast<const vec3*>(original) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::Vec4: return *static_cast<const vec4*>(copy) == *static_cast<const vec4*>(original) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::Quat: return *static_cast<const quat*>(copy) == *static_cast<const quat*>(original) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::Enum: return d.getEnum(copy) == d.getEnum(original) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
            // A copy that still refers to the original's inner object fails here, because the
            // expected pointer is that object's counterpart.
            return d.getRef(copy) == target(d.getRef(original)) ? ::testing::AssertionSuccess() : fail();
        case FieldKind::List: {
            // Checked first, so that the loop's index is valid in both lists.
            if (d.size(copy) != d.size(original)) return fail();
            for (size_t i = 0; i < d.size(original); ++i) {
                // The accessors take a mutable pointer, hence the casts; the elements are only
                // read. The path grows with each level, so a failure names the exact element, as
                // in "items[1].name".
                auto r = Same(*d.element, d.at(const_cast<void*>(copy), i), d.at(const_cast<void*>(original), i), moved,
                              path + "[" + std::to_string(i) + "]");
                if (!r) return r;
            }
            return ::testing::AssertionSuccess();
        }
        case FieldKind::Record:
            for (const auto& f : d.record->fields) {
                auto r = Same(*f.type, f.access(const_cast<void*>(copy)), f.access(const_cast<void*>(original)), moved,
                              path + "." + f.name);
                if (!r) return r;
            }
            return ::testing::AssertionSuccess();
        case FieldKind::Callbacks: {
            const auto& a = static_cast<const CallbackList*>(copy)->entries;
            const auto& b = static_cast<const CallbackList*>(original)->entries;
            if (a.size() != b.size()) return fail();
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i].target.get() != target(b[i].target.get()) || a[i].method != b[i].method ||
                    a[i].argument != b[i].argument)
                    return fail();
            return ::testing::AssertionSuccess();
        }
    }
    // Reached only by a kind without a case above. Fill would leave such a field at its default,
    // and failing here keeps a new kind from passing untested.
    return fail();
}

TEST(RegisteredTypes, EveryTypeIsMadeAndClonedWithAllItsFields) {
    // The registry has to be filled before the walk, or the game's types would be missing from it.
    RegisterGameTypes();
    for (const TypeInfo* type : TypeRegistry::Get().All()) {
        SCOPED_TRACE(type->name);
        if (type->createAsset) {
            EXPECT_NE(type->createAsset(), nullptr);
            continue;
        }
        if (!type->createComponent) continue;  // plain records and abstract bases
        // A fresh engine for each type, so objects left by one type cannot affect the next.
        Engine engine;
        // An inactive hierarchy: the clone is inactive too, so no game code runs on it.
        SceneObject* root = engine.CreateObject("root");
        // Done before the tested component is added, so that component never sits on an active
        // root.
        root->SetActive(false);
        SceneObject* inside = engine.CreateObject("inside", root);
        Component* original = root->AddComponent(*type);
        // A failed ASSERT leaves the whole test, so the types after this one are not visited.
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(&original->type(), type);
        Filler filler(engine, *inside);
        // The field's index is its salt: Int fields at 0 and 1 become 7001 and 7002.
        for (size_t i = 0; i < type->fields.size(); ++i)
            filler.Fill(*type->fields[i].type, type->fields[i].access(original), static_cast<int>(i));

        SceneObject* copy = engine.Clone(*root);
        // The next line indexes the first child, so this has to stop the test rather than just
        // record a failure.
        ASSERT_EQ(copy->transform().children().size(), 1u);
        SceneObject* insideCopy = &copy->transform().children()[0]->object();
        std::map<const Object*, const Object*> moved{{root, copy}, {inside, insideCopy}};
        // Originals and copies are paired by position, which relies on the clone keeping number
        // and order of components. This includes the ones the Filler added.
        for (size_t i = 0; i < inside->components().size(); ++i)
            moved[inside->components()[i].get()] = insideCopy->components()[i].get();
        for (size_t i = 0; i < root->components().size(); ++i)
            moved[root->components()[i].get()] = copy->components()[i].get();
        const Component* cloned = copy->components()[0].get();
        // Also confirms that the component at index 0 is the tested one before its fields are read
        // through this type's accessors.
        EXPECT_EQ(&cloned->type(), type);
        // Every top-level field is checked even after a mismatch; within one field, Same stops at
        // the first difference.
        for (const auto& f : type->fields)
            EXPECT_TRUE(Same(*f.type, f.access(const_cast<Component*>(cloned)), f.access(original), moved, f.name));
    }
    // The walk reached the game's components, not only the engine's.
    EXPECT_NE(TypeRegistry::Get().Find("LevelManager"), nullptr);
}

}  // namespace
}  // namespace mk::game
