#pragma once
// HKDF-SHA256 (RFC 5869) on OpenSSL's KDF; an empty salt stands for the hash length of zero bytes.
#include "sdk/wallet/session/v2/Bytes.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

// length output bytes; empty on a failure of the library or a length over 255 hash blocks.
Bytes HkdfSha256(const Bytes& ikm, const Bytes& salt, const Bytes& info, size_t length);

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
