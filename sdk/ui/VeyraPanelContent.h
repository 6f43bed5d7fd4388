#pragma once
// The SDK panel's content as an editor would hold it: the layouts, texts, colours, default profile picture
// and toast duration come from the data asset "Veyra/Panel" (phone portrait reference size); the templates
// are built from it.
//
// Templates: "Veyra/VeyraPanel" (a screen-space canvas with the collapsed widget, the top-side widget and
// the expanded panel with its view controller, six sub-panels and the popups), "Veyra/NftItem" (one item
// of the NFT list) and "Veyra/RewardToast" (the reward toast, on a canvas of its own).
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "sdk/ui/UiLayout.h"

namespace engine {
class Engine;
class Resources;
} // namespace engine

namespace VeyraSDK::Scripts::UI {

class VeyraPanelContent {
public:
    static constexpr const char* CONTENT = "Veyra/Panel";
    static constexpr const char* PANEL_TEMPLATE = "Veyra/VeyraPanel";
    static constexpr const char* NFT_ITEM_TEMPLATE = "Veyra/NftItem";
    static constexpr const char* REWARD_TOAST_TEMPLATE = "Veyra/RewardToast";

    // Loads the data asset and the default picture and registers the templates. False (with the reason)
    // when either is missing or malformed; nothing is registered then.
    static bool Register(engine::Engine& engine, const engine::Resources& resources, std::string* error);

private:
    static void AddFactories(UiLayout::Palette& palette, const nlohmann::json& data);
    template <class T> static UiLayout::BehaviourFactory Popup();
};

} // namespace VeyraSDK::Scripts::UI
