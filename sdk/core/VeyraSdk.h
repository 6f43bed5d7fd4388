#pragma once
// One SDK per engine: the orchestrator's hub, the registry the parts join, the SDK logger, the orchestrator
// and each part's own state (its class-wide events, its services), made on first use with
// VeyraSdk::Of(engine) and gone with the engine, after every scene object. Code that has its engine reaches
// the SDK through it; the static API the game calls (VeyraController.*, VQLogger, the class-wide events) is a
// facade over Current(): the SDK of the engine that last ran a frame or made one, else a detached SDK for code
// that runs with no engine at all. Part() is safe from any thread; what a part holds keeps its own rules.
#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineModule.h"
#include "engine/core/Object.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraHub.h"

namespace engine {
class Engine;
}

namespace VeyraSDK::Scripts {

class VeyraController;

class VeyraSdk : public engine::EngineModule {
public:
    explicit VeyraSdk(engine::Engine& engine);
    ~VeyraSdk() override;
    VeyraSdk(const VeyraSdk&) = delete;
    VeyraSdk& operator=(const VeyraSdk&) = delete;

    static VeyraSdk& Of(engine::Engine& engine);
    // The facade's SDK.
    static VeyraSdk& Current();

    // None for the detached SDK.
    engine::Engine* GetEngine() const { return _engine; }
    VeyraHub& Hub() { return _hub; }
    SdkRegistry& Registry() { return _registry; }
    SdkLogger& Logger() { return *_logger; }
    // The dispatcher's pending list: this SDK's, run by the dispatcher on this engine's frame loop.
    MainThreadDispatcher::PendingList& Pending() { return *_pending; }
    // For a thread that posts or logs after its caller returns: they outlive this SDK; once it is gone the list
    // drops every post and the logger writes nowhere.
    std::shared_ptr<MainThreadDispatcher::PendingList> PendingHandle() const { return _pending; }
    std::shared_ptr<SdkLogger> LoggerHandle() const { return _logger; }

    // The orchestrator VeyraController::Initialize made for this engine; none before, or once it is destroyed.
    VeyraController* Controller() const;
    void SetController(VeyraController* controller);

    // A part's state of type T, default-made on first use; parts go in the reverse order they came.
    template <class T> T& Part() {
        std::lock_guard<std::mutex> hold(_partsLock);
        for (auto& part : _parts)
            if (part.first == std::type_index(typeid(T))) return *static_cast<T*>(part.second.get());
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        _parts.emplace_back(std::type_index(typeid(T)),
                            Owned(owned.release(), [](void* p) { delete static_cast<T*>(p); }));
        return ref;
    }

    void BeginFrame() override { MakeCurrent(); }
    void MakeCurrent();

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    VeyraSdk();
    static VeyraSdk& Detached();

    engine::Engine* _engine = nullptr;
    std::shared_ptr<SdkLogger> _logger = std::make_shared<SdkLogger>(nullptr, SdkLogger::VerboseSource{});
    std::shared_ptr<MainThreadDispatcher::PendingList> _pending = std::make_shared<MainThreadDispatcher::PendingList>();
    VeyraHub _hub;
    SdkRegistry _registry;
    engine::Ref<engine::Component> _controller;
    std::mutex _partsLock;
    std::vector<std::pair<std::type_index, Owned>> _parts;
};

// A part the static API reaches whole (Get, made with defaults on first need) and replaces whole (Replace).
template <class T> class ReplaceablePart {
public:
    T& Get() {
        std::lock_guard<std::mutex> hold(_lock);
        if (!_object) _object = std::make_unique<T>();
        return *_object;
    }
    // Made by `make` on first need (a part whose defaults come from its SDK).
    template <class Make> T& Get(Make make) {
        std::lock_guard<std::mutex> hold(_lock);
        if (!_object) _object = make();
        return *_object;
    }
    // The old one goes once the lock is let go: its destructor may come back to the static API.
    void Replace(std::unique_ptr<T> fresh) {
        std::unique_ptr<T> old;
        std::lock_guard<std::mutex> hold(_lock);
        old = std::move(_object);
        _object = std::move(fresh);
    }

private:
    std::mutex _lock;
    std::unique_ptr<T> _object;
};

// The current SDK's copy of a class-wide event: a facade accessor T::Name() returns ClassWide<&T::Name>().
template <auto Accessor> auto& ClassWide() {
    using EventType = std::remove_reference_t<std::invoke_result_t<decltype(Accessor)>>;
    struct Holder {
        EventType event;
    };
    return VeyraSdk::Current().Part<Holder>().event;
}

} // namespace VeyraSDK::Scripts
