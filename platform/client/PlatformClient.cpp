/*
 * Sends requests to the backend from two queues, each worked from the front by its own polling
 * thread. The main queue carries transport openings and logins and drops each after one pass; the
 * request queue waits for a login and keeps a request at its front for another try after a
 * time-out, an unknown error or an expired session. A successful login starts the second thread
 * and, if the answer has a time, sets the server clock offset. Service calls meet at _rpcLock,
 * which also guards the service object. RaiseResult passes outcomes on as events, with no queue
 * lock held.
 */
#include "platform/client/PlatformClient.h"

#include <cstdio>

#include "platform/client/LoginRequestHandler.h"
#include "platform/client/OpenTransportRequestHandler.h"
#include "platform/client/RewardingWindowRequestHandler.h"
#include "platform/client/RpcText.h"
#include "platform/client/TokenBalanceRequestHandler.h"
#include "platform/rpc/TTransportException.h"

namespace Solvo::Platform {

using namespace RequestHandlers;

namespace {

// A time span as "[-][d.]hh:mm:ss[.fffffff]", the fraction only when there is one.
std::string FormatTimeSpan(int64_t ms) {
    // For example, 90061001 gives "1.01:01:01.0010000" and -1500 gives "-00:00:01.5000000".
    const bool negative = ms < 0;
    // One is added before negating and again afterwards, because the lowest int64_t has no
    // positive counterpart and negating it directly would overflow.
    const uint64_t total = negative ? uint64_t(-(ms + 1)) + 1 : uint64_t(ms);
    const uint64_t days = total / 86400000;
    const unsigned hours = unsigned(total / 3600000 % 24), minutes = unsigned(total / 60000 % 60);
    const unsigned seconds = unsigned(total / 1000 % 60), millis = unsigned(total % 1000);
    std::string text = negative ? "-" : "";
    char buffer[64];
    if (days > 0) {
        std::snprintf(buffer, sizeof(buffer), "%llu.", static_cast<unsigned long long>(days));
        text += buffer;
    }
    std::snprintf(buffer, sizeof(buffer), "%02u:%02u:%02u", hours, minutes, seconds);
    text += buffer;
    if (millis > 0) {
        std::snprintf(buffer, sizeof(buffer), ".%03u0000", millis);
        text += buffer;
    }
    return text;
}

// Guards the joins: a thread that joins itself would never finish, and a subscriber may call Close
// from one of the loops.
bool OnThread(const std::jthread& thread) { return thread.joinable() && thread.get_id() == std::this_thread::get_id(); }

} // namespace

// A missing clock or sleeper is replaced by the real one. _timers is built from *_sleeper, so
// _sleeper has to stay declared before it in the class: members are initialized in that order.
PlatformClient::PlatformClient(PlatformClientOptions options)
    : _clock(options.clock ? std::move(options.clock) : std::make_shared<SystemClock>()),
      _sleeper(options.sleeper ? std::move(options.sleeper) : std::make_shared<RealSleeper>()),
      _serviceFactory(std::move(options.serviceFactory)),
      _console(std::move(options.console)),
      _requestTimeoutMs(options.requestTimeoutMs),
      _timers(*_sleeper) {}

PlatformClient::~PlatformClient() {
    Close();
    // Close leaves a loop that called it running; by now nobody else can, so wait for it.
    if (_mainRequestHandler.joinable() && !OnThread(_mainRequestHandler)) _mainRequestHandler.join();
    if (_queueExecutionTask.joinable() && !OnThread(_queueExecutionTask)) _queueExecutionTask.join();
}

// Runs on whichever thread logs, at times with client locks held (Close logs under _lifecycleLock
// and _rpcLock), so a _console callback must not call back into the client.
void PlatformClient::Console(const std::string& line) const {
    if (_console) {
        _console(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The caller holds the lock of the queue it passes. Types are compared exactly, so a handler
// derived from T would not count.
template <class T> bool PlatformClient::HasPendingElementOfType(const std::deque<HandlerPtr>& queue) {
    for (const HandlerPtr& handler : queue) {
        if (!handler) continue;
        const RequestHandler& element = *handler;
        if (typeid(element) != typeid(T)) continue;
        // The head that has just finished is reported before it leaves the queue; a request made from that
        // report (a transport opening after a failed one) must not be mistaken for a duplicate.
        const RequestStatus status = handler->Status();
        if (status == RequestStatus::ReadyToSend || status == RequestStatus::WaitingForAnswer) return true;
    }
    return false;
}

// ---- lifecycle

void PlatformClient::Initialize(EnvironmentMode env, bool debugMode) {
    (void)env; // the endpoint does not depend on it
    std::lock_guard lifecycle(_lifecycleLock);
    // This is set by a successful opening, not here, so until then a repeated call comes through,
    // finds the loop running and just tries to make the client again.
    if (Initialized()) return;
    if (!_mainLoopRunning.load()) {
        // A loop that has ended leaves a joinable thread behind; it is joined before the member
        // takes the new one.
        if (_mainRequestHandler.joinable() && !OnThread(_mainRequestHandler)) _mainRequestHandler.join();
        {
            std::lock_guard lock(_mainLoopFailureLock);
            _mainLoopFailure.clear();
        }
        // Set before the thread starts, since MainLoop clears it on its way out and a loop that
        // failed at once would otherwise be marked as running.
        _mainLoopRunning.store(true);
        _mainRequestHandler = std::jthread([this](std::stop_token stop) { MainLoop(stop); });
    }
    // Stored before the client is made, because CreateClientLocked hands it to the factory, also
    // on later tries.
    _debugMode.store(debugMode);
    std::lock_guard rpc(_rpcLock);
    try {
        CreateClientLocked();
    } catch (const std::exception&) {
        // Logged; every transport opening tries again, so the caller sees no exception.
    }
}

void PlatformClient::Close() {
    // Held to the end, so Initialize cannot start a new loop or client halfway through. The order
    // is stop, join, then dispose, so the service goes after the calls that use it.
    std::lock_guard lifecycle(_lifecycleLock);
    // Both at once: a call of one loop waiting for the RPC lock held by the other's call is not kept waiting
    // for that call's time-out.
    {
        std::lock_guard executor(_executorLock);
        _queueExecutionTask.request_stop();
    }
    _mainRequestHandler.request_stop();
    // _executorLock is free during this join: the main loop may be in StartQueueExecutor waiting
    // for it, and holding it here would block both.
    if (_mainRequestHandler.joinable() && !OnThread(_mainRequestHandler)) _mainRequestHandler.join();
    {
        // The main loop's last pass may have started a new executor after a login.
        std::lock_guard executor(_executorLock);
        _queueExecutionTask.request_stop();
    }
    if (_queueExecutionTask.joinable() && !OnThread(_queueExecutionTask)) _queueExecutionTask.join();
    // No call runs any more (unless Close came from a loop, whose call has ended): the timers' thread goes too.
    _timers.Shutdown();

    std::lock_guard rpc(_rpcLock);
    // Nothing to dispose on a second Close, or when the client was never made.
    if (!_vqClient) return;
    try {
        _vqClient->Dispose();
        _vqClient.reset();
        Console("Client is disconnected");
    } catch (...) {
        Console("[SolvoPlatformClient] HalvaneClient couldn't be disposed.");
        Console("Client is disconnected");
    }
}

bool PlatformClient::HasClient() const {
    // _rpcLock is held for the whole of a call, so this waits while one is running.
    std::lock_guard rpc(_rpcLock);
    return _vqClient != nullptr;
}

// ---- requests

void PlatformClient::OpenTransport() {
    std::lock_guard lock(_mainQueueLock);
    // A second call while one is pending adds nothing; the pending opening's report serves both.
    if (HasPendingElementOfType<OpenTransportRequestHandler>(_mainRequestQueue)) return;
    _mainRequestQueue.push_back(std::make_shared<OpenTransportRequestHandler>(*this));
    // The request is already queued and stays so; the log line gives the exception text that the
    // last loop left behind.
    if (!_mainLoopRunning.load()) {
        std::lock_guard failure(_mainLoopFailureLock);
        Console("[MAIN LOOP] Main Loop is not processing. (Open Transport)\n Exception: " + _mainLoopFailure);
    }
}

void PlatformClient::Login(VQClient::LoginRequest request) {
    std::lock_guard lock(_mainQueueLock);
    // The waiting login wins: the newer request is dropped with its data.
    if (HasPendingElementOfType<LoginRequestHandler>(_mainRequestQueue)) return;
    _mainRequestQueue.push_back(std::make_shared<LoginRequestHandler>(*this, std::move(request)));
}

void PlatformClient::GetTokenBalances(std::string walletAddress, std::string nftId) {
    EnqueueRequest(std::make_shared<TokenBalanceRequestHandler>(*this, std::move(walletAddress), std::move(nftId)));
}

void PlatformClient::GetRewardingWindow(std::string nftId) {
    EnqueueRequest(std::make_shared<RewardingWindowRequestHandler>(*this, std::move(nftId)));
}

// Duplicates are allowed, and requests may come before any login; QueueExecutor holds them until
// there is one.
void PlatformClient::EnqueueRequest(HandlerPtr handler) {
    std::lock_guard lock(_requestQueueLock);
    _requestQueue.push_back(std::move(handler));
}

// Takes the events and leaves the caller's vector empty. The result lists just the new requests,
// so it is empty when the waiting ones had room for everything. With a batch of 10, say, one
// waiting request of 8 and 25 new events, 2 top it up and three requests of 10, 10 and 3 are
// created.
std::vector<std::shared_ptr<TrackAnalyticsEventsRequestHandler>> PlatformClient::TrackAnalyticsEvent(
    std::vector<VQClient::AnalyticsEvent>& analyticsEvents, const TrackOwner& owner) {
    const size_t batch = size_t(SolvoPlatformConfig::MaxAnalyticsEventBatchCount);
    std::vector<std::shared_ptr<TrackAnalyticsEventsRequestHandler>> created;
    // Held throughout, so the executor cannot take a request while it is being topped up.
    std::lock_guard lock(_requestQueueLock);
    size_t next = 0;
    // Older requests that still wait unsent are filled first, so events keep their order.
    for (const HandlerPtr& handler : _requestQueue) {
        if (next == analyticsEvents.size()) break;
        auto* track = dynamic_cast<TrackAnalyticsEventsRequestHandler*>(handler.get());
        // Another owner's requests are left alone, and so is one already taken: its events may be
        // on the wire, and an addition could be lost with its success.
        if (!track || track->_owner != owner || track->_takenForSending ||
            track->Status() != RequestStatus::ReadyToSend)
            continue;
        while (track->_analyticsEvents.size() < batch && next < analyticsEvents.size()) {
            track->_analyticsEvents.push_back(std::move(analyticsEvents[next++]));
        }
    }
    while (next < analyticsEvents.size()) {
        const size_t count = std::min(batch, analyticsEvents.size() - next);
        std::vector<VQClient::AnalyticsEvent> events(std::make_move_iterator(analyticsEvents.begin() + next),
                                                     std::make_move_iterator(analyticsEvents.begin() + next + count));
        next += count;
        auto handler = std::make_shared<TrackAnalyticsEventsRequestHandler>(*this, std::move(events), owner);
        created.push_back(handler);
        _requestQueue.push_back(handler);
    }
    analyticsEvents.clear();
    return created;
}

std::vector<HandlerPtr> PlatformClient::MainQueueSnapshot() const {
    std::lock_guard lock(_mainQueueLock);
    return {_mainRequestQueue.begin(), _mainRequestQueue.end()};
}

std::vector<HandlerPtr> PlatformClient::RequestQueueSnapshot() const {
    std::lock_guard lock(_requestQueueLock);
    return {_requestQueue.begin(), _requestQueue.end()};
}

// ---- session

int64_t PlatformClient::ServerTimeMs() const { return _clock->UtcNowMs() - _deltaTimeWithServerMs.load(); }

Utilities::UtcDateTime PlatformClient::ServerTime() const {
    return SolvoPlatformUtils::FromMilliseconds(ServerTimeMs());
}

// Returns a copy made under the lock, so a later login does not change what the caller holds.
VQClient::LoginResponse PlatformClient::LoginResponse() const {
    std::lock_guard lock(_loginResponseLock);
    return _loginResponse;
}

std::string PlatformClient::SessionID() const {
    std::lock_guard lock(_loginResponseLock);
    return _loginResponse.SessionID();
}

void PlatformClient::SetLoginResponse(const VQClient::LoginResponse& response) {
    std::lock_guard lock(_loginResponseLock);
    _loginResponse = response;
}

// ---- calls

void PlatformClient::CreateClientLocked() {
    // The caller holds _rpcLock. Without a factory this does nothing, and Service then throws for
    // the missing client.
    if (_vqClient || !_serviceFactory) return;
    try {
        _vqClient = _serviceFactory(_debugMode.load());
    } catch (const std::exception& error) {
        Console(std::string("[SolvoPlatformClient] HalvaneClient couldn't be created. Exception: ") + error.what());
        // Factory errors take the same form as a missing client in Service, so callers of an
        // opening meet one NotOpen exception for both.
        throw Thrift::Transport::TTransportException(Thrift::Transport::TTransportException::ExceptionType::NotOpen,
                                                     std::string("The client could not be created: ") + error.what());
    }
}

// Call with _rpcLock held and use the reference no longer than that, because Close destroys the
// object under the same lock.
ISolvoService& PlatformClient::Service() {
    if (!_vqClient) {
        throw Thrift::Transport::TTransportException(Thrift::Transport::TTransportException::ExceptionType::NotOpen,
                                                     "The client is not initialized");
    }
    return *_vqClient;
}

void PlatformClient::CallOpenTransport(std::stop_token stop) {
    std::lock_guard rpc(_rpcLock);
    // A client that could not be made (an unreadable CA file, say) is tried again with each opening.
    CreateClientLocked();
    Service().OpenTransport(stop);
}

VQClient::LoginResponse PlatformClient::CallLogin(const VQClient::LoginRequest& request, std::stop_token stop) {
    // One service call at a time, whichever loop it comes from. Unlike an opening, this does not
    // make a missing client; it throws through Service.
    std::lock_guard rpc(_rpcLock);
    return Service().Login(request, stop);
}

bool PlatformClient::CallTrackEvents(const std::string& sessionID, const std::vector<VQClient::AnalyticsEvent>& events,
                                     std::stop_token stop) {
    std::lock_guard rpc(_rpcLock);
    return Service().TrackEvents(sessionID, events, stop);
}

VQClient::TokenBalance PlatformClient::CallGetTokenBalance(const std::string& sessionID, const std::string& walletAddr,
                                                           const std::string& nftID, std::stop_token stop) {
    std::lock_guard rpc(_rpcLock);
    return Service().GetTokenBalance(sessionID, walletAddr, nftID, stop);
}

VQClient::RewardingWindow PlatformClient::CallGetRewardingWindow(const std::string& sessionID, const std::string& nftID,
                                                                 std::stop_token stop) {
    std::lock_guard rpc(_rpcLock);
    return Service().GetRewardingWindow(sessionID, nftID, stop);
}

// ---- completion reports

void PlatformClient::OnLoginRequestCompleted(RequestStatus status) {
    if (status != RequestStatus::SuccessCompleted) {
        Console("Logged In Failed");
        LoginFailedEvent.Invoke(status);
        return;
    }
    // Set before the executor starts, since QueueExecutor passes over its queue while this is
    // false.
    _loggedIn.store(true);
    Console("Logged In Completed");
    // Raised before the offset moves: a subscriber reading ServerTime still sees the previous offset.
    LoginSuccessfulEvent.Invoke();
    // Does nothing if an executor is already running; that one resumes by itself now that
    // _loggedIn is true.
    StartQueueExecutor();
    const VQClient::LoginResponse response = LoginResponse();
    if (!response.isset.serverTime) {
        // No server time (or one of the wrong type, which the reader leaves unset): 1970 is no clock to keep.
        Console("Server Time: not in the login answer, the offset stays");
        Console("Delta Time: " + FormatTimeSpan(_deltaTimeWithServerMs.load()));
        return;
    }
    const int64_t serverTime = response.ServerTime();
    // The offset is local minus server: local 10000 and server 7000 store 3000, so at local 12000
    // ServerTimeMs gives 9000.
    _deltaTimeWithServerMs.store(_clock->UtcNowMs() - serverTime);
    const auto server = SolvoPlatformUtils::FromMilliseconds(serverTime);
    Console("Server Time: " + SolvoPlatformUtils::LongDate(server) + " " + SolvoPlatformUtils::LongTime(server));
    Console("Delta Time: " + FormatTimeSpan(_deltaTimeWithServerMs.load()));
}

void PlatformClient::StartQueueExecutor() {
    if (_queueExecutorRunning.load()) return;
    std::lock_guard executor(_executorLock);
    // Reached with a joinable thread when an earlier executor has ended, for example through an
    // exception; it is joined before being replaced.
    if (_queueExecutionTask.joinable() && !OnThread(_queueExecutionTask)) _queueExecutionTask.join();
    _queueExecutorRunning.store(true);
    _queueExecutionTask = std::jthread([this](std::stop_token stop) { QueueExecutor(stop); });
    Console("Queue Execution Started.");
}

void PlatformClient::OnOpenTransportCompleted(bool success) { OpenTransportCompletedEvent.Invoke(success); }

void PlatformClient::OnTokenBalanceRequestCompleted(const std::string& nftId, const std::string& balance,
                                                    RequestStatus status) {
    TokenBalanceRequestResulted.Invoke(nftId, balance, status);
}

void PlatformClient::OnRewardingWindowRequestCompleted(const std::string& nftId, int64_t seconds,
                                                       RequestStatus status) {
    RewardingWindowRequestResulted.Invoke(nftId, seconds, status);
}

// kept tells the handler whether it stays queued for another try, and the handler hears of the
// result before the subscribers do. Callers hold no queue lock here, so a subscriber can add new
// requests. A status that is not an outcome raises no event.
void PlatformClient::RaiseResult(const HandlerPtr& handler, bool kept) {
    handler->OnQueueResult(kept);
    switch (handler->Status()) {
    case RequestStatus::SuccessCompleted:
        RequestSucceededEvent.Invoke(handler);
        break;
    case RequestStatus::FailedTimeOut:
    case RequestStatus::FailedInvalidData:
    case RequestStatus::FailedUnknown:
    case RequestStatus::FailedSessionExpired:
        RequestFailedEvent.Invoke(handler);
        break;
    default:
        break;
    }
}

// ---- loops

void PlatformClient::MainLoop(std::stop_token stop) {
    try {
        while (!stop.stop_requested()) {
            HandlerPtr head;
            {
                std::lock_guard lock(_mainQueueLock);
                // The head is read but not removed, so while it is being sent the duplicate checks
                // in OpenTransport and Login still find it.
                if (!_mainRequestQueue.empty()) head = _mainRequestQueue.front();
            }
            if (!head) {
                _sleeper->SleepFor(POLL_INTERVAL, stop);
                continue;
            }
            head->SendRequest(stop);
            // Main-queue requests are never retried here: the login driver decides what follows.
            RaiseResult(head, false);
            {
                std::lock_guard lock(_mainQueueLock);
                if (!_mainRequestQueue.empty() && _mainRequestQueue.front() == head) _mainRequestQueue.pop_front();
            }
            _sleeper->SleepFor(POLL_INTERVAL, stop);
        }
    } catch (const std::exception& error) {
        std::lock_guard lock(_mainLoopFailureLock);
        // Kept for OpenTransport to log. An exception ends the loop for good; a new one is started
        // by Initialize.
        _mainLoopFailure = error.what();
        _mainLoopRunning.store(false);
        return;
    }
    Console("Main Loop Canceled!");
    Console("Main Loop Halted!");
    // Cleared so that an Initialize after Close passes its early return and starts a new loop.
    _initialized.store(false);
    _loggedIn.store(false);
    _mainLoopRunning.store(false);
}

// The request keeps its place at the front. Both fields change under the lock because
// TrackAnalyticsEvent reads them together; afterwards the request can be topped up again.
void PlatformClient::RetryLater(const HandlerPtr& handler) {
    std::lock_guard lock(_requestQueueLock);
    handler->SetRequestStatus(RequestStatus::ReadyToSend);
    handler->_takenForSending = false;
}

void PlatformClient::Drop(const HandlerPtr& head) {
    {
        std::lock_guard lock(_requestQueueLock);
        // Taken out before it is reported, so a subscriber looking at the queue no longer finds
        // it.
        if (!_requestQueue.empty() && _requestQueue.front() == head) _requestQueue.pop_front();
    }
    RaiseResult(head, false);
}

void PlatformClient::HandleOutcome(const HandlerPtr& head, bool& applyTimeout) {
    switch (head->Status()) {
    case RequestStatus::SuccessCompleted:
        // One success ends the run of failures, so the next back-off starts again from 1 second.
        _failedQueueExecutionAttempts.store(0);
        Console("Request Completed Successfully");
        Drop(head);
        break;
    case RequestStatus::FailedTimeOut:
        Console("Request Time out");
        // Reported before RetryLater, which puts the status back to ReadyToSend and would leave
        // RaiseResult with no failure to report. A time-out adds neither to the count nor to the
        // wait.
        RaiseResult(head, true);
        RetryLater(head);
        break;
    case RequestStatus::FailedInvalidData:
        Console("Request Failed Due To Invalid Data");
        Drop(head);
        break;
    case RequestStatus::FailedUnknown:
        Console("Request Failed Due To Unknown Error");
        _failedQueueExecutionAttempts.fetch_add(1);
        // Asks QueueExecutor, which owns the flag, to wait before its next send.
        applyTimeout = true;
        RaiseResult(head, true);
        RetryLater(head);
        break;
    case RequestStatus::FailedSessionExpired:
        Console("Request Failed Due To Expired Session");
        _failedQueueExecutionAttempts.fetch_add(1);
        applyTimeout = true;
        RaiseResult(head, true);
        RetryLater(head);
        // The queue idles until the next successful login.
        _loggedIn.store(false);
        break;
    // Not an outcome yet: the head stays in place and the next pass looks at it again.
    case RequestStatus::ReadyToSend:
    case RequestStatus::WaitingForAnswer:
        break;
    }
}

void PlatformClient::QueueExecutor(std::stop_token stop) {
    bool applyTimeout = false;
    try {
        while (true) {
            // Sleeping first means that each continue below also waits one interval, so an empty
            // or logged-out queue does not spin.
            if (!_sleeper->SleepFor(POLL_INTERVAL, stop) || stop.stop_requested()) break;
            if (!_loggedIn.load()) continue;
            {
                std::lock_guard lock(_requestQueueLock);
                if (_requestQueue.empty()) continue;
            }
            const int attempts = _failedQueueExecutionAttempts.load();
            if (applyTimeout && attempts > 0) {
                // The wait doubles with each failure: 1, 2, 4 and 8 seconds for counts 1 to 4, and
                // MAX_BACKOFF_SECONDS from 5 on.
                const int seconds = attempts - 1 >= 4 ? MAX_BACKOFF_SECONDS : 1 << (attempts - 1);
                if (!_sleeper->SleepFor(std::chrono::seconds(seconds), stop)) break;
                // One wait for each failure: without this, a time-out after the back-off would be
                // made to wait as well.
                applyTimeout = false;
            }
            HandlerPtr head;
            {
                std::lock_guard lock(_requestQueueLock);
                // Looked at again because the lock was free during the back-off.
                if (_requestQueue.empty()) continue;
                head = _requestQueue.front();
                if (!head) continue;
                // Taken under the lock, so no batching tops up a request that is on its way.
                if (head->Status() == RequestStatus::ReadyToSend) head->_takenForSending = true;
            }
            // Sent without the lock, so callers can go on queueing during a slow call. A head that
            // already has an outcome, left by a Close during its call, is not sent twice; its
            // outcome is handled now.
            if (head->Status() == RequestStatus::ReadyToSend) {
                head->SendRequest(stop);
                // The outcome is acted on in the pass that sent it: the answer is in, and the next send still
                // waits for the next look. A Close during the call leaves it as it is.
                if (stop.stop_requested()) break;
            }
            HandleOutcome(head, applyTimeout);
        }
    } catch (const std::exception& error) {
        Console(std::string("[QUEUE] Queue Execution stopped. Exception: ") + error.what());
    }
    // Cleared after an exception as well as after a stop, so the next successful login can start a
    // new executor.
    _queueExecutorRunning.store(false);
}

} // namespace Solvo::Platform
