#pragma once
// The engine's bookkeeping records of running sequences and scheduled calls, and the marker of
// its passes (engine sources only).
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

// Marks a pass in which the engine holds on to parts of the world (lists of components being
// destroyed, started or receiving contacts): immediate destruction waits for its end.
class Engine::PassScope {
public:
    PassScope(Engine& e, const char* name) : e_(e) {
        if (e_.passDepth_++ == 0) e_.passName_ = name;
    }
    ~PassScope() {
        if (--e_.passDepth_ > 0) return;
        e_.passName_ = nullptr;
        e_.FlushDeferredDestroys();
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    Engine& e_;
};

}  // namespace mk
