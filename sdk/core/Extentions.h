#pragma once
// Shared utilities of the SDK.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace VeyraSDK::Scripts {

using UtcDateTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The concrete classes that implement an interface T, in their declared order. Each registration is explicit
// (a fixed list the owning module fills at start-up) and each call of Create makes new objects.
template <class T> class TypeRegistry {
public:
    struct Entry {
        std::type_index type;
        std::function<std::unique_ptr<T>()> make;
    };
    template <class Concrete> static void Register() {
        static_assert(std::is_base_of_v<T, Concrete>, "must implement the interface");
        static_assert(!std::is_abstract_v<Concrete>, "abstract classes are never made");
        for (const Entry& e : Entries())
            if (e.type == std::type_index(typeid(Concrete))) return;
        Entries().push_back({std::type_index(typeid(Concrete)), [] { return std::make_unique<Concrete>(); }});
    }
    static void Clear() { Entries().clear(); }
    static const std::vector<Entry>& List() { return Entries(); }

private:
    static std::vector<Entry>& Entries() {
        static std::vector<Entry> entries;
        return entries;
    }
};

struct Extentions {
    // Polls the condition up to maxAttemptCount + 1 times, delayBetweenEachAttempt real milliseconds apart, then
    // runs the action (condition met or not). A stepped routine on the host: returns at its first wait, and
    // runs the action before returning when the condition is already true.
    static engine::RoutineHandle StartTimeOut(engine::Component& host, int maxAttemptCount, int delayBetweenEachAttempt,
                                              std::function<bool()> condition, std::function<void()> action);

    // Milliseconds since 1970-01-01 00:00:00 UTC to a UTC date-time.
    static UtcDateTime ToDateTime(int64_t timestamp);
    // "2026-12-23 01:46:09" (UTC).
    static std::string FormatDateTime(UtcDateTime dateTime);

    // "0" for a missing or empty text, one that is not a number, or a number of 0 or less; otherwise the text as is.
    static std::string ZeroIfEmptyOrNull(const std::optional<std::string>& value);

    // New objects of every registered concrete class of T, except the listed ones, in registration order.
    template <class T>
    static std::vector<std::unique_ptr<T>> CreateInstancesOfType(const std::vector<std::type_index>& exceptTypes = {}) {
        std::vector<std::unique_ptr<T>> out;
        for (const auto& entry : TypeRegistry<T>::List()) {
            bool excluded = false;
            for (const std::type_index& except : exceptTypes)
                excluded = excluded || except == entry.type;
            if (!excluded) out.push_back(entry.make());
        }
        return out;
    }

    // Every component implementing T below the object: each direct child in order, the child and then its
    // descendants depth first, inactive ones included. The object's own components are not included.
    template <class T> static std::vector<T*> GetAllInstancesOfMono(const engine::GameObject& parent) {
        std::vector<T*> out;
        for (engine::GameObject* child : parent.Children()) {
            std::vector<T*> found = child->GetComponentsInChildren<T>(true);
            out.insert(out.end(), found.begin(), found.end());
        }
        return out;
    }
};

} // namespace VeyraSDK::Scripts
