#pragma once
// Liveness for everything the engine hands out. Every engine object (scene object, component,
// data asset) owns a life token; a Ref<T> holds the pointer together with a weak view of that
// token, so a reference to something destroyed reads as empty instead of dangling.
#include <cstdint>
#include <memory>

namespace mk {

class Object {
public:
    Object() : life_(std::make_shared<char>(0)), id_(NextId()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // A unique, never reused number (stable order for sorting and for physics pair keys).
    uint64_t InstanceId() const { return id_; }
    const std::shared_ptr<char>& LifeToken() const { return life_; }

private:
    static uint64_t NextId();
    std::shared_ptr<char> life_;
    uint64_t id_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.get());
    }

    void Reset(T* p = nullptr) {
        ptr_ = p;
        if (p)
            life_ = static_cast<const Object*>(p)->LifeToken();
        else
            life_.reset();
    }
    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    Ref& operator=(T* p) {
        Reset(p);
        return *this;
    }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> life_;
};

// True when `p` is non-null (use with Ref::get() results kept for one operation).
template <class T>
bool Alive(const Ref<T>& r) {
    return r.get() != nullptr;
}

}  // namespace mk
