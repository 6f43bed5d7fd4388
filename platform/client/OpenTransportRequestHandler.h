/*
 * Declares the transport opening for the client's main queue. It carries no data of its own, so
 * one waiting opening can stand for several calls, and a success marks the client as initialized.
 */
#pragma once
#include "platform/client/RequestHandler.h"

namespace Solvo::Platform::RequestHandlers {

class OpenTransportRequestHandler final : public RequestHandler {
public:
    explicit OpenTransportRequestHandler(PlatformClient& client);
    void OnRequestCompletedCallback(RequestStatus status) override;
    std::string_view ClassName() const override { return "Solvo.Platform.RequestHandlers.OpenTransportRequestHandler"; }

protected:
    void Call(std::stop_token attempt) override;
    std::string BackendErrorLine(const VQClient::ServiceError& error) const override;
    std::string FailureLine(const std::exception& error) const override;
};

} // namespace Solvo::Platform::RequestHandlers
