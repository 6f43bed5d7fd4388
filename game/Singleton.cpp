#include "game/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace game {

std::map<std::type_index, Singleton*>& Singleton::Registry() {
    static std::map<std::type_index, Singleton*> registry;
    return registry;
}

Singleton* Singleton::Find(std::type_index type) {
    auto it = Registry().find(type);
    return it != Registry().end() ? it->second : nullptr;
}

std::vector<Singleton*> Singleton::GetAll() {
    std::vector<Singleton*> all;
    for (const auto& [type, instance] : Registry()) {
        all.push_back(instance);
    }
    return all;
}

std::string Singleton::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void Singleton::Awake() {
    auto& registry = Registry();
    const std::type_index type(typeid(*this));
    auto it = registry.find(type);
    if (it != registry.end() && it->second != this) {
        GetEngine().GetLog().Error("there is already a singleton for " + ClassName());
        return;
    }
    registry[type] = this;
}

void Singleton::OnDestroy() { Unregister(); }

Singleton::~Singleton() { Unregister(); }

void Singleton::Unregister() {
    // Only the registered instance takes its entry away: a refused duplicate going away leaves the
    // first instance in place.
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->second == this) {
            registry.erase(it);
            return;
        }
    }
}

} // namespace game
