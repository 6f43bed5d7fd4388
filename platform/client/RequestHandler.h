#pragma once
// One queued backend request: its own status under its own lock, one time-out timer per attempt (on the client's
// timer service), and the outcome of every attempt turned into a status, a console line and a completion report.
#include <atomic>
#include <exception>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/client/RequestStatus.h"
#include "platform/client/TimerService.h"
#include "platform/rpc/ServiceError.h"

namespace Solvo::Platform {
class PlatformClient;
}

namespace Solvo::Platform::RequestHandlers {

class RequestHandler {
public:
    explicit RequestHandler(PlatformClient& client);
    virtual ~RequestHandler();
    RequestHandler(const RequestHandler&) = delete;
    RequestHandler& operator=(const RequestHandler&) = delete;

    RequestStatus Status() const { return _status.load(); }

    // Runs one attempt on the calling loop; returns when the attempt is over and reported. Never throws.
    // A stop of the loop aborts the running call.
    virtual void SendRequest(std::stop_token loopStop);
    virtual void OnRequestCompletedCallback(RequestStatus status) = 0;
    virtual void StartTimeout(int durationMs);
    void StartTimeout();
    void SetRequestStatus(RequestStatus status);
    void CancelRequest();

    // The class name with its namespace, dotted, as the status lines print it.
    virtual std::string_view ClassName() const = 0;

    // Told by the queue that runs the handler after each attempt, before the client's result events: kept when
    // the queue sends the same handler again, else it is done with it. Members with an owner pass it on.
    virtual void OnQueueResult(bool kept) { (void)kept; }

protected:
    // The member's call: make it with the attempt's token, store the answer, write the success line and set
    // the final status. A ServiceError or any other exception is handled by SendRequest.
    virtual void Call(std::stop_token attempt) = 0;
    virtual std::string BackendErrorLine(const VQClient::ServiceError& error) const = 0;
    virtual std::string FailureLine(const std::exception& error) const = 0;
    void RunAttempt(std::stop_token loopStop);

    PlatformClient& _client;

private:
    friend class Solvo::Platform::PlatformClient;
    void SetStatusLocked(RequestStatus status);
    void StopTimer();
    void DisarmTimerLocked();

    std::atomic<RequestStatus> _status{RequestStatus::ReadyToSend};
    std::mutex _statusLock;                  // the timer's test-and-set and the call's final status
    std::stop_source _cancellation;          // this attempt's; guarded by _statusLock
    TimerService::TimerId _timeOutTimer = 0; // this attempt's timer, 0 when none; guarded by _statusLock
    bool _timerArmed = false;                // cleared when the timer is stopped or has fired; same lock
    bool _takenForSending = false;           // guarded by the owning queue's lock
};

} // namespace Solvo::Platform::RequestHandlers
