#pragma once
// The wallet-session road of a headless run, printed so it can be checked from a shell: a wallet restored from
// an earlier run, --connect-wallet pressing connect as the panel's button does once the SDK is up and waiting
// for the wallet's answer (on a desktop without a wallet app, the panel shows the code for the phone's wallet
// to scan meanwhile), --sign-message asking the connected wallet to sign a text, --disconnect-wallet ending the
// session. It lives through the levels: a chain the wallet switches to, or the wallet ending the session, is
// printed when it happens. --connect-wallet-after presses connect that many seconds after the SDK is up, so a
// press on a request the bridge has long dropped can be tried.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class HeadlessFrontend;
}

class HeadlessWalletSession {
public:
    // Real seconds the run waits for the SDK to come up, and for the wallet's answer.
    static constexpr int SDK_WAIT_SECONDS = 15;
    static constexpr int ANSWER_WAIT_SECONDS = 30;

    // signMessage: the --sign-message text, none for no signing.
    HeadlessWalletSession(std::ostream& out, bool connect, bool disconnect,
                          std::optional<std::string> signMessage = std::nullopt, int connectAfterSeconds = 0);
    ~HeadlessWalletSession();
    HeadlessWalletSession(const HeadlessWalletSession&) = delete;
    HeadlessWalletSession& operator=(const HeadlessWalletSession&) = delete;

    // Before the levels (and before the NFT list is awaited).
    void BeforeLevels(engine::HeadlessFrontend& frontend, bool sdkBound);

private:
    void Connect(engine::HeadlessFrontend& frontend);
    void Disconnect(engine::HeadlessFrontend& frontend);
    void SignMessage(engine::HeadlessFrontend& frontend);
    void OnConnected(int32_t chainId);
    void Unsubscribe();

    std::ostream& _out;
    bool _connect;
    int _connectAfterSeconds;
    bool _disconnect;
    bool _connected = false;
    bool _disconnected = false;
    bool _rejected = false;
    std::string _refusal; // why the SDK itself refused an approval
    std::optional<std::string> _signMessage;
    int32_t _shownChain = 0; // the chain of the last connection line, 0 before one
    std::vector<uint64_t> _tokens;
    uint64_t _popupOpened = 0;
};
