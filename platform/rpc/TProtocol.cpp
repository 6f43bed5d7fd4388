/*
 * Holds the transport for the concrete protocols and gives default string methods built on the
 * binary ones, treating text as UTF-8 bytes.
 */
#include "platform/rpc/TProtocol.h"

#include <stdexcept>

#include "platform/rpc/TProtocolException.h"
#include "platform/rpc/Utf8.h"

namespace Solvo::Platform::Thrift::Protocol {

TProtocol::TProtocol(std::unique_ptr<TTransport> transport) : Trans(std::move(transport)) {
    if (!Trans) {
        throw std::invalid_argument("trans");
    }
}

void TProtocol::ThrowDepthLimit() { throw TProtocolException(TProtocolException::DEPTH_LIMIT, "Depth limit exceeded"); }

void TProtocol::WriteStringAsync(const std::string& value, const std::stop_token& token) {
    WriteBinaryAsync(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(value.data()), value.size()), token);
}

// Reads the bytes into a vector first and decodes them into a separate string; TBinaryProtocol
// overrides this to skip the intermediate vector.
std::string TProtocol::ReadStringAsync(const std::stop_token& token) {
    const std::vector<uint8_t> bytes = ReadBinaryAsync(token);
    return Utf8::Decode(bytes.data(), bytes.size());
}

} // namespace Solvo::Platform::Thrift::Protocol
