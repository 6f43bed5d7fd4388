#pragma once
// What the orchestrator knows of the SDK's other parts, filled by the one registration layer that sees them
// all (sdk/setup): the controllers in their initialisation order, the saved-wallet and remote-flag lookups,
// and the subscriptions of the orchestrator's handlers to their events. sdk_core links none of those parts;
// a part that has not joined is simply absent (no controller, default lookups, no subscription).
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Event.h"
#include "sdk/core/ControllerInterfaces.h"

namespace engine {
class GameObject;
}

namespace VeyraSDK::Scripts {
class VeyraController;
class VeyraSdk;

class SdkRegistry {
public:
    // A controller is made for the SDK that runs it and keeps that SDK for its whole life.
    using ControllerFactory = std::function<std::unique_ptr<IController>(VeyraSdk&)>;
    using HubAction = std::function<void(VeyraController&)>;

    // Appends a controller class to the initialisation order (a class joins once). Classes that are IMono
    // also receive pause, resume and quit, on the same object. Without a factory the class is made from the
    // SDK (T(VeyraSdk&)), or default-made when it takes none.
    template <class T> void AddController(std::function<std::unique_ptr<T>(VeyraSdk&)> make = {}) {
        static_assert(std::is_base_of_v<IController, T> && !std::is_abstract_v<T>);
        if (!make) {
            make = [](VeyraSdk& sdk) {
                if constexpr (std::is_constructible_v<T, VeyraSdk&>) {
                    return std::make_unique<T>(sdk);
                } else {
                    (void)sdk;
                    return std::make_unique<T>();
                }
            };
        }
        Entry entry{
            std::type_index(typeid(T)), [make](VeyraSdk& sdk) { return std::unique_ptr<IController>(make(sdk)); }, {}};
        if constexpr (std::is_base_of_v<IMono, T>) {
            entry.asMono = [](IController& controller) -> IMono* { return &static_cast<T&>(controller); };
        }
        AddEntry(std::move(entry));
    }

    // Builds a part of the SDK's object template (the panel, say) on its root, beside the orchestrator; the
    // part may hand the orchestrator what it needs (SetViewController). Parts run in registration order.
    using ObjectPart = std::function<void(engine::GameObject& root, VeyraController& controller)>;
    void AddObjectPart(ObjectPart part) { _objectParts.push_back(std::move(part)); }
    const std::vector<ObjectPart>& ObjectParts() const { return _objectParts; }
    // The wallet-session client's object template (the wallet part's); none: the SDK makes no client.
    std::string WalletConnectTemplate;

    // A subscription made by the orchestrator's Init and removed by its Dispose.
    void Link(HubAction subscribe, HubAction unsubscribe);
    // The orchestrator's handler on a class-wide event of another part, e.g.
    // Link(VeyraDataController::SelectedNftGone, &VeyraController::OnSelectedNftGone).
    template <class... A> void Link(engine::Event<A...>& event, void (VeyraController::*handler)(A...)) {
        engine::Event<A...>* source = &event;
        Link([source, handler](VeyraController& c) { source->Add(&c, handler); },
             [source, handler](VeyraController& c) { source->Remove(&c, handler); });
    }

    // The wallet and NFT saved by an earlier run (the data controller's); none saved until it joins. Each is
    // asked about the SDK whose orchestrator asks.
    std::function<bool(VeyraSdk&)> HasWalletAddress;
    std::function<std::string(VeyraSdk&)> GetWalletAddress;
    std::function<bool(VeyraSdk&)> HasSelectedNft;
    std::function<std::string(VeyraSdk&)> GetSelectedNftId;
    // The remote on/off flag (the remote controller's); on until it joins.
    std::function<bool(VeyraSdk&)> IsVeyraActive;

    // Every controller made once for `sdk`, in registration order, on every call; `monos` are those of them
    // that are IMono.
    struct Controllers {
        std::vector<std::unique_ptr<IController>> owned;
        std::vector<IMono*> monos;
    };
    Controllers CreateControllers(VeyraSdk& sdk) const;
    std::vector<std::type_index> ControllerTypes() const;
    void Subscribe(VeyraController& controller) const;
    void Unsubscribe(VeyraController& controller) const;
    void Clear();

private:
    struct Entry {
        std::type_index type;
        ControllerFactory make;
        IMono* (*asMono)(IController&);
    };
    void AddEntry(Entry entry);

    std::vector<Entry> _entries;
    std::vector<std::pair<HubAction, HubAction>> _links;
    std::vector<ObjectPart> _objectParts;
};

} // namespace VeyraSDK::Scripts
