// Reads one bridge frame as the wallet-session client does: the bridge message, its encrypted payload, the
// tag check and decryption under a fixed session key, then the JSON-RPC records the text may hold. The first
// byte picks the start: 0 the whole frame, 1 an already decrypted text (the fuzzer cannot forge tags). Any
// outcome but a record or a clean refusal is a bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/wallet/session/AESCipher.h"
#include "sdk/wallet/session/EncryptedPayload.h"
#include "sdk/wallet/session/EventDelegator.h"
#include "sdk/wallet/session/Hex.h"
#include "sdk/wallet/session/JsonRpcRecords.h"
#include "sdk/wallet/session/NetworkMessage.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;

namespace {

const std::vector<uint8_t>& Key() {
    static const std::vector<uint8_t> key =
        *Hex::FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    return key;
}

void ReadRecords(const std::string& text) {
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    const std::string eventId = EventDelegator::EventIdOf(value);
    std::string error;
    if (auto response = WCSessionRequestResponse::FromJson(value, &error); response && response->result) {
        (void)response->result->ToJson().dump();
    }
    if (auto update = WCSessionUpdate::FromJson(value, &error)) {
        (void)update->data.accounts.size();
    }
    EventDelegator delegator;
    delegator.ListenFor<WCSessionUpdate>(WCSessionUpdate::METHOD, [](JsonRpcEvent<WCSessionUpdate>&) {});
    delegator.ListenFor<WCSessionRequestResponse>(eventId, [](JsonRpcEvent<WCSessionRequestResponse>&) {});
    delegator.Trigger(eventId, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 1) {
        ReadRecords(text);
        return 0;
    }
    std::string error;
    std::optional<NetworkMessage> message = NetworkMessage::FromJson(text, &error);
    if (!message || message->Type != "pub") {
        return 0;
    }
    std::optional<EncryptedPayload> payload = EncryptedPayload::FromJson(message->Payload, &error);
    if (!payload) {
        return 0;
    }
    std::optional<std::string> plain = AESCipher::DecryptWithKey(Key(), *payload, &error);
    if (plain) {
        ReadRecords(*plain);
    }
    return 0;
}
