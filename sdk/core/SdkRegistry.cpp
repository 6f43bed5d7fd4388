/*
 * Stores controller factories and subscription pairs in vectors, so controllers are made and links
 * run in registration order.
 */
#include "sdk/core/SdkRegistry.h"

namespace VeyraSDK::Scripts {

void SdkRegistry::AddEntry(Entry entry) {
    // The first registration of a type wins; a later one is dropped along with its factory.
    for (const Entry& e : _entries)
        if (e.type == entry.type) return;
    _entries.push_back(std::move(entry));
}

void SdkRegistry::Link(HubAction subscribe, HubAction unsubscribe) {
    _links.emplace_back(std::move(subscribe), std::move(unsubscribe));
}

SdkRegistry::Controllers SdkRegistry::CreateControllers(VeyraSdk& sdk) const {
    Controllers out;
    for (const Entry& e : _entries) {
        out.owned.push_back(e.make(sdk));
        // Borrowed from owned, so it must not be used after that object is gone. Non-IMono classes
        // have a null asMono.
        if (e.asMono) out.monos.push_back(e.asMono(*out.owned.back()));
    }
    return out;
}

std::vector<std::type_index> SdkRegistry::ControllerTypes() const {
    std::vector<std::type_index> out;
    for (const Entry& e : _entries)
        out.push_back(e.type);
    return out;
}

void SdkRegistry::Subscribe(VeyraController& controller) const {
    for (const auto& link : _links)
        if (link.first) link.first(controller);
}

void SdkRegistry::Unsubscribe(VeyraController& controller) const {
    for (const auto& link : _links)
        if (link.second) link.second(controller);
}

void SdkRegistry::Clear() {
    // Forgets the unsubscribe actions without running them, so Unsubscribe has to come first for
    // any controller still linked.
    _entries.clear();
    _links.clear();
    _objectParts.clear();
    WalletConnectTemplate.clear();
    HasWalletAddress = {};
    GetWalletAddress = {};
    HasSelectedNft = {};
    GetSelectedNftId = {};
    IsVeyraActive = {};
}

} // namespace VeyraSDK::Scripts
