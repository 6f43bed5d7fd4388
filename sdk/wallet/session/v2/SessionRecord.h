#pragma once
// The saved v2 session, for a restore after a restart: its topic and key, the pairing's, the wallet's public
// key and metadata URL, the namespaces, the chain shown, the expiry. It holds keys: it is kept only in the
// protected store, never in the preferences or a log line.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/wallet/session/v2/Bytes.h"

namespace engine {
class ProtectedStorage;
}

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

struct SessionRecord {
    static constexpr const char* STORAGE_KEY = "walletSession.v2.session";
    static constexpr const char* SEED_KEY = "walletSession.v2.clientSeed";

    std::string topic;
    Bytes symKey;
    std::string pairingTopic;
    Bytes pairingKey;
    std::string peerPublicKey; // 64 hex
    std::string peerUrl;
    nlohmann::json namespaces = nlohmann::json::object();
    int32_t chainId = 0;
    int64_t expiry = 0;       // Unix seconds
    int64_t lastUpdateId = 0; // the newest update or event id handled

    nlohmann::json ToJson() const;
    static std::optional<SessionRecord> FromJson(const nlohmann::json& value);

    // None when nothing (or something unreadable) is saved.
    static std::optional<SessionRecord> Load(const engine::ProtectedStorage& storage);
    bool Save(engine::ProtectedStorage& storage) const;
    static void Forget(engine::ProtectedStorage& storage);
    // The client's long-lived Ed25519 seed, made and saved on first use; a fresh unsaved one without storage.
    static Bytes ClientSeed(engine::ProtectedStorage* storage);
};

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
