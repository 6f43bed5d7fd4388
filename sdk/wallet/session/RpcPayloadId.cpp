#include "sdk/wallet/session/RpcPayloadId.h"

#include <openssl/rand.h>

#include <chrono>

namespace VeyraSDK::Scripts::Wallet::Session {

int64_t RpcPayloadId::Generate() {
    // OpenSSL's generator: seeded once per process by OpenSSL itself, safe from any thread, and no state of ours.
    uint32_t random = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1) {
        random = 0; // the time alone still gives a growing id
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return Compose(now, random);
}

} // namespace VeyraSDK::Scripts::Wallet::Session
