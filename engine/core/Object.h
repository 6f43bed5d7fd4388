#pragma once

#include <cstddef>
#include <memory>

namespace engine {

// Shared by an object and every handle to it; cleared when the object is destroyed.
struct Lifetime {
    bool alive = true;
};

// Base of scene objects and components: something that can be destroyed while others still
// point at it. Hold a Ref<T> where the object may go away before you do.
class Object {
public:
    Object() : _lifetime(std::make_shared<Lifetime>()) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool IsAlive() const { return _lifetime->alive; }
    const std::shared_ptr<Lifetime>& LifetimeHandle() const { return _lifetime; }

protected:
    void MarkDestroyed() { _lifetime->alive = false; }

private:
    std::shared_ptr<Lifetime> _lifetime;
};

// A weak handle to a GameObject or Component. Once the object is destroyed the handle reads as
// none: it converts to false, Get() returns nullptr and it compares equal to nullptr.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object != nullptr) {
            _object = object;
            _lifetime = object->LifetimeHandle();
        }
    }
    Ref(T& object) : Ref(&object) {}
    template <class U> Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return (_lifetime && _lifetime->alive) ? _object : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        _object = nullptr;
        _lifetime.reset();
    }

    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator!=(const Ref& o) const { return Get() != o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    bool operator!=(const T* o) const { return Get() != o; }

private:
    T* _object = nullptr;
    std::shared_ptr<Lifetime> _lifetime;
};

} // namespace engine
