#include "platform/client/UserLoginData.h"

#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"

namespace VeyraSDK::Scripts::Data {

UserLoginData::UserLoginData(engine::PreferencesStore& preferences, engine::ProtectedStorage& secrets)
    : _preferences(preferences),
      _secrets(secrets) {}

std::optional<std::string> UserLoginData::VqUserId() const {
    if (!_preferences.HasKey(SAVE_KEY_VQ_USER_ID)) return std::nullopt;
    return _preferences.GetString(SAVE_KEY_VQ_USER_ID);
}

void UserLoginData::SetVqUserId(const std::string& value) {
    _preferences.SetString(SAVE_KEY_VQ_USER_ID, value);
    _preferences.Save();
}

std::optional<std::string> UserLoginData::ReadSecret(const char* key) const {
    {
        std::lock_guard lock(_unsavedLock);
        if (auto found = _unsaved.find(key); found != _unsaved.end()) return found->second;
    }
    if (std::optional<std::string> secret = _secrets.Get(key)) return secret;
    if (!_preferences.HasKey(key)) return std::nullopt;
    // Left in the preferences store by an older run: move it. It leaves the preferences store only once
    // protected storage holds it, so a failed write loses nothing.
    std::string value = _preferences.GetString(key);
    if (_secrets.Set(key, value)) {
        _preferences.DeleteKey(key);
        _preferences.Save();
    }
    return value;
}

bool UserLoginData::WriteSecret(const char* key, const std::string& value) {
    if (!_secrets.Set(key, value)) {
        std::lock_guard lock(_unsavedLock);
        _unsaved[key] = value;
        return false;
    }
    {
        std::lock_guard lock(_unsavedLock);
        _unsaved.erase(key);
    }
    // A copy left in the preferences store would be migrated over the new value later.
    if (_preferences.HasKey(key)) {
        _preferences.DeleteKey(key);
        _preferences.Save();
    }
    return true;
}

} // namespace VeyraSDK::Scripts::Data
