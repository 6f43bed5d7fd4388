#pragma once
// The platform's cloud app and remote configuration as the two remote controllers use them. Every completion
// is called back on the frame loop. EngineRemoteConfigService puts the engine's client behind it.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/services/RemoteConfigClient.h"

namespace VeyraSDK::Scripts::Remote {

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    // done(status): 0 when the service's dependencies are available.
    virtual void CheckAndFixDependencies(std::function<void(int status)> done) = 0;
    virtual void SetDefaults(const nlohmann::json& defaults, std::function<void()> done) = 0;
    // Always asks the service (a cache expiry of zero).
    virtual void Fetch(std::function<void(bool success)> done) = 0;
    virtual void Activate(std::function<void()> done) = 0;
    virtual engine::ConfigValue GetValue(std::string_view key) const = 0;
};

class EngineRemoteConfigService final : public RemoteConfigService {
public:
    explicit EngineRemoteConfigService(engine::RemoteConfigClient& client) : _client(client) {}
    void CheckAndFixDependencies(std::function<void(int status)> done) override {
        done(static_cast<int>(_client.CheckDependencies()));
    }
    void SetDefaults(const nlohmann::json& defaults, std::function<void()> done) override {
        _client.SetDefaults(defaults);
        done();
    }
    void Fetch(std::function<void(bool success)> done) override { _client.Fetch(std::move(done)); }
    void Activate(std::function<void()> done) override {
        _client.Activate();
        done();
    }
    engine::ConfigValue GetValue(std::string_view key) const override { return _client.GetValue(key); }

private:
    engine::RemoteConfigClient& _client;
};

} // namespace VeyraSDK::Scripts::Remote
