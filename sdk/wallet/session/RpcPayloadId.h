#pragma once
// Request ids: the UTC time in whole milliseconds times 1000, plus a random 0..999, so ids of one process
// grow with time and two requests of one millisecond rarely meet. Safe from any thread.
#include <cstdint>

namespace VeyraSDK::Scripts::Wallet::Session {

struct RpcPayloadId {
    static int64_t Generate();
    // The id from given parts (random is taken modulo 1000).
    static int64_t Compose(int64_t unixMilliseconds, uint32_t random) {
        return unixMilliseconds * 1000 + random % 1000;
    }
};

} // namespace VeyraSDK::Scripts::Wallet::Session
