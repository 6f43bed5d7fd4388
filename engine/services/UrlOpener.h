#pragma once

#include <sys/types.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/DeploymentSettings.h"
#include "engine/services/ServiceLog.h"

namespace engine {

class WebClient;

// The platform's URL opener. A URL is handed to the opener command as one argument of an
// argument vector, never through a shell. Wallet links ("wc:" URIs, or deep links carrying one in
// "uri=") follow the walletOpener setting. Headless mode records URLs instead of opening them.
// URLs are not logged: a wallet link carries the session's key.
class UrlOpener {
public:
    enum class Mode { Desktop, Headless };

    struct Options {
        Mode mode = Mode::Desktop;
        std::vector<std::string> systemOpener = {"xdg-open"};
        WalletOpenerSettings wallet;
        ServiceLog log;
    };

    // web is needed only for the "http" wallet route; it must outlive the opener.
    UrlOpener(Options options, WebClient* web);
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // False when the URL is refused or cannot be handed on.
    bool OpenURL(std::string_view url);
    // Every URL accepted so far, in order.
    const std::vector<std::string>& OpenedUrls() const { return _opened; }
    // Reaps opener processes that have finished; call once per frame.
    void Update();
    // Waits (up to the time given) for the launched opener processes to end.
    bool WaitForChildren(double seconds);

    static bool IsValidUrl(std::string_view url, std::string* error);
    static bool IsWalletLink(std::string_view url);

private:
    bool Spawn(const std::vector<std::string>& argv);
    bool PostToWallet(const std::string& url);

    Options _options;
    WebClient* _web;
    std::vector<std::string> _opened;
    std::vector<pid_t> _children;
};

} // namespace engine
