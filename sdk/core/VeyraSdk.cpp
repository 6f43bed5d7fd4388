#include "sdk/core/VeyraSdk.h"

#include "engine/core/Engine.h"
#include "sdk/core/VeyraController.h"

namespace VeyraSDK::Scripts {

namespace {
// The facade's pointer: read from any thread (the backend client's loops log through VQLogger).
std::atomic<VeyraSdk*> g_current{nullptr};
} // namespace

VeyraSdk::VeyraSdk(engine::Engine& engine) : _engine(&engine) { MakeCurrent(); }

VeyraSdk::VeyraSdk() = default;

VeyraSdk::~VeyraSdk() {
    VeyraSdk* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    // Work still waiting would reach parts that go now; a thread that holds the list posts into nothing.
    _pending->Close();
    // The parts go first, newest first: later parts use earlier ones and the hub.
    {
        std::lock_guard<std::mutex> hold(_partsLock);
        while (!_parts.empty())
            _parts.pop_back();
    }
    // The engine's log goes with the engine; a thread that holds the logger writes nowhere.
    _logger->SetTarget(nullptr);
    _logger->SetVerboseSource({});
}

VeyraSdk& VeyraSdk::Of(engine::Engine& engine) { return engine.UseModule<VeyraSdk>(); }

VeyraSdk& VeyraSdk::Detached() {
    static VeyraSdk detached;
    return detached;
}

VeyraSdk& VeyraSdk::Current() {
    VeyraSdk* current = g_current.load();
    return current != nullptr ? *current : Detached();
}

void VeyraSdk::MakeCurrent() { g_current.store(this); }

VeyraController* VeyraSdk::Controller() const { return static_cast<VeyraController*>(_controller.Get()); }

void VeyraSdk::SetController(VeyraController* controller) { _controller = controller; }

} // namespace VeyraSDK::Scripts
