#pragma once
// The login data kept across runs. The user id lives in the preferences store; the two tokens are
// credentials and live in protected storage, moved there from the preferences store where an older run
// left them. A token that protected storage fails to take is kept in memory for the run, so the next login
// still sends the newest one.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace engine {
class PreferencesStore;
class ProtectedStorage;
} // namespace engine

namespace VeyraSDK::Scripts::Data {

class UserLoginData {
public:
    static constexpr const char* SAVE_KEY_AUTH_TOKEN = "save-key-auth-token";
    static constexpr const char* SAVE_KEY_DEVICE_TOKEN = "save-key-device-token";
    static constexpr const char* SAVE_KEY_VQ_USER_ID = "save-key-vq-user-id";

    UserLoginData(engine::PreferencesStore& preferences, engine::ProtectedStorage& secrets);

    std::optional<std::string> AuthToken() const { return ReadSecret(SAVE_KEY_AUTH_TOKEN); }
    std::optional<std::string> DeviceToken() const { return ReadSecret(SAVE_KEY_DEVICE_TOKEN); }
    std::optional<std::string> VqUserId() const;
    // False when protected storage did not take the token (it is then kept for the run).
    bool SetAuthToken(const std::string& value) { return WriteSecret(SAVE_KEY_AUTH_TOKEN, value); }
    bool SetDeviceToken(const std::string& value) { return WriteSecret(SAVE_KEY_DEVICE_TOKEN, value); }
    void SetVqUserId(const std::string& value);

private:
    std::optional<std::string> ReadSecret(const char* key) const;
    bool WriteSecret(const char* key, const std::string& value);

    engine::PreferencesStore& _preferences;
    engine::ProtectedStorage& _secrets;
    mutable std::mutex _unsavedLock;
    std::map<std::string, std::string> _unsaved; // tokens protected storage did not take, by key
};

} // namespace VeyraSDK::Scripts::Data
