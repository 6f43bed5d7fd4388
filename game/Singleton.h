#pragma once

#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineModule.h"

namespace engine {
class Engine;
}

namespace game {

class Singleton;

// One engine's registry from a concrete class to its one live instance. It belongs to the engine, so two
// engines in one process (tests, tools) never see each other's objects.
class SingletonRegistry : public engine::EngineModule {
public:
    explicit SingletonRegistry(engine::Engine& engine) {}

    static SingletonRegistry& Of(engine::Engine& engine);

    Singleton* Find(std::type_index type) const;
    std::vector<Singleton*> All() const;
    // False when another instance already holds the class.
    bool Add(std::type_index type, Singleton* instance);
    // Only the registered instance takes its entry away.
    void Remove(const Singleton* instance);

private:
    std::map<std::type_index, Singleton*> _instances;
};

// Base of the scene singletons (Game, GameUI, Analytics, Advertising): one instance per exact run-time class
// in each engine, registered on Awake.
class Singleton : public engine::Component {
public:
    ~Singleton() override;

    // The instance registered in that engine whose class is exactly T, or none.
    template <class T> static T* Get(engine::Engine& engine) {
        Singleton* found = SingletonRegistry::Of(engine).Find(typeid(T));
        return found != nullptr ? static_cast<T*>(found) : nullptr;
    }
    static std::vector<Singleton*> GetAll(engine::Engine& engine);

    // The class name as log lines show it (without namespaces).
    std::string ClassName() const;

    // Subclasses that override these call them first.
    void Awake() override;
    void OnDestroy() override;

private:
    void Unregister();

    // Where this instance registered; the engine's modules outlive every scene object.
    SingletonRegistry* _registry = nullptr;
};

} // namespace game
