#pragma once
// A list of by-name calls set in content (a button's click list): each names a target object,
// a component type on it and a reflected method with at most one argument.
#include <string>
#include <vector>

#include "platform/reflect.h"
#include "platform/ref.h"

namespace mk {

class Engine;
class SceneObject;

struct CallbackEntry {
    Ref<SceneObject> target;
    std::string component;  // type name (or a base's); empty: every component that has it
    std::string method;
    Value argument;  // monostate: no argument
};

struct CallbackList {
    std::vector<CallbackEntry> entries;
    // Calls every entry in order; an entry whose target is gone or lacks the method is
    // skipped with an error line.
    void Invoke(Engine& engine) const;
};

}  // namespace mk
