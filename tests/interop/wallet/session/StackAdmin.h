#pragma once
// JSON commands to a dev stack service's admin endpoint (plain http on loopback), and the stack's settings.
#include <curl/curl.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/services/DeploymentSettings.h"

namespace stack_admin {

// A POST with the body, or a GET without one.
inline nlohmann::json Admin(const std::string& url, const std::optional<nlohmann::json>& body = std::nullopt) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) throw std::runtime_error("curl_easy_init failed");
    std::string answer;
    const std::string text = body ? body->dump() : std::string();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    if (body) {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, text.c_str());
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) throw std::runtime_error(url + ": " + curl_easy_strerror(code));
    return nlohmann::json::parse(answer);
}

// The game's settings with the stack's file ($VEYRA_SETTINGS) over them; run from the source root.
inline engine::DeploymentSettings StackSettings() {
    std::string error;
    const char* path = std::getenv("VEYRA_SETTINGS");
    auto settings = engine::DeploymentSettings::Load("app/assets/Settings/deployment.json", path ? path : "", &error);
    if (!settings) throw std::runtime_error(error);
    return *settings;
}

} // namespace stack_admin
