/*
 * Sends a batch of analytics events in one backend call and reports how it went. Call turns the
 * backend's yes or no into a request status, OnQueueResult tells the owner of the events, and
 * OnRequestCompletedCallback writes the batch to the console.
 */
#include "platform/client/TrackAnalyticsEventsRequestHandler.h"

#include "platform/client/PlatformClient.h"
#include "platform/client/RpcText.h"
#include "platform/client/SolvoPlatformUtils.h"

namespace Solvo::Platform::RequestHandlers {

TrackAnalyticsEventsRequestHandler::TrackAnalyticsEventsRequestHandler(PlatformClient& client,
                                                                       std::vector<VQClient::AnalyticsEvent> events,
                                                                       TrackOwner owner)
    : RequestHandler(client),
      _analyticsEvents(std::move(events)),
      _owner(std::move(owner)) {
    SetRequestStatus(RequestStatus::ReadyToSend);
}

void TrackAnalyticsEventsRequestHandler::Call(std::stop_token attempt) {
    const std::string session = _client.SessionID();
    // The session id is the bearer of every call: the line keeps its shape, not the secret.
    _client.Console(std::string("[TrackAnalyticsEvent Result] Sending analytics event request with sessionId: ") +
                    PlatformClient::HIDDEN_SESSION_ID);
    const bool accepted = _client.CallTrackEvents(session, _analyticsEvents, attempt);
    if (accepted) {
        SetRequestStatus(RequestStatus::SuccessCompleted);
        _client.Console("Track Request Success");
    } else {
        // A refusal comes back as a plain false without an exception, so the failed status has to
        // be set here.
        SetRequestStatus(RequestStatus::FailedUnknown);
        _client.Console("Track Request Failed");
    }
}

std::string TrackAnalyticsEventsRequestHandler::BackendErrorLine(const VQClient::ServiceError& error) const {
    return "Track Failed with " + ServiceErrorText(error);
}

std::string TrackAnalyticsEventsRequestHandler::FailureLine(const std::exception& error) const {
    return "[TRACK ANALYTICS EVENTS] Failed with unknown reason. Exception: " + std::string(error.what()) +
           ", ToString: " + FailureDescription(error);
}

void TrackAnalyticsEventsRequestHandler::OnQueueResult(bool kept) {
    // Both the shared pointer and the function inside it may be empty, and each is checked. The
    // result refers to this handler's own vector, so an owner that needs the events after the
    // callback must copy them.
    if (_owner && *_owner) (*_owner)(TrackResult{_analyticsEvents, Status(), kept});
}

void TrackAnalyticsEventsRequestHandler::OnRequestCompletedCallback(RequestStatus status) {
    // The whole batch goes out as one console text. There is no line break after the heading, so
    // with two events the first shares the heading's line and the second starts a new one.
    std::string text = std::string("[TrackAnalyticsEvent Result] [") +
                       (status == RequestStatus::SuccessCompleted ? "SUCCESS" : "FAIL") + "]";
    for (const VQClient::AnalyticsEvent& event : _analyticsEvents) {
        text += "[TrackAnalyticsEvent Result] " + SolvoPlatformUtils::ToPrettyString(event) + "\n";
    }
    _client.Console(text);
}

} // namespace Solvo::Platform::RequestHandlers
