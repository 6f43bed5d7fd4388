#pragma once
// A chooser of the wallet app, for a game that lets the player pick one: at start it waits until the
// wallet-session client has the wallet registry's list with icons, then puts one button per wallet the client
// knows under the grid (in the registry's key order, each showing the entry's medium-size icon) and removes the
// loading text. A click makes that wallet the client's selected one and opens the deep link. An optional
// component: nothing else in the SDK refers to it. Frame loop.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "sdk/core/WalletConnectClient.h"

namespace engine {
class Button;
} // namespace engine

namespace VeyraSDK::Scripts::UI {

class ChooseWalletScreen : public engine::Component {
public:
    engine::Ref<WalletConnectClient> _walletConnect;
    std::string _buttonTemplate; // an object template with a button and an image on its root
    engine::Ref<engine::RectTransform> _grid;
    engine::Ref<engine::Text> _loadingText;

    void Start() override;
    void OnDestroy() override;
    // The buttons made, in order.
    std::vector<engine::GameObject*> Buttons() const;

private:
    engine::Routine Build();
    void AddButton(const WalletChoice& choice);

    std::vector<engine::Ref<engine::GameObject>> _buttons;
    std::vector<std::pair<engine::Ref<engine::Button>, uint64_t>> _clicks;
};

} // namespace VeyraSDK::Scripts::UI
