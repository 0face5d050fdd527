#pragma once
// The physics tests' shared scene: an engine stepping physics once per frame, objects with one
// collider of a chosen shape and body, and a component that writes down every contact it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace physics_test {

using mk::vec3;

constexpr float kStep = 0.02f;

// Writes "enter Other", "stay Other", "leave Other", "hit Other" for every contact it hears.
class ContactLog : public mk::Component {
    MK_TYPE(ContactLog)
public:
    std::vector<std::string> events;
    std::vector<mk::Collision> collisions;

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    void OnTriggerEnter(mk::Collider& c) override { events.push_back("enter " + c.object().name()); }
    void OnTriggerStay(mk::Collider& c) override { events.push_back("stay " + c.object().name()); }
    void OnTriggerLeave(mk::Collider& c) override { events.push_back("leave " + c.object().name()); }
    void OnCollision(const mk::Collision& c) override {
        events.push_back("hit " + c.object->name());
        collisions.push_back(c);
    }
};
inline void ContactLog::Reflect(mk::TypeBuilder<ContactLog>&) {}

// Deactivates its own object, or the other one, on the first contact it hears.
class DeactivateOnContact : public mk::Component {
    MK_TYPE(DeactivateOnContact)
public:
    bool self = true;
    void OnCollision(const mk::Collision& c) override { Act(*c.object); }
    void OnTriggerEnter(mk::Collider& c) override { Act(c.object()); }

private:
    void Act(mk::SceneObject& other) { (self ? object() : other).SetActive(false); }
};
inline void DeactivateOnContact::Reflect(mk::TypeBuilder<DeactivateOnContact>&) {}

enum class Body { None, Kinematic, Dynamic, Floating };  // Floating: dynamic without gravity
enum class Shape { Box, Sphere, Capsule, Controller };

inline const char* Name(Shape s) {
    switch (s) {
        case Shape::Box: return "box";
        case Shape::Sphere: return "sphere";
        case Shape::Capsule: return "capsule";
        case Shape::Controller: return "controller";
    }
    return "?";
}

class PhysicsTest : public ::testing::Test {
protected:
    static mk::EngineOptions Options() {
        mk::EngineOptions o;
        o.frameTime = kStep;  // one physics step per frame
        return o;
    }
    PhysicsTest() : engine(Options()) {
        mk::RegisterComponent<ContactLog>();
        mk::RegisterComponent<DeactivateOnContact>();
        physics = &mk::AddPhysics(engine);
    }

    // An object with one collider of about `size` (edge, or diameter) and the given body.
    mk::SceneObject* Make(const std::string& name, Shape shape, const vec3& at, float size = 1.0f,
                          bool trigger = false, Body body = Body::None) {
        mk::SceneObject* o = engine.CreateObject(name);
        o->transform().SetPosition(at);
        if (body != Body::None) {
            auto* rb = o->AddComponent<mk::Rigidbody>();
            rb->isKinematic = body == Body::Kinematic;
            rb->useGravity = body == Body::Dynamic;
        }
        mk::Collider* c = nullptr;
        switch (shape) {
            case Shape::Box: {
                auto* box = o->AddComponent<mk::BoxCollider>();
                box->size = vec3(size);
                c = box;
                break;
            }
            case Shape::Sphere: {
                auto* sphere = o->AddComponent<mk::SphereCollider>();
                sphere->radius = size / 2;
                c = sphere;
                break;
            }
            case Shape::Capsule: {
                auto* cap = o->AddComponent<mk::CapsuleCollider>();
                cap->radius = size / 2;
                cap->height = size * 2;
                c = cap;
                break;
            }
            case Shape::Controller: {
                auto* cc = o->AddComponent<mk::CharacterController>();
                cc->radius = size / 2;
                cc->height = size * 2;
                c = cc;
                break;
            }
        }
        c->isTrigger = trigger;
        return o;
    }
    mk::SceneObject* MakeBox(const std::string& name, const vec3& at, const vec3& size) {
        mk::SceneObject* o = engine.CreateObject(name);
        o->transform().SetPosition(at);
        o->AddComponent<mk::BoxCollider>()->size = size;
        return o;
    }
    static ContactLog* Log(mk::SceneObject* o) {
        auto* log = o->GetComponent<ContactLog>();
        return log ? log : o->AddComponent<ContactLog>();
    }
    // Puts the object at `to`: a character controller walks there, everything else is placed.
    static void Place(mk::SceneObject* o, const vec3& to) {
        if (auto* cc = o->GetComponent<mk::CharacterController>()) cc->Move(to - o->transform().position());
        else o->transform().SetPosition(to);
    }

    mk::Engine engine;
    mk::PhysicsWorld* physics = nullptr;
};

}  // namespace physics_test
