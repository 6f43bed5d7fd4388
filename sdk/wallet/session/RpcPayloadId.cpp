#include "sdk/wallet/session/RpcPayloadId.h"

#include <chrono>
#include <mutex>
#include <random>

namespace VeyraSDK::Scripts::Wallet::Session {

int64_t RpcPayloadId::Generate() {
    // One generator per process, seeded once.
    static std::mutex lock;
    static std::mt19937 random{std::random_device{}()};
    uint32_t r = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        r = std::uniform_int_distribution<uint32_t>(0, 999)(random);
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return Compose(now, r);
}

} // namespace VeyraSDK::Scripts::Wallet::Session
