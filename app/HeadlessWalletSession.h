#pragma once
// The wallet-session road of a headless run, printed so it can be checked from a shell: a wallet restored from
// an earlier run, --connect-wallet pressing connect as the panel's button does once the SDK is up and waiting
// for the wallet's answer (on a desktop without a wallet app, the panel shows the code for the phone's wallet
// to scan meanwhile), --disconnect-wallet ending the session.
#include <cstdint>
#include <iosfwd>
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

    HeadlessWalletSession(std::ostream& out, bool connect, bool disconnect);
    ~HeadlessWalletSession();
    HeadlessWalletSession(const HeadlessWalletSession&) = delete;
    HeadlessWalletSession& operator=(const HeadlessWalletSession&) = delete;

    // Before the levels (and before the NFT list is awaited).
    void BeforeLevels(engine::HeadlessFrontend& frontend, bool sdkBound);

private:
    void Connect(engine::HeadlessFrontend& frontend);
    void Disconnect(engine::HeadlessFrontend& frontend);
    void Unsubscribe();

    std::ostream& _out;
    bool _connect;
    bool _disconnect;
    bool _connected = false;
    bool _disconnected = false;
    bool _rejected = false;
    std::string _refusal; // why the SDK itself refused an approval
    std::vector<uint64_t> _tokens;
    uint64_t _popupOpened = 0;
};
