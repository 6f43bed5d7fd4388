#pragma once
// Hands work from any thread to the frame loop. Posted records wait in one pending list under its own lock;
// each tick counts the active records down and runs those that are due, then takes over the pending list.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Component.h"

namespace VeyraSDK::Scripts {

class SdkLogger;

class MainThreadDispatcher : public engine::Component {
public:
    struct MainThreadCallback {
        float _delay = 0.0f;         // seconds still to wait
        bool _useScaledTime = false; // count down with scaled frame time, else unscaled
        std::function<void()> _action;
    };

    // The pending list: the engine's SDK's (VeyraSdk) unless a test gives its own.
    class PendingList {
    public:
        void Add(std::function<void()> callback, float delay, bool useScaledTime);
        // Appends every pending record to the list, in posting order, and empties the pending list.
        void MoveInto(std::vector<std::shared_ptr<MainThreadCallback>>& list);
        size_t Count() const;

    private:
        mutable std::mutex _lock;
        std::vector<std::shared_ptr<MainThreadCallback>> _addBuffer;
    };

    // The current engine's SDK's list. Callable from any thread; a null callback is ignored; a posted record
    // cannot be taken back.
    static void AddMainThreadCallback(std::function<void()> callback, float delay = 0.0f, bool useScaledTime = false);

    explicit MainThreadDispatcher(PendingList* pending = nullptr, SdkLogger* logger = nullptr);

    void Awake() override;
    void Update() override;
    // One tick with the frame's scaled and unscaled delta in seconds.
    void Tick(float deltaTime, float unscaledDeltaTime);
    size_t ActiveCount() const { return _callbackList.size(); }

private:
    PendingList* _pending; // from Awake on
    SdkLogger* _logger;
    std::vector<std::shared_ptr<MainThreadCallback>> _callbackList;
    std::vector<MainThreadCallback*> _executedListBuffer;
};

} // namespace VeyraSDK::Scripts
