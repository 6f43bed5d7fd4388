/*
 * Hands out one process-wide set of event pointers, made on first use and aimed at static events
 * that outlive every panel.
 */
#include "sdk/ui/PanelWalletEvents.h"

namespace VeyraSDK::Scripts::UI {

PanelWalletEvents& PanelWalletEvents::Shared() {
    static engine::Event<int> idleCount;
    static engine::Event<std::vector<NftDataPtr>> idleList;
    static engine::Event<std::string, std::string> idleReward;
    static PanelWalletEvents events{&idleCount, &idleList, &idleReward};
    return events;
}

} // namespace VeyraSDK::Scripts::UI
