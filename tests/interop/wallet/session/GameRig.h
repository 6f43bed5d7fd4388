#pragma once
// What a wallet-session client of either protocol uses of one game against the dev stack: an engine with its log
// captured (the SDK's logger writes to it), web requests, and the URL opener that hands "wc:" links to the stack's
// wallet, which starts reset; then the frame loop, the events the client raised, and a connect through a deep link.
// Each protocol's rig derives from it, makes its client, calls Listen and adds the events of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletConnectClient.h"
#include "tests/interop/wallet/session/StackAdmin.h"

namespace wallet_rig {

template <typename Client> struct GameRig {
    engine::DeploymentSettings settings = stack_admin::StackSettings();
    std::string walletAdmin;
    engine::Engine engine{engine::EngineConfig{0x5EED, false}};
    engine::LogCapture capture{engine.GetLog()};
    std::unique_ptr<engine::WebClient> web;
    std::unique_ptr<engine::UrlOpener> opener;
    Client* client = nullptr;
    std::vector<std::string> events;
    std::string rejected;

    // wallet: the stack's wallet service that plays the phone's; patience: how long Until waits by default.
    GameRig(const std::string& wallet, double patience) : walletAdmin(settings.Admin(wallet)), _patience(patience) {
        // The client logs through its engine's SDK.
        VeyraSDK::Scripts::SdkLogger& logger = VeyraSDK::Scripts::VeyraSdk::Of(engine).Logger();
        logger.SetTarget(&engine.GetLog());
        logger.EnableVerboseLogging();
        engine::WebClient::Options webOptions;
        webOptions.caFile = settings.CaFile();
        webOptions.queue = &engine.GetMainThreadQueue();
        web = std::make_unique<engine::WebClient>(webOptions);
        engine::UrlOpener::Options openerOptions;
        openerOptions.mode = engine::UrlOpener::Mode::Headless;
        openerOptions.wallet = settings.WalletOpener();
        opener = std::make_unique<engine::UrlOpener>(openerOptions, web.get());
        stack_admin::Admin(walletAdmin + "/reset", nlohmann::json::object());
    }
    ~GameRig() { VeyraSDK::Scripts::VeyraSdk::Of(engine).Logger().SetTarget(nullptr); }
    GameRig(const GameRig&) = delete;
    GameRig& operator=(const GameRig&) = delete;

    // The events both protocols' rigs record alike, on a freshly made client: "prepared", and "rejected" with the
    // wallet's message.
    void Listen() {
        client->WalletPrepared.Add([this] { events.push_back("prepared"); });
        client->SessionRejected.Add([this](VeyraSDK::Scripts::WalletConnectClient*, std::string message) {
            events.push_back("rejected");
            rejected = message;
        });
    }
    void Frame() {
        opener->Update();
        engine.Frame(0.016);
    }
    // Frames until the condition holds; loopback peers answer in well under a second.
    bool Until(const std::function<bool()>& done) { return Until(done, _patience); }
    bool Until(const std::function<bool()>& done, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool Saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    nlohmann::json WalletState() { return stack_admin::Admin(walletAdmin + "/state"); }
    void Connect() {
        ASSERT_TRUE(Until([&] { return Saw("prepared"); })) << "the client never got ready";
        client->OpenDeepLink();
        ASSERT_TRUE(Until([&] { return Saw("connected"); })) << "no approval arrived";
    }

private:
    double _patience;
};

} // namespace wallet_rig
