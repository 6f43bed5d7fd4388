#pragma once
#include <vector>

#include "platform/client/RequestHandler.h"
#include "platform/rpc/AnalyticsEvent.h"

namespace Solvo::Platform::RequestHandlers {

class TrackAnalyticsEventsRequestHandler final : public RequestHandler {
public:
    TrackAnalyticsEventsRequestHandler(PlatformClient& client, std::vector<VQClient::AnalyticsEvent> events);
    void OnRequestCompletedCallback(RequestStatus status) override;
    std::string_view ClassName() const override {
        return "Solvo.Platform.RequestHandlers.TrackAnalyticsEventsRequestHandler";
    }

    // Read by subscribers of the client's result events; changed only under the request queue's lock while
    // the handler waits unsent.
    const std::vector<VQClient::AnalyticsEvent>& AnalyticsEvents() const { return _analyticsEvents; }

protected:
    void Call(std::stop_token attempt) override;
    std::string BackendErrorLine(const VQClient::ServiceError& error) const override;
    std::string FailureLine(const std::exception& error) const override;

private:
    friend class Solvo::Platform::PlatformClient;
    std::vector<VQClient::AnalyticsEvent> _analyticsEvents;
};

} // namespace Solvo::Platform::RequestHandlers
