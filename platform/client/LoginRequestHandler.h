/*
 * Declares the login request for the client's main queue; it overrides SendRequest as well as
 * Call, to add the one-at-a-time check.
 */
#pragma once
#include "platform/client/RequestHandler.h"
#include "platform/rpc/LoginRequest.h"

namespace Solvo::Platform::RequestHandlers {

class LoginRequestHandler final : public RequestHandler {
public:
    LoginRequestHandler(PlatformClient& client, VQClient::LoginRequest request);
    void SendRequest(std::stop_token loopStop) override;
    void OnRequestCompletedCallback(RequestStatus status) override;
    std::string_view ClassName() const override { return "Solvo.Platform.RequestHandlers.LoginRequestHandler"; }

    // Fixed when the handler is made, so tokens saved while it waits in the queue are not picked
    // up.
    const VQClient::LoginRequest request;

protected:
    void Call(std::stop_token attempt) override;
    std::string BackendErrorLine(const VQClient::ServiceError& error) const override;
    std::string FailureLine(const std::exception& error) const override;
};

} // namespace Solvo::Platform::RequestHandlers
