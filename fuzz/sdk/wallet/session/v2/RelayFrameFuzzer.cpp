// Reads one relay frame as the v2 session client does: the JSON-RPC frame, and for a delivery its envelope
// opened under a fixed topic key (type 0) or a fixed private key (type 1). The first byte picks the start:
// 0 the whole frame, 1 an envelope text, 2 a pairing URI. Any outcome but a value or a clean refusal is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/wallet/session/v2/Envelope.h"
#include "sdk/wallet/session/v2/PairingUri.h"
#include "sdk/wallet/session/v2/RelayRpc.h"

using namespace VeyraSDK::Scripts::Wallet::Session::V2;

namespace {

void OpenEnvelope(const std::string& message) {
    static const Bytes symKey(32, 0x11);
    static const Bytes privateKey(32, 0x22);
    std::string error;
    if (std::optional<std::string> plain = Envelope::Open(message, symKey, privateKey, &error)) (void)plain->size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    switch (data[0] % 3) {
    case 0:
        if (std::optional<RelayRpc::Frame> frame = RelayRpc::Read(text, &error);
            frame && frame->kind == RelayRpc::Frame::Kind::Delivery) {
            OpenEnvelope(frame->delivery.message);
        }
        break;
    case 1:
        OpenEnvelope(text);
        break;
    default:
        if (std::optional<PairingUri> uri = PairingUri::Parse(text, &error)) (void)uri->ToString();
        break;
    }
    return 0;
}
