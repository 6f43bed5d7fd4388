#include "platform/client/RequestHandler.h"

#include <utility>

#include "platform/client/PlatformClient.h"

namespace Solvo::Platform::RequestHandlers {

std::string_view ToString(RequestStatus status) {
    switch (status) {
    case RequestStatus::ReadyToSend:
        return "ReadyToSend";
    case RequestStatus::WaitingForAnswer:
        return "WaitingForAnswer";
    case RequestStatus::SuccessCompleted:
        return "SuccessCompleted";
    case RequestStatus::FailedTimeOut:
        return "FailedTimeOut";
    case RequestStatus::FailedInvalidData:
        return "FailedInvalidData";
    case RequestStatus::FailedUnknown:
        return "FailedUnknown";
    case RequestStatus::FailedSessionExpired:
        return "FailedSessionExpired";
    }
    return "Unknown";
}

RequestHandler::RequestHandler(PlatformClient& client) : _client(client) {
    // Derived constructors write the first status line: the class name is not known here yet.
}

RequestHandler::~RequestHandler() {
    // Only a handler destroyed in the middle of an attempt has a timer left; the client is alive then.
    StopTimer();
}

void RequestHandler::StartTimeout() { StartTimeout(_client.RequestTimeoutMs()); }

void RequestHandler::StartTimeout(int durationMs) {
    {
        std::lock_guard lock(_statusLock);
        _cancellation = std::stop_source();
    }
    SetRequestStatus(RequestStatus::WaitingForAnswer);
    // One timer per handler: the last attempt's timer has been stopped or has fired; make sure it is gone.
    StopTimer();
    std::lock_guard lock(_statusLock);
    _timerArmed = true;
    _timeOutTimer = _client.Timers().Start(Milliseconds(durationMs), [this] {
        std::lock_guard fired(_statusLock);
        if (!_timerArmed) return;
        if (_status.load() == RequestStatus::WaitingForAnswer) SetStatusLocked(RequestStatus::FailedTimeOut);
    });
}

void RequestHandler::DisarmTimerLocked() {
    if (!_timerArmed) return;
    _timerArmed = false;
    // The callback may be waiting for the status lock held here: it finds the timer disarmed.
    _client.Timers().Stop(_timeOutTimer, false);
}

void RequestHandler::StopTimer() {
    TimerService::TimerId timer = 0;
    {
        std::lock_guard lock(_statusLock);
        _timerArmed = false;
        timer = std::exchange(_timeOutTimer, 0);
    }
    // Waits for a callback that is running, so none outlives the attempt.
    if (timer != 0) _client.Timers().Stop(timer);
}

void RequestHandler::SetRequestStatus(RequestStatus status) {
    std::lock_guard lock(_statusLock);
    SetStatusLocked(status);
}

void RequestHandler::SetStatusLocked(RequestStatus status) {
    const std::string name(ClassName());
    const std::string at = std::to_string(_client.ServerTimeMs());
    switch (status) {
    case RequestStatus::ReadyToSend:
        _client.Console(name + " is ready to be sent at: " + at);
        break;
    case RequestStatus::WaitingForAnswer:
        _client.Console(name + " is waiting for answer at: " + at);
        break;
    case RequestStatus::SuccessCompleted:
        _client.Console(name + " is completed successfully at: " + at);
        DisarmTimerLocked();
        break;
    case RequestStatus::FailedTimeOut:
        _client.Console(name + " is timed out at: " + at);
        // The timer has fired: forget it, and abort the running call.
        _timerArmed = false;
        _client.Console("Request Cancelled");
        _cancellation.request_stop();
        break;
    case RequestStatus::FailedInvalidData:
        _client.Console(name + " is failed with invalid data at: " + at);
        DisarmTimerLocked();
        break;
    case RequestStatus::FailedUnknown:
        _client.Console(name + " is failed for unknown reason at: " + at);
        DisarmTimerLocked();
        break;
    case RequestStatus::FailedSessionExpired:
        _client.Console(name + " is failed because session was expired: " + at);
        DisarmTimerLocked();
        break;
    }
    _status.store(status);
}

void RequestHandler::CancelRequest() {
    std::lock_guard lock(_statusLock);
    _client.Console("Request Cancelled");
    _cancellation.request_stop();
}

void RequestHandler::SendRequest(std::stop_token loopStop) { RunAttempt(loopStop); }

void RequestHandler::RunAttempt(std::stop_token loopStop) {
    StartTimeout();
    std::stop_token attempt;
    {
        std::lock_guard lock(_statusLock);
        attempt = _cancellation.get_token();
    }
    {
        // Stopping the loop (Close) aborts the running call as the time-out does.
        std::stop_source cancel;
        {
            std::lock_guard lock(_statusLock);
            cancel = _cancellation;
        }
        std::stop_callback onLoopStop(loopStop, [cancel]() mutable { cancel.request_stop(); });
        try {
            Call(attempt);
        } catch (const VQClient::ServiceError& error) {
            RequestStatus status = RequestStatus::FailedUnknown;
            if (error.Code() == VQClient::ErrorCode::InvalidSession)
                status = RequestStatus::FailedSessionExpired;
            else if (error.Code() == VQClient::ErrorCode::InvalidCredentials ||
                     error.Code() == VQClient::ErrorCode::InvalidSDKAPIKey)
                status = RequestStatus::FailedInvalidData;
            SetRequestStatus(status);
            _client.Console(BackendErrorLine(error));
        } catch (const std::exception& error) {
            SetRequestStatus(RequestStatus::FailedUnknown);
            _client.Console(FailureLine(error));
        } catch (...) {
            SetRequestStatus(RequestStatus::FailedUnknown);
            _client.Console(FailureLine(std::runtime_error("unknown failure")));
        }
    }
    StopTimer();
    OnRequestCompletedCallback(Status());
}

} // namespace Solvo::Platform::RequestHandlers
