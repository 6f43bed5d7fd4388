#pragma once
// Hands work from any thread to the frame loop. Posted records wait in the pending list; each tick counts the
// active records down and runs those that are due, then takes over the pending list. Once a dispatcher runs on an
// engine, records posted from other threads cross to the frame loop through the engine's main-thread queue (the
// pending list's own lock only serves posts made before that, and the switch). Each engine's SDK owns one list
// (VeyraSdk::Pending); a thread that posts holds it by VeyraSdk::PendingHandle, and once that SDK is gone the
// list is closed: what waits in it and what is posted later is dropped, never run.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MainThreadQueue.h"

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
        // Frame loop: posts from other threads go through the queue from now on, until released.
        void UseQueue(engine::MainThreadQueue* queue);
        // Frame loop, when the list's SDK goes: what waits is dropped, and so is every later post.
        void Close();
        bool Closed() const;

    private:
        // Records that reached the frame loop, kept in posting order (a post's number is taken when it is made).
        struct Arrived {
            std::vector<std::pair<uint64_t, std::shared_ptr<MainThreadCallback>>> records;
            bool closed = false;
        };
        static void Arrive(Arrived& arrived, uint64_t number, std::shared_ptr<MainThreadCallback> record);
        mutable std::mutex _lock;
        std::vector<std::shared_ptr<MainThreadCallback>> _addBuffer;
        engine::MainThreadQueue* _queue = nullptr;                       // under _lock
        uint64_t _posted = 0;                                            // under _lock
        bool _closed = false;                                            // under _lock
        std::shared_ptr<Arrived> _arrived = std::make_shared<Arrived>(); // frame loop only
    };

    // Facade: the current engine's SDK's list. Callable from any thread; a null callback is ignored; a posted
    // record cannot be taken back. Code with its SDK posts to VeyraSdk::Pending (or the handle) instead.
    static void AddMainThreadCallback(std::function<void()> callback, float delay = 0.0f, bool useScaledTime = false);

    // The list and logger default, at Awake, to the engine's SDK's. Ticked off an engine (a test), a dispatcher
    // logs a callback's throw only through the logger it was given.
    explicit MainThreadDispatcher(PendingList* pending = nullptr, SdkLogger* logger = nullptr);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // One tick with the frame's scaled and unscaled delta in seconds.
    void Tick(float deltaTime, float unscaledDeltaTime);
    size_t ActiveCount() const { return _callbackList.size(); }

private:
    PendingList* _pending; // from Awake on
    SdkLogger* _logger;
    engine::MainThreadQueue* _queue = nullptr;
    std::vector<std::shared_ptr<MainThreadCallback>> _callbackList;
    std::vector<MainThreadCallback*> _executedListBuffer;
};

} // namespace VeyraSDK::Scripts
