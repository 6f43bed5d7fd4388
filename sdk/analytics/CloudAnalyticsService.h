#pragma once
// The cloud analytics service as the cloud sink uses it; EngineCloudAnalyticsService puts the engine's
// client behind it, tests a recorder.
#include <optional>
#include <string>
#include <vector>

#include "engine/services/CloudAnalyticsClient.h"

namespace VeyraSDK::Scripts::Analytics {

class CloudAnalyticsService {
public:
    virtual ~CloudAnalyticsService() = default;
    virtual void SetUserId(std::optional<std::string> userId) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<engine::CloudParameter>& parameters) = 0;
    // Sends what waits now (the end of a session may be the last chance).
    virtual void Flush() = 0;
};

class EngineCloudAnalyticsService final : public CloudAnalyticsService {
public:
    explicit EngineCloudAnalyticsService(engine::CloudAnalyticsClient& client) : _client(client) {}
    void SetUserId(std::optional<std::string> userId) override { _client.SetUserId(std::move(userId)); }
    void SetUserProperty(const std::string& name, const std::string& value) override {
        _client.SetUserProperty(name, value);
    }
    void LogEvent(const std::string& name) override { _client.LogEvent(name); }
    void LogEvent(const std::string& name, const std::vector<engine::CloudParameter>& parameters) override {
        _client.LogEvent(name, parameters);
    }
    void Flush() override { _client.Flush(); }

private:
    engine::CloudAnalyticsClient& _client;
};

} // namespace VeyraSDK::Scripts::Analytics
