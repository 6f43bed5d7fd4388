#pragma once
// The class-wide events a panel component listens to, ended together: when the component says so and, at
// the latest, when it is freed, so an event never calls a component that is gone (one never woken
// included: it gets no destruction notification).
#include <functional>
#include <vector>

#include "engine/core/Event.h"

namespace VeyraSDK::Scripts::UI {

class Subscriptions {
public:
    Subscriptions() = default;
    ~Subscriptions() { Clear(); }
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;

    template <class T, class U, class... Args>
    void Add(engine::Event<Args...>& event, T* object, void (U::*method)(Args...)) {
        const typename engine::Event<Args...>::Token token = event.Add(object, method);
        _remove.push_back([&event, token]() { event.Remove(token); });
    }
    void Clear() {
        for (const std::function<void()>& remove : _remove)
            remove();
        _remove.clear();
    }
    bool Empty() const { return _remove.empty(); }

private:
    std::vector<std::function<void()>> _remove;
};

} // namespace VeyraSDK::Scripts::UI
