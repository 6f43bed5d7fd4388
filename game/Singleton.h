#pragma once

#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"

namespace game {

// Base of the scene singletons (Game, GameUI, Analytics, Advertising): one process-wide registry from a
// concrete class to its one live instance. An instance registers under its exact run-time class.
class Singleton : public engine::Component {
public:
    ~Singleton() override;

    // The registered instance whose class is exactly T, or none.
    template <class T> static T* Get() {
        Singleton* found = Find(typeid(T));
        return found != nullptr ? static_cast<T*>(found) : nullptr;
    }
    static std::vector<Singleton*> GetAll();

    // The class name as log lines show it (without namespaces).
    std::string ClassName() const;

    // Subclasses that override these call them first.
    void Awake() override;
    void OnDestroy() override;

private:
    static Singleton* Find(std::type_index type);
    static std::map<std::type_index, Singleton*>& Registry();
    void Unregister();
};

} // namespace game
