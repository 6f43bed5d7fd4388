/*
 * Ties the button on its own object to a link: Awake subscribes OnClick, OnDestroy removes that
 * same subscription, and each click picks the link by the platform given at construction.
 */
#include "sdk/core/SendToUrlBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Button.h"

namespace VeyraSDK::Scripts {

SendToUrlBehaviour::SendToUrlBehaviour(std::string urlToSendIOS, std::string urlToSendAndroid,
                                       engine::UrlOpener* opener, engine::RuntimePlatform platform)
    : _urlToSendIOS(std::move(urlToSendIOS)),
      _urlToSendAndroid(std::move(urlToSendAndroid)),
      _opener(opener),
      _platform(platform) {}

void SendToUrlBehaviour::Awake() {
    // An object without a button gets no subscription, and OnDestroy then skips it likewise.
    if (engine::Button* button = GetGameObject().GetComponent<engine::Button>())
        button->OnClick().Add(this, &SendToUrlBehaviour::OnClick);
}

void SendToUrlBehaviour::OnDestroy() {
    if (engine::Button* button = GetGameObject().GetComponent<engine::Button>())
        button->OnClick().Remove(this, &SendToUrlBehaviour::OnClick);
}

void SendToUrlBehaviour::OnClick() {
    // With no opener, a click does nothing.
    if (!_opener) return;
    _opener->OpenURL(_platform == engine::RuntimePlatform::Android ? _urlToSendAndroid : _urlToSendIOS);
}

} // namespace VeyraSDK::Scripts
