#pragma once
// The backend client core: one RPC client, a main queue (transport opening, login) worked by the main loop,
// a request queue (balances, reward windows, analytics) worked by the queue executor after login, the
// session state and the events through which the SDK learns what happened. SolvoPlatformClient is the
// process-wide face of one instance; tests build their own with a fake service, clock and sleeper.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Event.h"
#include "platform/client/Clock.h"
#include "platform/client/ISolvoService.h"
#include "platform/client/RequestHandler.h"
#include "platform/client/SolvoPlatformConfig.h"
#include "platform/client/SolvoPlatformUtils.h"
#include "platform/client/TimerService.h"
#include "platform/client/TrackAnalyticsEventsRequestHandler.h"

namespace Solvo::Platform {

using RequestHandlers::MakeTrackOwner;
using RequestHandlers::RequestHandler;
using RequestHandlers::RequestStatus;
using RequestHandlers::TrackAnalyticsEventsRequestHandler;
using RequestHandlers::TrackOwner;
using RequestHandlers::TrackResult;
using HandlerPtr = std::shared_ptr<RequestHandler>;

struct PlatformClientOptions {
    std::shared_ptr<IClock> clock;                   // default: the system clock
    std::shared_ptr<ISleeper> sleeper;               // default: real waits
    SolvoServiceFactory serviceFactory;              // makes the RPC client at Initialize
    std::function<void(const std::string&)> console; // default: standard output
    int requestTimeoutMs = 30000;
};

class PlatformClient {
public:
    static constexpr Milliseconds POLL_INTERVAL{100};
    static constexpr int MAX_BACKOFF_SECONDS = 16;
    // What the console prints where a line names the session id: it is the bearer of every call.
    static constexpr const char* HIDDEN_SESSION_ID = "(hidden)";

    explicit PlatformClient(PlatformClientOptions options);
    ~PlatformClient();
    PlatformClient(const PlatformClient&) = delete;
    PlatformClient& operator=(const PlatformClient&) = delete;

    void Initialize(EnvironmentMode env, bool debugMode);
    void OpenTransport();
    void Login(VQClient::LoginRequest request);
    void GetTokenBalances(std::string walletAddress, std::string nftId);
    void GetRewardingWindow(std::string nftId);
    // Packs the events into analytics requests of at most MaxAnalyticsEventBatchCount, topping up requests of the
    // same owner that still wait unsent first; empties the list and returns the requests it created. The owner
    // hears how every attempt of its requests ended; the client alone sends a request again.
    std::vector<std::shared_ptr<TrackAnalyticsEventsRequestHandler>> TrackAnalyticsEvent(
        std::vector<VQClient::AnalyticsEvent>& analyticsEvents, const TrackOwner& owner = nullptr);
    // Stops both loops (a running call is aborted and the loops are joined) and disposes the RPC client.
    void Close();

    bool Initialized() const { return _initialized.load(); }
    bool LoggedIn() const { return _loggedIn.load(); }
    int64_t ServerTimeMs() const;
    Utilities::UtcDateTime ServerTime() const;
    VQClient::LoginResponse LoginResponse() const;
    std::string SessionID() const;

    // Raised on the loop that ran the request, never on the frame loop.
    engine::Event<HandlerPtr> RequestFailedEvent;
    engine::Event<HandlerPtr> RequestSucceededEvent;
    engine::Event<> LoginSuccessfulEvent;
    engine::Event<RequestStatus> LoginFailedEvent;
    engine::Event<bool> OpenTransportCompletedEvent;
    engine::Event<std::string, std::string, RequestStatus> TokenBalanceRequestResulted;
    engine::Event<std::string, int64_t, RequestStatus> RewardingWindowRequestResulted;

    // Completion entry points of the request handlers.
    void OnLoginRequestCompleted(RequestStatus status);
    void OnOpenTransportCompleted(bool success);
    void OnTokenBalanceRequestCompleted(const std::string& nftId, const std::string& balance, RequestStatus status);
    void OnRewardingWindowRequestCompleted(const std::string& nftId, int64_t seconds, RequestStatus status);

