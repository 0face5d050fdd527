#pragma once
// The multicast event all game events use: add, remove by identity, raise.
// Raising calls a snapshot of the subscribers in subscription order, so a callback may add or
// remove subscribers (itself included) while the event is being raised. Raising an event with
// no subscribers does nothing. Subscribers that are engine objects (components) are skipped and
// dropped once the object is destroyed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/ref.h"

namespace mk {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // Subscribe a member function of an engine object; removable with the same pair.
    template <class T>
    void Add(T* target, void (T::*method)(Args...)) {
        Entry e;
        e.fn = [target, method](Args... a) { (target->*method)(a...); };
        e.target = target;
        std::memcpy(e.key, &method, std::min(sizeof(method), sizeof(e.key)));
        if constexpr (std::is_base_of_v<Object, T>) {
            e.life = static_cast<const Object*>(target)->LifeToken();
            e.tracked = true;
        }
        e.id = ++nextId_;
        entries_.push_back(std::move(e));
    }
    template <class T>
    void Remove(T* target, void (T::*method)(Args...)) {
        char key[sizeof(Entry::key)] = {};
        std::memcpy(key, &method, std::min(sizeof(method), sizeof(key)));
        for (auto it = entries_.end(); it != entries_.begin();) {
            --it;  // the most recent matching subscription goes first
            if (it->target == target && std::memcmp(it->key, key, sizeof(key)) == 0) {
                entries_.erase(it);
                return;
            }
        }
    }
    // Subscribe any callable; returns a number that removes it again.
    uint64_t Add(Handler fn) {
        Entry e;
        e.fn = std::move(fn);
        e.id = ++nextId_;
        const uint64_t id = e.id;
        entries_.push_back(std::move(e));
        return id;
    }
    void Remove(uint64_t id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    void Clear() { entries_.clear(); }

    void Raise(Args... args) {
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (e.tracked && e.life.expired()) {
                Remove(e.id);
                continue;
            }
            if (!Contains(e.id)) continue;  // removed by an earlier callback of this raise
            e.fn(args...);
        }
    }
    bool Empty() const { return entries_.empty(); }
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        Handler fn;
        const void* target = nullptr;
        char key[16] = {};
        std::weak_ptr<char> life;
        bool tracked = false;
        uint64_t id = 0;
    };
    bool Contains(uint64_t id) const {
        for (const auto& e : entries_)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Entry> entries_;
    uint64_t nextId_ = 0;
};

}  // namespace mk
