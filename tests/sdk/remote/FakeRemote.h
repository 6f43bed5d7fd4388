#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/remote/RemoteConfigService.h"

namespace remote_test {

// The remote configuration service as a test sets it: dependency status, whether the fetch reaches the
// service and what it holds there. Completions come at once, as on the frame loop.
struct FakeRemote final : VeyraSDK::Scripts::Remote::RemoteConfigService {
    int dependencyStatus = 0;
    bool network = true;
    nlohmann::json remote = nlohmann::json::object();
    nlohmann::json defaults = nlohmann::json::object();
    nlohmann::json fetched;
    nlohmann::json active = nlohmann::json::object();
    std::vector<std::string> steps;

    void CheckAndFixDependencies(std::function<void(int)> done) override {
        steps.push_back("check");
        done(dependencyStatus);
    }
    void SetDefaults(const nlohmann::json& d, std::function<void()> done) override {
        steps.push_back("defaults");
        defaults = d;
        done();
    }
    void Fetch(std::function<void(bool)> done) override {
        steps.push_back("fetch");
        if (network) fetched = remote;
        done(network);
    }
    void Activate(std::function<void()> done) override {
        steps.push_back("activate");
        if (!fetched.is_null()) active = fetched;
        done();
    }
    engine::ConfigValue GetValue(std::string_view key) const override {
        const std::string k(key);
        if (active.contains(k)) return engine::ConfigValue(active[k], engine::ConfigValueSource::Remote);
        if (defaults.contains(k)) return engine::ConfigValue(defaults[k], engine::ConfigValueSource::Default);
        return {};
    }
};

} // namespace remote_test
