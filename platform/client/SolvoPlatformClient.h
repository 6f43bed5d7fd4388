/*
 * Gives the SDK static access to one shared PlatformClient. Each call looks up the current
 * instance and forwards to it, so no state is kept here. Configure belongs before Initialize and
 * before any event subscription, because it replaces the instance together with its queues,
 * session and events.
 */
#pragma once
// The process-wide backend client: the static API forwards to one PlatformClient.
#include "platform/client/PlatformClient.h"

namespace Solvo::Platform {

struct SolvoPlatformClient {
    // Replaces the process-wide client (the app does this once at start-up, with the real service).
    static void Configure(PlatformClientOptions options);
    // The reference is valid only until the next Configure, which destroys the object behind it;
    // fetch it again instead of storing it.
    static PlatformClient& Instance();

    static void Initialize(EnvironmentMode env, bool debugMode) { Instance().Initialize(env, debugMode); }
    static void OpenTransport() { Instance().OpenTransport(); }
    static void Login(VQClient::LoginRequest request) { Instance().Login(std::move(request)); }
    static void GetTokenBalances(std::string walletAddress, std::string nftId) {
        Instance().GetTokenBalances(std::move(walletAddress), std::move(nftId));
    }
    static void GetRewardingWindow(std::string nftId) { Instance().GetRewardingWindow(std::move(nftId)); }
    // The caller's list is emptied by the call, as the reference is passed straight through.
    static std::vector<std::shared_ptr<TrackAnalyticsEventsRequestHandler>> TrackAnalyticsEvent(
        std::vector<VQClient::AnalyticsEvent>& analyticsEvents, const TrackOwner& owner = nullptr) {
        return Instance().TrackAnalyticsEvent(analyticsEvents, owner);
    }
    // The closed instance stays in place, so the getters and events below still reach it until
    // Configure replaces it.
    static void Close() { Instance().Close(); }
    static bool Initialized() { return Instance().Initialized(); }
    static Utilities::UtcDateTime ServerTime() { return Instance().ServerTime(); }
    static int64_t ServerTimeMs() { return Instance().ServerTimeMs(); }
    static VQClient::LoginResponse LoginResponse() { return Instance().LoginResponse(); }

    // The event accessors return references into the current instance. A handler subscribed before
    // Configure stays with the old client and hears nothing from the new one.
    static engine::Event<HandlerPtr>& RequestFailedEvent() { return Instance().RequestFailedEvent; }
    static engine::Event<HandlerPtr>& RequestSucceededEvent() { return Instance().RequestSucceededEvent; }
    static engine::Event<>& LoginSuccessfulEvent() { return Instance().LoginSuccessfulEvent; }
    static engine::Event<RequestStatus>& LoginFailedEvent() { return Instance().LoginFailedEvent; }
    static engine::Event<bool>& OpenTransportCompletedEvent() { return Instance().OpenTransportCompletedEvent; }
    static engine::Event<std::string, std::string, RequestStatus>& TokenBalanceRequestResulted() {
        return Instance().TokenBalanceRequestResulted;
    }
    static engine::Event<std::string, int64_t, RequestStatus>& RewardingWindowRequestResulted() {
        return Instance().RewardingWindowRequestResulted;
    }
};

} // namespace Solvo::Platform
