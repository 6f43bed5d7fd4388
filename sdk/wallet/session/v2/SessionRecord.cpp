/*
 * Converts the saved session to and from JSON and keeps it, with the client's seed, in the
 * protected store under two separate keys. Loading is strict about the topic and session key,
 * without which no session message can be opened, and lenient about the rest, which falls back to
 * empty or zero.
 */
#include "sdk/wallet/session/v2/SessionRecord.h"

#include "engine/services/ProtectedStorage.h"

namespace VeyraSDK::Scripts::Wallet::Session::V2 {

nlohmann::json SessionRecord::ToJson() const {
    return {{"topic", topic},
            {"symKey", ToHex(symKey)},
            {"pairingTopic", pairingTopic},
            {"pairingKey", ToHex(pairingKey)},
            {"peerPublicKey", peerPublicKey},
            {"peerUrl", peerUrl},
            {"namespaces", namespaces},
            {"chainId", chainId},
            {"expiry", expiry},
            {"lastUpdateId", lastUpdateId}};
}

std::optional<SessionRecord> SessionRecord::FromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    // A missing member or one of another type reads as empty text, so the typed get cannot throw.
    const auto text = [&value](const char* name) {
        const auto it = value.find(name);
        return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto number = [&value](const char* name) {
        const auto it = value.find(name);
        return it != value.end() && it->is_number_integer() ? it->get<int64_t>() : int64_t{0};
    };
    SessionRecord record;
    record.topic = text("topic");
    std::optional<Bytes> symKey = FromHex(text("symKey"), 32);
    // These two are the only members that make a record unusable.
    if (!IsLowerHex(record.topic, 32) || !symKey) return std::nullopt;
    record.symKey = std::move(*symKey);
    record.pairingTopic = text("pairingTopic");
    // A bad pairing key leaves the field empty and the session still loads.
    if (std::optional<Bytes> pairingKey = FromHex(text("pairingKey"), 32)) record.pairingKey = std::move(*pairingKey);
    record.peerPublicKey = text("peerPublicKey");
    record.peerUrl = text("peerUrl");
    if (const auto it = value.find("namespaces"); it != value.end()) record.namespaces = *it;
    record.chainId = static_cast<int32_t>(number("chainId"));
    record.expiry = number("expiry");
    record.lastUpdateId = number("lastUpdateId");
    return record;
}

std::optional<SessionRecord> SessionRecord::Load(const engine::ProtectedStorage& storage) {
    std::optional<std::string> text = storage.Get(STORAGE_KEY);
    if (!text) return std::nullopt;
    // Parsing without exceptions yields a discarded value for broken text; that is not an object,
    // so FromJson returns none.
    return FromJson(nlohmann::json::parse(*text, nullptr, false));
}

bool SessionRecord::Save(engine::ProtectedStorage& storage) const { return storage.Set(STORAGE_KEY, ToJson().dump()); }

void SessionRecord::Forget(engine::ProtectedStorage& storage) { storage.Delete(STORAGE_KEY); }

// A saved seed that is not 32 bytes of hex is replaced by a new one. If no random bytes can be
// had, the result is empty and nothing is saved.
Bytes SessionRecord::ClientSeed(engine::ProtectedStorage* storage) {
    if (storage != nullptr) {
        if (std::optional<std::string> saved = storage->Get(SEED_KEY)) {
            if (std::optional<Bytes> seed = FromHex(*saved, 32)) return *seed;
        }
    }
    Bytes seed = RandomBytes(32);
    if (storage != nullptr && !seed.empty()) storage->Set(SEED_KEY, ToHex(seed));
    return seed;
}

} // namespace VeyraSDK::Scripts::Wallet::Session::V2
