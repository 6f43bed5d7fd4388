/*
 * Keeps one instance per concrete class for each engine. Awake registers the object under its
 * runtime type, and OnDestroy or the destructor takes it out again.
 */
#include "game/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace game {

SingletonRegistry& SingletonRegistry::Of(engine::Engine& engine) { return engine.UseModule<SingletonRegistry>(); }

Singleton* SingletonRegistry::Find(std::type_index type) const {
    auto it = _instances.find(type);
    return it != _instances.end() ? it->second : nullptr;
}

std::vector<Singleton*> SingletonRegistry::All() const {
    std::vector<Singleton*> all;
    for (const auto& [type, instance] : _instances) {
        all.push_back(instance);
    }
    return all;
}

bool SingletonRegistry::Add(std::type_index type, Singleton* instance) {
    auto [it, added] = _instances.emplace(type, instance);
    // emplace keeps an existing entry, so a second instance is refused while adding the same one
    // twice succeeds.
    return added || it->second == instance;
}

void SingletonRegistry::Remove(const Singleton* instance) {
    // Searches by pointer because the destructor also gets here, when typeid would no longer give
    // the derived class.
    for (auto it = _instances.begin(); it != _instances.end(); ++it) {
        if (it->second == instance) {
            _instances.erase(it);
            return;
        }
    }
}

std::vector<Singleton*> Singleton::GetAll(engine::Engine& engine) { return SingletonRegistry::Of(engine).All(); }

std::string Singleton::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    // Falls back to the raw name if demangling fails. The namespace is then cut off:
    // "game::GameUI" becomes "GameUI".
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void Singleton::Awake() {
    SingletonRegistry& registry = SingletonRegistry::Of(GetEngine());
    // typeid on the object gives the derived type, so subclasses do not compete for one entry.
    if (!registry.Add(std::type_index(typeid(*this)), this)) {
        GetEngine().GetLog().Error("there is already a singleton for " + ClassName());
        return;
    }
    _registry = &registry;
}

void Singleton::OnDestroy() { Unregister(); }

// Covers objects deleted without OnDestroy; after it, the cleared _registry makes this call do
// nothing.
Singleton::~Singleton() { Unregister(); }

void Singleton::Unregister() {
    // A refused duplicate never registered, so its going away leaves the first instance in place.
    if (_registry != nullptr) {
        _registry->Remove(this);
        _registry = nullptr;
    }
}

} // namespace game
