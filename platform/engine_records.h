#pragma once
// The engine's bookkeeping records of running sequences and scheduled calls (engine sources only).
#include <string>

#include "platform/engine.h"

namespace mk {

struct Engine::RunningSequence {
    uint64_t id = 0;
    Ref<Component> owner;
    const Component* ownerRaw = nullptr;
    std::string name;
    Sequence::Handle handle;
    double wakeTime = 0;
    uint64_t wakeFrame = 0;
    bool dead = false;
    bool running = false;
};

struct Engine::PendingCall {
    Ref<Component> owner;
    const Component* ownerRaw = nullptr;
    std::string method;
    double due = 0;
    bool done = false;
};

}  // namespace mk
