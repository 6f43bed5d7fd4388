#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/client/RequestHandler.h"
#include "platform/rpc/AnalyticsEvent.h"

namespace Solvo::Platform::RequestHandlers {

// How one attempt of a track request ended, as the owner of its events hears it.
struct TrackResult {
    const std::vector<VQClient::AnalyticsEvent>& events;
    RequestStatus status;
    bool kept; // the client sends the request again itself; false: acknowledged, or dropped (the owner's again)
};
// The owner of the events a request carries: called on the client's request loop after every attempt, before the
// client's result events. The client alone retries; requests are topped up only with events of the same owner.
using TrackOwner = std::shared_ptr<const std::function<void(const TrackResult&)>>;
inline TrackOwner MakeTrackOwner(std::function<void(const TrackResult&)> onResult) {
    return std::make_shared<const std::function<void(const TrackResult&)>>(std::move(onResult));
}

class TrackAnalyticsEventsRequestHandler final : public RequestHandler {
public:
    TrackAnalyticsEventsRequestHandler(PlatformClient& client, std::vector<VQClient::AnalyticsEvent> events,
                                       TrackOwner owner = nullptr);
    void OnRequestCompletedCallback(RequestStatus status) override;
    void OnQueueResult(bool kept) override;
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
    TrackOwner _owner;
};

} // namespace Solvo::Platform::RequestHandlers
