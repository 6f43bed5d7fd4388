/*
 * Builds the wallet chooser in one coroutine pass. Start checks what was wired in and starts
 * Build, which asks the client for its list, waits across frames and hands each choice to
 * AddButton. AddButton records the object and its click token, so that Buttons can report what was
 * made and OnDestroy can take the handlers back.
 */
#include "sdk/ui/ChooseWalletScreen.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/services/PictureTexture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

void ChooseWalletScreen::Start() {
    if (!_walletConnect || !_grid || _buttonTemplate.empty()) {
        VeyraSdk::Of(GetEngine())
            .Logger()
            .LogWarning("ChooseWalletScreen", "No client, grid or button template: nothing to choose from");
        return;
    }
    StartRoutine(Build());
}

engine::Routine ChooseWalletScreen::Build() {
    _walletConnect->FetchWalletList();
    // A client reset while waiting takes its list with it: the chooser then has nothing to show.
    co_await engine::WaitUntil{[this] { return !_walletConnect || _walletConnect->WalletListReady(); }};
    if (!_walletConnect) co_return;
    for (const WalletChoice& choice : _walletConnect->WalletList())
        AddButton(choice);
    // Reached with an empty list too, but not after a lost client: the early return leaves the
    // loading text in place.
    if (_loadingText) GetEngine().GetScene().Destroy(&_loadingText->GetGameObject());
}

void ChooseWalletScreen::AddButton(const WalletChoice& choice) {
    engine::GameObject* object = GetEngine().GetScene().Instantiate(_buttonTemplate, &_grid->GetGameObject());
    engine::Button* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
    // A failed instantiation and a template without a button both end here. Build goes on with the
    // next choice, so a bad template warns once per wallet.
    if (button == nullptr) {
        VeyraSdk::Of(GetEngine())
            .Logger()
            .LogWarning("ChooseWalletScreen", "The button template \"" + _buttonTemplate + "\" has no button");
        if (object != nullptr) GetEngine().GetScene().Destroy(object);
        return;
    }
    object->SetName(choice.name);
    // The icon is optional: without an image, an icon or a texture the button keeps the template's
    // look and still works.
    if (engine::Image* image = object->GetComponent<engine::Image>(); image != nullptr && choice.icon) {
        if (std::shared_ptr<engine::Texture> texture = engine::MakeTexture(*choice.icon, choice.name)) {
            image->SetSprite(engine::Sprite::Create(std::move(texture), choice.name));
        }
    }
    // The client may be reset and made anew: the click asks the one referred to at that moment.
    const Wallets wallet = choice.wallet;
    // The handler holds copies, because `choice` is only a loop reference and the click comes much
    // later.
    engine::Ref<WalletConnectClient> client = _walletConnect;
    const uint64_t token = button->OnClick().Add([client, wallet] {
        if (client) client->OpenDeepLink(wallet);
    });
    _buttons.emplace_back(object);
    _clicks.emplace_back(button, token);
}

void ChooseWalletScreen::OnDestroy() {
    // A lambda has no owner to be removed by, hence the stored tokens.
    for (auto& [button, token] : _clicks)
        if (button) button->OnClick().Remove(token);
}

std::vector<engine::GameObject*> ChooseWalletScreen::Buttons() const {
    std::vector<engine::GameObject*> out;
    for (const engine::Ref<engine::GameObject>& b : _buttons)
        if (b) out.push_back(b.Get());
    return out;
}

} // namespace VeyraSDK::Scripts::UI
