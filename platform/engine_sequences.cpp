// The engine's timed sequences (coroutines owned by components) and scheduled by-name calls.
#include <algorithm>

#include "platform/engine.h"
#include "platform/engine_records.h"
#include "platform/reflect.h"
#include "platform/by_name_call.h"

namespace mk {

namespace {
// Seconds of slack for rounding in the summed clock: a wake at 0.3 is met at 0.29999999, because
// adding the slack gives 0.30000009, instead of slipping a whole frame.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

// Runs the sequence up to its first wait before returning, so the handle may already name a
// finished one. The record takes over the coroutine frame from seq, and is listed before the first
// resume so that the body can be found and stopped by its own calls.
SequenceHandle Engine::StartSequence(Component& owner, Sequence seq, std::string name) {
    if (!seq.valid()) return {};
    if (!owner.object().activeInHierarchy() || owner.destroyed_) {
        log_.Error("timed sequence '" + name + "' not started: '" + owner.object().name() + "' is inactive");
        return {};
    }
    auto s = std::make_unique<RunningSequence>();
    s->id = ++nextSequenceId_;
    s->owner = &owner;
    s->ownerRaw = &owner;
    s->name = std::move(name);
    s->handle = seq.release();
    // The record is heap-held, so this reference survives the vector growing when the body starts
    // further sequences.
    RunningSequence& ref = *s;
    sequences_.push_back(std::move(s));
    ++owner.liveSequences_;
    const SequenceHandle h{ref.id};
    Resume(ref);
    return h;
}

// While the body runs, running and resumeDepth_ keep CompactSequences from destroying a frame in
// use, even if the body stops its own sequence.
void Engine::Resume(RunningSequence& s) {
    s.running = true;
    ++resumeDepth_;
    s.handle.resume();
    --resumeDepth_;
    s.running = false;
    auto& promise = s.handle.promise();
    if (s.handle.done()) {
        // An exception that left the body is stored in the promise; it is rethrown here to get its
        // text for the log, and goes no further.
        if (promise.error) {
            try {
                std::rethrow_exception(promise.error);
            } catch (const std::exception& e) {
                log_.Error("timed sequence '" + s.name + "' failed: " + e.what());
            } catch (...) {
                log_.Error("timed sequence '" + s.name + "' failed");
            }
        }
        EndSequence(s);
        return;
    }
    if (promise.wait.kind == SequenceWait::Kind::Seconds) {
        s.wakeTime = time_ + promise.wait.seconds;
        // A wakeFrame of 0 means that wakeTime decides. Waiting 0.5 seconds at time 2.0 wakes at
        // 2.5; another kind of wait in frame 10 wakes in frame 11.
        s.wakeFrame = 0;
    } else {
        s.wakeTime = 0;
        s.wakeFrame = frameCount_ + 1;
    }
}

// Every sequence ends here, so its owner's count of live sequences stays exact: the stops by
// owner below skip the walk over every running sequence when that count is 0.
void Engine::EndSequence(RunningSequence& s) {
    // A sequence may be stopped several times, but its owner's count must drop once.
    if (s.dead) return;
    s.dead = true;
    if (Component* owner = s.owner.get()) --owner->liveSequences_;
}

// Marks the sequence dead; its frame is destroyed later by CompactSequences.
void Engine::StopSequence(SequenceHandle h) {
    for (auto& s : sequences_)
        if (s->id == h.id) EndSequence(*s);
}

void Engine::StopSequences(const Component& owner, const std::string& name) {
    if (owner.liveSequences_ == 0) return;
    for (auto& s : sequences_)
        if (s->ownerRaw == &owner && s->name == name) EndSequence(*s);
}

void Engine::StopAllSequences(const Component& owner) {
    if (owner.liveSequences_ == 0) return;
    for (auto& s : sequences_)
        if (s->ownerRaw == &owner) EndSequence(*s);
}

bool Engine::IsRunning(SequenceHandle h) const {
    for (const auto& s : sequences_)
        if (s->id == h.id) return !s->dead;
    return false;
}

size_t Engine::RunningSequenceCount() const {
    size_t n = 0;
    for (const auto& s : sequences_) n += s->dead ? 0 : 1;
    return n;
}

void Engine::CompactSequences() {
    // An outer resume may be walking sequences_ by index, and destroying a coroutine that is not
    // suspended is undefined.
    if (resumeDepth_ > 0) return;
    std::erase_if(sequences_, [](const std::unique_ptr<RunningSequence>& s) {
        if (!s->dead || s->running) return false;
        s->handle.destroy();
        return true;
    });
}

void Engine::AdvanceSequences() {
    // Sequences started during the walk have already run their first part, so they wait for the
    // next pass. The second bound covers the list shrinking meanwhile.
    const size_t n = sequences_.size();
    for (size_t i = 0; i < n && i < sequences_.size(); ++i) {
        RunningSequence& s = *sequences_[i];
        if (s.dead) continue;
        if (!s.owner) {
            EndSequence(s);  // its owner is gone, and with it the count
            continue;
        }
        const bool due = s.wakeFrame ? frameCount_ >= s.wakeFrame : time_ + kTimeEpsilon >= s.wakeTime;
        if (due) Resume(s);
    }
    CompactSequences();

    // Scheduled calls, in the order they fall due.
    std::vector<size_t> dueCalls;
    for (size_t i = 0; i < pendingCalls_.size(); ++i)
        if (!pendingCalls_[i].done && time_ + kTimeEpsilon >= pendingCalls_[i].due) dueCalls.push_back(i);
    // Calls due at the same time keep the order they were scheduled in: due times 2.0, 1.5 and 2.0
    // run as entries 1, 0, 2.
    std::stable_sort(dueCalls.begin(), dueCalls.end(),
                     [&](size_t a, size_t b) { return pendingCalls_[a].due < pendingCalls_[b].due; });
    std::vector<PendingCall> calls;
    for (size_t i : dueCalls) {
        // Due calls are copied out and removed before any of them runs, so a method can schedule
        // itself again or change pendingCalls_ without disturbing this loop.
        pendingCalls_[i].done = true;
        calls.push_back(pendingCalls_[i]);
    }
    std::erase_if(pendingCalls_, [](const PendingCall& p) { return p.done; });
    for (auto& call : calls) {
        Component* c = call.owner.get();
        // An earlier call in this batch may have destroyed the owner.
        if (!c) continue;
        const CallStatus status = CallByName(*c, call.method);
        // A timed sequence due on an object deactivated meanwhile is dropped quietly, as its
        // running sequences are.
        if (!Succeeded(status) && status != CallStatus::Inactive && status != CallStatus::Threw)
            log_.Error("scheduled call '" + call.method + "' found no method on '" + c->type().name + "'");
    }
}

void Engine::CallLater(Component& owner, const std::string& method, float delay) {
    PendingCall p;
    p.owner = &owner;
    p.ownerRaw = &owner;
    p.method = method;
    // A negative delay counts as 0. Such a call made from a sequence resumed in AdvanceSequences
    // still runs in that pass; one made from a scheduled call waits for the next.
    p.due = time_ + std::max(0.0f, delay);
    pendingCalls_.push_back(std::move(p));
}

void Engine::CancelCallLater(const Component& owner, const std::string& method) {
    std::erase_if(pendingCalls_, [&](const PendingCall& p) { return p.ownerRaw == &owner && p.method == method; });
}

bool Engine::IsCallPending(const Component& owner, const std::string& method) const {
    for (const auto& p : pendingCalls_)
        if (p.ownerRaw == &owner && p.method == method && p.owner) return true;
    return false;
}

void Engine::DropOrphanCalls() {
    std::erase_if(pendingCalls_, [](const PendingCall& p) { return !p.owner; });
}

// Destroys frames whatever their state, so it must not be reached from inside a running sequence.
void Engine::DestroyAllSequences() {
    for (auto& s : sequences_)
        if (s->handle) s->handle.destroy();
    sequences_.clear();
}

}  // namespace mk
