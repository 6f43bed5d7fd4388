#pragma once
// OpenSSL objects owned by unique_ptr, so every return path of the crypto frees them.
#include <openssl/evp.h>

#include <memory>

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct OpenSslFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, OpenSslFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, OpenSslFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, OpenSslFree>;

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
