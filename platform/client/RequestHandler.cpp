#include "platform/client/RequestHandler.h"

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

RequestHandler::~RequestHandler() { StopTimer(); }

void RequestHandler::StartTimeout() { StartTimeout(_client.RequestTimeoutMs()); }

void RequestHandler::StartTimeout(int durationMs) {
    {
        std::lock_guard lock(_statusLock);
        _cancellation = std::stop_source();
    }
    SetRequestStatus(RequestStatus::WaitingForAnswer);
    // One timer per handler: the last attempt's timer has been stopped or has fired; make sure it is gone.
    StopTimer();
    std::stop_source timerStop;
    {
        std::lock_guard lock(_statusLock);
        _timeOutCancellation = timerStop;
    }
    _timeOutTask = std::jthread([this, durationMs, token = timerStop.get_token()] {
        if (!_client.Sleeper().SleepFor(Milliseconds(durationMs), token)) return;
        std::lock_guard lock(_statusLock);
        if (token.stop_requested()) return;
        if (_status.load() == RequestStatus::WaitingForAnswer) SetStatusLocked(RequestStatus::FailedTimeOut);
    });
}

void RequestHandler::StopTimer() {
    {
        std::lock_guard lock(_statusLock);
        _timeOutCancellation.request_stop();
    }
    if (_timeOutTask.joinable()) _timeOutTask.join();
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
        _timeOutCancellation.request_stop();
        break;
    case RequestStatus::FailedTimeOut:
        _client.Console(name + " is timed out at: " + at);
        // The timer has fired; it ends by itself. Abort the running call.
        _client.Console("Request Cancelled");
        _cancellation.request_stop();
        break;
    case RequestStatus::FailedInvalidData:
        _client.Console(name + " is failed with invalid data at: " + at);
        _timeOutCancellation.request_stop();
        break;
    case RequestStatus::FailedUnknown:
        _client.Console(name + " is failed for unknown reason at: " + at);
        _timeOutCancellation.request_stop();
        break;
    case RequestStatus::FailedSessionExpired:
        _client.Console(name + " is failed because session was expired: " + at);
        _timeOutCancellation.request_stop();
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
