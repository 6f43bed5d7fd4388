#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/services/DeviceInfo.h"

namespace engine {
class UrlOpener;
}

namespace VeyraSDK::Scripts {

// A button that opens one of two links: the Android one on Android, the iOS one everywhere else.
class SendToUrlBehaviour : public engine::Component {
public:
    SendToUrlBehaviour(std::string urlToSendIOS, std::string urlToSendAndroid, engine::UrlOpener* opener,
                       engine::RuntimePlatform platform);
    void Awake() override;
    void OnDestroy() override;
    void OnClick();

private:
    std::string _urlToSendIOS;
    std::string _urlToSendAndroid;
    engine::UrlOpener* _opener;
    engine::RuntimePlatform _platform;
};

} // namespace VeyraSDK::Scripts