    // What the handlers use. Every call holds the one RPC lock: the two loops never run two calls at once.
    ISleeper& Sleeper() { return *_sleeper; }
    TimerService& Timers() { return _timers; }
    int RequestTimeoutMs() const { return _requestTimeoutMs; }
    void Console(const std::string& line) const;
    void SetInitialized(bool value) { _initialized.store(value); }
    std::atomic<bool>& WaitingForLogin() { return _waitingForLogin; }
    void SetLoginResponse(const VQClient::LoginResponse& response);
    void CallOpenTransport(std::stop_token stop);
    VQClient::LoginResponse CallLogin(const VQClient::LoginRequest& request, std::stop_token stop);
    bool CallTrackEvents(const std::string& sessionID, const std::vector<VQClient::AnalyticsEvent>& events,
                         std::stop_token stop);
    VQClient::TokenBalance CallGetTokenBalance(const std::string& sessionID, const std::string& walletAddr,
                                               const std::string& nftID, std::stop_token stop);
    VQClient::RewardingWindow CallGetRewardingWindow(const std::string& sessionID, const std::string& nftID,
                                                     std::stop_token stop);

    // State for tests and tools.
    bool MainLoopRunning() const { return _mainLoopRunning.load(); }
    bool QueueExecutorRunning() const { return _queueExecutorRunning.load(); }
    bool HasClient() const;
    int FailedQueueExecutionAttempts() const { return _failedQueueExecutionAttempts.load(); }
    std::vector<HandlerPtr> MainQueueSnapshot() const;
    std::vector<HandlerPtr> RequestQueueSnapshot() const;
    // Puts a handler of any kind on the request queue (tests use it for hand-made handlers).
    void EnqueueRequest(HandlerPtr handler);

private:
    void MainLoop(std::stop_token stop);
    void QueueExecutor(std::stop_token stop);
    void StartQueueExecutor();
    void RaiseResult(const HandlerPtr& handler, bool kept);
    void RetryLater(const HandlerPtr& handler);
    // Removes the finished head from the request queue, then raises its event.
    void Drop(const HandlerPtr& head);
    // Acts on the head's final status: removes it or readies it again, and raises its event.
    void HandleOutcome(const HandlerPtr& head, bool& applyTimeout);
    // A handler of exactly that class that has not finished yet.
    template <class T> static bool HasPendingElementOfType(const std::deque<HandlerPtr>& queue);
    ISolvoService& Service();
    // Makes the RPC client if there is none; logs and throws a not-open failure when that fails.
    void CreateClientLocked();

    std::shared_ptr<IClock> _clock;
    std::shared_ptr<ISleeper> _sleeper;
    SolvoServiceFactory _serviceFactory;
    std::function<void(const std::string&)> _console;
    int _requestTimeoutMs;
    TimerService _timers; // before the queues: the handlers in them stop their timers as they go

    std::atomic<bool> _initialized{false};
    std::atomic<bool> _debugMode{false};
    std::atomic<bool> _loggedIn{false};
    std::atomic<bool> _waitingForLogin{false};
    std::atomic<int32_t> _failedQueueExecutionAttempts{0};
    std::atomic<int64_t> _deltaTimeWithServerMs{0};

    mutable std::mutex _mainQueueLock;
    std::deque<HandlerPtr> _mainRequestQueue;
    mutable std::mutex _requestQueueLock;
    std::deque<HandlerPtr> _requestQueue;

    std::mutex _lifecycleLock; // Initialize and Close
    std::jthread _mainRequestHandler;
    std::mutex _executorLock; // _queueExecutionTask: started by the main loop, stopped by Close
    std::jthread _queueExecutionTask;
    std::atomic<bool> _mainLoopRunning{false};
    std::atomic<bool> _queueExecutorRunning{false};
    mutable std::mutex _mainLoopFailureLock;
    std::string _mainLoopFailure;

    mutable std::mutex _rpcLock; // the one RPC client carries one call at a time
    std::unique_ptr<ISolvoService> _vqClient;

    mutable std::mutex _loginResponseLock;
    VQClient::LoginResponse _loginResponse;
};

} // namespace Solvo::Platform
