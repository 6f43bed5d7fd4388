/*
 * Opens the transport through the client and reports the outcome as a plain yes or no. Call sets
 * the success status as its last step, so an exception on the way leaves it unset, and the
 * completion callback counts any other status as a failure.
 */
#include "platform/client/OpenTransportRequestHandler.h"

#include "platform/client/PlatformClient.h"
#include "platform/client/RpcText.h"

namespace Solvo::Platform::RequestHandlers {

OpenTransportRequestHandler::OpenTransportRequestHandler(PlatformClient& client) : RequestHandler(client) {
    SetRequestStatus(RequestStatus::ReadyToSend);
}

void OpenTransportRequestHandler::Call(std::stop_token attempt) {
    _client.CallOpenTransport(attempt);
    _client.Console("Open Transport Request Success");
    SetRequestStatus(RequestStatus::SuccessCompleted);
}

std::string OpenTransportRequestHandler::BackendErrorLine(const VQClient::ServiceError& error) const {
    return "Open Transport Request Failed with " + ServiceErrorText(error) + ".";
}

std::string OpenTransportRequestHandler::FailureLine(const std::exception& error) const {
    return "Open Transport Request Failed. Exception:" + FailureDescription(error);
}

void OpenTransportRequestHandler::OnRequestCompletedCallback(RequestStatus status) {
    const bool success = status == RequestStatus::SuccessCompleted;
    if (success) {
        _client.Console("Platform Core Initialized");
        // Set before the report, so subscribers already see the client as initialized. From then
        // on PlatformClient::Initialize returns at once, until the main loop is cancelled.
        _client.SetInitialized(true);
    } else {
        _client.Console("Platform Core Initialization failed.");
    }
    _client.Console(std::string("OnRequestCompletedCallback is called with ") + (success ? "True" : "False"));
    _client.OnOpenTransportCompleted(success);
}

} // namespace Solvo::Platform::RequestHandlers
