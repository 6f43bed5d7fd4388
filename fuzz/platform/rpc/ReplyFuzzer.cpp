// Reads a reply of one of the four calls from arbitrary bytes: the first byte picks the call, the rest
// is the response body. Any outcome but a clean result or one of the wire layers' exceptions is a bug.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "platform/rpc/Service.h"
#include "platform/rpc/TBinaryProtocol.h"
#include "platform/rpc/TMemoryTransport.h"

using namespace Solvo::Platform::VQClient;
using Solvo::Platform::Thrift::TException;
using Solvo::Platform::Thrift::Protocol::TBinaryProtocol;
using Solvo::Platform::Thrift::Transport::TMemoryTransport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    auto transport = std::make_unique<TMemoryTransport>();
    transport->QueueReply(std::vector<uint8_t>(data + 1, data + size));
    Service::Client client(std::make_shared<TBinaryProtocol>(std::move(transport)));
    const std::stop_token token;
    try {
        switch (data[0] % 4) {
        case 0: {
            LoginRequest request;
            request.SetApiKey("key");
            const LoginResponse response = client.loginAsync(request, token);
            (void)response.ToString();
            break;
        }
        case 1: {
            AnalyticsEvent event;
            event.SetName("Level_Start");
            (void)client.trackEventsAsync("session", {event}, token);
            break;
        }
        case 2:
            (void)client.getTokenBalanceAsync("session", "0x1", "1", token).ToString();
            break;
        default:
            (void)client.getRewardingWindowAsync("session", "1", token).ToString();
            break;
        }
    } catch (const ServiceError& e) {
        (void)e.ToString();
    } catch (const TException& e) {
        (void)e.what();
    }
    return 0;
}
