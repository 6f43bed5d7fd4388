#pragma once
// The wallet-session client (either protocol, v1 over a bridge or v2 over a relay) as the orchestrator uses it: a
// component the orchestrator instantiates from a template as a child of its own object, and destroys and makes anew on
// every reset. Everything here runs on the frame loop; implementations raise their events there. A handler may end the
// client (the orchestrator resets it on a session end): raise an event last and touch nothing of the client
// after it returns unless IsDestroyed() says it is still there.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/services/PictureDecoder.h"
#include "sdk/core/WalletRequests.h"

namespace VeyraSDK::Scripts {

// The wallet apps the client knows; its default-wallet setting holds one of these.
enum class Wallets : int32_t { None = 0, MetaMask = 1, Trust = 2 };

// What an approved session lets the SDK read.
struct WalletConnectSession {
    std::vector<std::string> Accounts; // the first is the wallet address; may be empty from a faulty wallet
    int32_t ChainId = 0;               // 137 is Polygon
    int32_t NetworkId = 0;
    std::string ConnectionUri;     // never logged: it carries the session key
    std::string WalletMetadataUrl; // the wallet's own metadata URL
};

// One wallet app of the wallet registry that the client knows, as a chooser shows it.
struct WalletChoice {
    Wallets wallet = Wallets::None;
    std::string name;
    std::optional<engine::DecodedPicture> icon; // the entry's medium-size icon; none when it could not be loaded
};

class WalletConnectClient : public engine::Component {
public:
    // The client made itself ready: it chose its default wallet and its bridge is ready, so a deep link may be
    // opened. Never raised with the default wallet None or when no registry entry matches. An instance event:
    // a client torn down by a reset cannot reach the orchestrator any more.
    engine::Event<> WalletPrepared;
    // (sender, session): the wallet approved.
    engine::Event<WalletConnectClient*, WalletConnectSession> SessionConnected;
    // (sender): the wallet or the SDK ended the session.
    engine::Event<WalletConnectClient*> SessionDisconnected;
    // (sender, the wallet's message): the wallet refused the session. The client then starts a fresh session by
    // itself, so the next deep link asks again.
    engine::Event<WalletConnectClient*, std::string> SessionRejected;
    // (sender, session): the wallet changed the accounts or the chain of the connected session.
    engine::Event<WalletConnectClient*, WalletConnectSession> SessionUpdated;

    // Starts a fresh session (new handshake topic and key) with the template's settings; prepares the default
    // wallet and, with the wait flag set, connects to the bridge and waits for the wallet's approval.
    virtual void Initialize() = 0;
    // "wc:<topic>@1?bridge=<bridge>&key=<hex key>", each value URL-encoded.
    virtual std::string ConnectionUri() const = 0;
    // Hands the connection URI to the platform's URL opener (the wallet app opens).
    virtual void OpenDeepLink() = 0;
    // Makes that wallet the selected one first.
    virtual void OpenDeepLink(Wallets wallet) = 0;
    // Ends the session at the bridge; SessionDisconnected follows.
    virtual void Disconnect() = 0;
    // The registry's entries of the wallets this client knows, in the registry's key order, with their icons.
    // FetchWalletList starts the fetch (once); WalletListReady says it has ended, with or without entries; a
    // client without a registry never gets ready.
    virtual void FetchWalletList() {}
    virtual bool WalletListReady() const { return false; }
    virtual std::vector<WalletChoice> WalletList() const { return {}; }
    // The prepared session request can still reach the wallet if a deep link opened it now: a bridge or relay drops
    // an undelivered message after its time to live, and a wallet opened on a dropped request waits for good.
    virtual bool RequestIsLive() const { return true; }
    // The text form of the client as a sender in log lines.
    virtual std::string SenderText() const { return Name(); }
    // Asks the wallet of the connected session; done runs once, on the frame loop, with the wallet's result or
    // why there is none. A client that cannot ask answers at once.
    virtual void SendRequest(WalletRequest request, std::function<void(WalletAnswer)> done) {
        done(WalletAnswer{false, nullptr, "this wallet session cannot send requests"});
    }
    // True once the wallet (not the SDK) ended the session, so SessionDisconnected's handlers can tell.
    bool EndedByWallet() const { return _endedByWallet; }

protected:
    bool _endedByWallet = false;
};

} // namespace VeyraSDK::Scripts
