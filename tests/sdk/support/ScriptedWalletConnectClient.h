#pragma once
// A wallet-session client that tests drive by hand: it records what the SDK asked of it, and the test says
// when the client is prepared, when the wallet approves and when the session ends. Register it as a template
// with Register(templates) and give the orchestrator ScriptedWalletConnectClient::TEMPLATE.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "sdk/core/WalletConnectClient.h"

namespace sdk_test_support {

class ScriptedWalletConnectClient : public VeyraSDK::Scripts::WalletConnectClient {
public:
    static constexpr const char* TEMPLATE = "Test/ScriptedWalletConnect";

    // What every client of the template does, shared by all the clients one test makes.
    struct Script {
        bool prepareOnInitialize = false; // raise WalletPrepared inside Initialize
        bool disconnectAnswers = true;    // Disconnect raises SessionDisconnected at once
        bool requestLive = true;          // what RequestIsLive answers
        int initializeCalls = 0;
        int deepLinks = 0;
        int disconnectCalls = 0;
        int clientsMade = 0;
        int clientsDestroyed = 0;
        std::vector<std::string> calls; // "initialize", "deeplink", "disconnect", "quit", "destroy"
        std::vector<VeyraSDK::Scripts::WalletRequest> requests; // what SendRequest was asked, in order
        VeyraSDK::Scripts::WalletAnswer answer;                 // what SendRequest answers at once
    };

    static void Register(engine::Templates& templates, Script& script) {
        templates.Register(
            TEMPLATE, [&script](engine::GameObject& root) { root.AddComponent<ScriptedWalletConnectClient>(script); });
    }

    explicit ScriptedWalletConnectClient(Script& script) : _script(script) { ++_script.clientsMade; }

    void Initialize() override {
        ++_script.initializeCalls;
        _script.calls.push_back("initialize");
        _uri = "wc:topic-" + std::to_string(_script.clientsMade) + "@1?bridge=ws%3A%2F%2Fbridge&key=00";
        if (_script.prepareOnInitialize) Prepare();
    }
    std::string ConnectionUri() const override { return _uri; }
    void OpenDeepLink() override {
        ++_script.deepLinks;
        _script.calls.push_back("deeplink");
    }
    void OpenDeepLink(VeyraSDK::Scripts::Wallets) override { OpenDeepLink(); }
    bool RequestIsLive() const override { return _script.requestLive; }
    void Disconnect() override {
        ++_script.disconnectCalls;
        _script.calls.push_back("disconnect");
        if (_script.disconnectAnswers) EndSession();
    }
    void SendRequest(VeyraSDK::Scripts::WalletRequest request,
                     std::function<void(VeyraSDK::Scripts::WalletAnswer)> done) override {
        _script.requests.push_back(std::move(request));
        done(_script.answer);
    }
    void OnApplicationQuit() override { _script.calls.push_back("quit"); }
    void OnDestroy() override {
        ++_script.clientsDestroyed;
        _script.calls.push_back("destroy");
    }

    // What the test makes happen.
    void Prepare() { WalletPrepared.Invoke(); }
    void Approve(std::vector<std::string> accounts, int chainId, int networkId = 1,
                 std::string metadataUrl = "https://wallet.example") {
        VeyraSDK::Scripts::WalletConnectSession session;
        session.Accounts = std::move(accounts);
        session.ChainId = chainId;
        session.NetworkId = networkId;
        session.ConnectionUri = _uri;
        session.WalletMetadataUrl = std::move(metadataUrl);
        SessionConnected.Invoke(this, session);
    }
    void EndSession() { SessionDisconnected.Invoke(this); }
    void EndSessionFromTheWallet() {
        _endedByWallet = true;
        SessionDisconnected.Invoke(this);
    }
    void Update(std::vector<std::string> accounts, int chainId) {
        VeyraSDK::Scripts::WalletConnectSession session;
        session.Accounts = std::move(accounts);
        session.ChainId = chainId;
        session.ConnectionUri = _uri;
        SessionUpdated.Invoke(this, session);
    }
    void Reject(std::string message = "User rejected the session") { SessionRejected.Invoke(this, message); }

private:
    Script& _script;
    std::string _uri;
};

} // namespace sdk_test_support
