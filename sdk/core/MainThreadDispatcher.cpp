#include "sdk/core/MainThreadDispatcher.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts {

namespace {
// "std::runtime_error" rather than the mangled name, for the exception's full text.
std::string TypeName(const std::exception& error) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(error).name();
    std::free(name);
    return text;
}
} // namespace

void MainThreadDispatcher::PendingList::Add(std::function<void()> callback, float delay, bool useScaledTime) {
    if (!callback) return;
    auto record = std::make_shared<MainThreadCallback>();
    record->_delay = delay;
    record->_useScaledTime = useScaledTime;
    record->_action = std::move(callback);
    std::lock_guard lock(_lock);
    if (_closed) return; // dropped; the record goes after the lock does, since what it holds may post
    const uint64_t number = ++_posted;
    if (_queue == nullptr) {
        _addBuffer.push_back(std::move(record));
    } else if (_queue->OnFrameLoop()) {
        Arrive(*_arrived, number, std::move(record)); // already there: the same tick rules as ever
    } else {
        _queue->Post([arrived = _arrived, number, record = std::move(record)] { Arrive(*arrived, number, record); });
    }
}

void MainThreadDispatcher::PendingList::Arrive(Arrived& arrived, uint64_t number,
                                               std::shared_ptr<MainThreadCallback> record) {
    if (arrived.closed) return; // reached the frame loop after its SDK went
    // Usually at the end; a post from another thread may reach the frame loop after a later one made there.
    auto& records = arrived.records;
    auto at = std::upper_bound(records.begin(), records.end(), number,
                               [](uint64_t n, const auto& entry) { return n < entry.first; });
    records.insert(at, {number, std::move(record)});
}

void MainThreadDispatcher::PendingList::MoveInto(std::vector<std::shared_ptr<MainThreadCallback>>& list) {
    std::lock_guard lock(_lock);
    for (auto& record : _addBuffer)
        list.push_back(std::move(record));
    _addBuffer.clear();
    for (auto& entry : _arrived->records)
        list.push_back(std::move(entry.second));
    _arrived->records.clear();
}

size_t MainThreadDispatcher::PendingList::Count() const {
    std::lock_guard lock(_lock);
    return _addBuffer.size() + _arrived->records.size();
}

void MainThreadDispatcher::PendingList::UseQueue(engine::MainThreadQueue* queue) {
    std::lock_guard lock(_lock);
    if (!_closed) _queue = queue;
}

void MainThreadDispatcher::PendingList::Close() {
    std::vector<std::shared_ptr<MainThreadCallback>> dropped;
    Arrived arrived;
    {
        std::lock_guard lock(_lock);
        _closed = true;
        _queue = nullptr;
        dropped.swap(_addBuffer);
        arrived.records.swap(_arrived->records);
        _arrived->closed = true;
    }
    // The records go here, outside the lock: what they hold may post on its way out (and is dropped).
}

bool MainThreadDispatcher::PendingList::Closed() const {
    std::lock_guard lock(_lock);
    return _closed;
}

void MainThreadDispatcher::AddMainThreadCallback(std::function<void()> callback, float delay, bool useScaledTime) {
    VeyraSdk::Current().Pending().Add(std::move(callback), delay, useScaledTime); // facade
}

MainThreadDispatcher::MainThreadDispatcher(PendingList* pending, SdkLogger* logger)
    : _pending(pending),
      _logger(logger) {}

void MainThreadDispatcher::Awake() {
    VeyraSdk& sdk = VeyraSdk::Of(GetEngine());
    if (!_pending) _pending = &sdk.Pending();
    if (!_logger) _logger = &sdk.Logger();
}

void MainThreadDispatcher::Start() {
    _queue = &GetEngine().GetMainThreadQueue();
    _pending->UseQueue(_queue);
}

void MainThreadDispatcher::OnDestroy() {
    // The engine and its queue may go before the pending list does.
    if (_queue != nullptr && _pending != nullptr) _pending->UseQueue(nullptr);
    _queue = nullptr;
}

void MainThreadDispatcher::Update() {
    const engine::Time& time = GetEngine().GetTime();
    Tick(time.DeltaTime(), time.UnscaledDeltaTime());
}

void MainThreadDispatcher::Tick(float deltaTime, float unscaledDeltaTime) {
    _executedListBuffer.clear();
    // Records that a callback posts now join at the end of this tick, so none runs in the tick it was posted.
    for (size_t i = 0; i < _callbackList.size(); ++i) {
        MainThreadCallback& record = *_callbackList[i];
        record._delay -= record._useScaledTime ? deltaTime : unscaledDeltaTime;
        if (record._delay > 0.0f) continue;
        try {
            record._action();
            _executedListBuffer.push_back(&record);
        } catch (const std::exception& error) {
            // Left active: it runs again next tick.
            if (_logger)
                _logger->LogError(std::string("[VEYRA-ERROR] ") + error.what() + ", Stack Trace: \n" + TypeName(error) +
                                  ": " + error.what());
        } catch (...) {
            if (_logger) _logger->LogError("[VEYRA-ERROR] unknown exception, Stack Trace: \nunknown exception");
        }
    }
    std::erase_if(_callbackList, [this](const std::shared_ptr<MainThreadCallback>& record) {
        return std::find(_executedListBuffer.begin(), _executedListBuffer.end(), record.get()) !=
               _executedListBuffer.end();
    });
    if (_pending) _pending->MoveInto(_callbackList);
}

} // namespace VeyraSDK::Scripts
