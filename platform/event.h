#pragma once
// The multicast event all game events use: add, remove by identity, raise.
// Raising calls a snapshot of the subscribers in subscription order, so a callback may add or
// remove subscribers (itself included) while the event is being raised. Raising an event with
// no subscribers does nothing. Subscribers that are engine objects (components) are skipped and
// dropped once the object is destroyed.
#include <algorithm>
#include <cstddef>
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
        auto e = std::make_unique<Entry>();
        e->fn = [target, method](Args... a) { (target->*method)(a...); };
        e->target = target;
        std::memcpy(e->key, &method, std::min(sizeof(method), sizeof(e->key)));
        if constexpr (std::is_base_of_v<Object, T>) {
            e->life = static_cast<const Object*>(target)->LifeToken();
            e->tracked = true;
        }
        e->id = ++nextId_;
        Push(std::move(e));
    }
    template <class T>
    void Remove(T* target, void (T::*method)(Args...)) {
        char key[sizeof(Entry::key)] = {};
        std::memcpy(key, &method, std::min(sizeof(method), sizeof(key)));
        for (size_t i = entries_.size(); i-- > 0;) {  // the most recent matching subscription goes first
            Entry& e = *entries_[i];
            if (!e.removed && e.target == target && std::memcmp(e.key, key, sizeof(key)) == 0) {
                Drop(i);
                return;
            }
        }
    }
    // Subscribe any callable; returns a number that removes it again.
    uint64_t Add(Handler fn) {
        auto e = std::make_unique<Entry>();
        e->fn = std::move(fn);
        e->id = ++nextId_;
        const uint64_t id = e->id;
        Push(std::move(e));
        return id;
    }
    void Remove(uint64_t id) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!entries_[i]->removed && entries_[i]->id == id) {
                Drop(i);
                return;
            }
    }
    void Clear() {
        for (size_t i = entries_.size(); i-- > 0;)
            if (!entries_[i]->removed) Drop(i);
    }

    // Calls the subscribers present when the raise began. While a raise runs, removed entries
    // are only marked (so positions stay put) and swept once the outermost raise ends.
    void Raise(Args... args) {
        const size_t n = entries_.size();
        ++raising_;
        struct Sweep {
            Event& ev;
            ~Sweep() {
                if (--ev.raising_ == 0 && ev.marked_) {
                    std::erase_if(ev.entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
                    ev.marked_ = false;
                }
            }
        } sweep{*this};
        for (size_t i = 0; i < n; ++i) {
            Entry& e = *entries_[i];  // entries are heap-held: adds during the raise do not move them
            if (e.removed) continue;
            if (e.tracked && e.life.expired()) {
                Drop(i);
                continue;
            }
            e.fn(args...);
        }
    }
    bool Empty() const { return live_ == 0; }
    size_t Count() const { return live_; }

private:
    struct Entry {
        Handler fn;
        const void* target = nullptr;
        char key[16] = {};
        std::weak_ptr<char> life;
        bool tracked = false;
        bool removed = false;
        uint64_t id = 0;
    };
    void Push(std::unique_ptr<Entry> e) {
        entries_.push_back(std::move(e));
        ++live_;
    }
    void Drop(size_t i) {
        --live_;
        if (raising_ > 0) {
            entries_[i]->removed = true;
            marked_ = true;
        } else {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    std::vector<std::unique_ptr<Entry>> entries_;
    size_t live_ = 0;
    int raising_ = 0;
    bool marked_ = false;
    uint64_t nextId_ = 0;
};

}  // namespace mk
