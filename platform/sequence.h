#pragma once
// Timed sequences: C++20 coroutines driven by the frame loop.
//
//     mk::Sequence Door::OpenSlowly() {
//         co_await mk::Seconds(2.0f);   // game time
//         co_await mk::NextFrame();
//     }
//     StartSequence(OpenSlowly(), "OpenSlowly");
//
// A started sequence runs at once up to its first wait. It belongs to a component and stops
// when the component's object is deactivated or destroyed, or when stopped by handle or name;
// disabling the component alone does not stop it. An exception escaping a sequence ends it and
// is logged as an error.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace mk {

struct SequenceWait {
    enum class Kind { None, Seconds, Frame } kind = Kind::None;
    double seconds = 0;
};

class Sequence {
public:
    struct promise_type {
        SequenceWait wait;
        std::exception_ptr error;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

struct SecondsAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = {SequenceWait::Kind::Seconds, seconds};
    }
    void await_resume() const noexcept {}
};
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = {SequenceWait::Kind::Frame, 0};
    }
    void await_resume() const noexcept {}
};

inline SecondsAwaiter Seconds(double s) { return {s}; }
inline NextFrameAwaiter NextFrame() { return {}; }

// Identifies one started sequence; 0 is "none".
struct SequenceHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SequenceHandle&) const = default;
};

}  // namespace mk
