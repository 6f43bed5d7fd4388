/*
 * Sends commands to the admin endpoint of a running dev stack and returns its JSON answers parsed.
 * The settings come from the file that the environment names and are moved into the client, which
 * builds each URL from the admin base and a command. Each request opens and frees its own curl
 * handle, so calls share nothing but the settings. A failed request throws, while absent settings
 * give an empty optional, so a test can skip instead of failing.
 */
#pragma once
// The dev stack backend's admin endpoint, over HTTPS with the stack's CA.
#include <curl/curl.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace interop_client {

struct StackSettings {
    std::string backendHost;
    std::string caFile;
    std::string apiKey;
    std::string admin; // https://127.0.0.1:PORT/admin

    // From the file named in $VEYRA_SETTINGS; none when unset or incomplete.
    static std::optional<StackSettings> FromEnvironment() {
        const char* path = std::getenv("VEYRA_SETTINGS");
        if (!path || !*path) return std::nullopt;
        std::ifstream in(path);
        if (!in) return std::nullopt;
        // With exceptions turned off, malformed text parses to a discarded value, which the object
        // check rejects along with arrays and plain values.
        nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
        if (!json.is_object()) return std::nullopt;
        StackSettings s;
        s.backendHost = json.value("backendHost", "");
        s.caFile = json.value("caFile", "");
        s.apiKey = json.value("backendApiKey", "");
        if (json.contains("admin") && json["admin"].is_object()) s.admin = json["admin"].value("backend", "");
        // Only the host and the admin base are required; an absent CA file or API key stays empty
        // and is not reported here.
        if (s.backendHost.empty() || s.admin.empty()) return std::nullopt;
        return s;
    }
};

class AdminClient {
public:
    explicit AdminClient(StackSettings settings) : _s(std::move(settings)) {}

    nlohmann::json Post(const std::string& command, const nlohmann::json& body = nlohmann::json::object()) {
        return Request("POST", command, body.dump());
    }
    nlohmann::json Get(const std::string& command) { return Request("GET", command, {}); }

private:
    static size_t Collect(char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    nlohmann::json Request(const char* method, const std::string& command, const std::string& body) {
        CURL* curl = curl_easy_init();
        if (!curl) throw std::runtime_error("curl_easy_init failed");
        std::string answer;
        // The slash is added here, so commands come without one: "reset" becomes
        // ".../admin/reset". A query may follow the command, as in "events?name=X".
        const std::string url = _s.admin + "/" + command;
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, _s.caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        if (std::string(method) == "POST") {
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
        }
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        // The handle and the headers are already freed, so none of the throws from here on leaks
        // them.
        if (code != CURLE_OK)
            throw std::runtime_error(std::string("admin ") + command + ": " + curl_easy_strerror(code));
        if (status != 200)
            throw std::runtime_error("admin " + command + ": HTTP " + std::to_string(status) + " " + answer);
        return nlohmann::json::parse(answer);
    }

    StackSettings _s;
};

} // namespace interop_client
