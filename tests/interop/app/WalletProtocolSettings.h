#pragma once
// The dev stack's settings with the wallet-session protocol set, for the runs of one test: a file of their own
// that $VEYRA_SETTINGS names while the object lives (the stack's file comes back after).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

class WalletProtocolSettings {
public:
    // extra: more keys over the stack's.
    explicit WalletProtocolSettings(const std::string& protocol,
                                    const nlohmann::json& extra = nlohmann::json::object()) {
        const char* stack = std::getenv("VEYRA_SETTINGS");
        _stack = stack != nullptr ? stack : "";
        nlohmann::json values = nlohmann::json::object();
        if (std::ifstream in(_stack); in) values = nlohmann::json::parse(in, nullptr, false);
        values["walletProtocol"] = protocol;
        for (const auto& [key, value] : extra.items())
            values[key] = value;
        _file = std::filesystem::temp_directory_path() /
                ("veyra-settings-" + protocol + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".json");
        std::ofstream(_file) << values.dump(2);
        setenv("VEYRA_SETTINGS", _file.c_str(), 1);
    }
    ~WalletProtocolSettings() {
        setenv("VEYRA_SETTINGS", _stack.c_str(), 1);
        std::filesystem::remove(_file);
    }
    WalletProtocolSettings(const WalletProtocolSettings&) = delete;
    WalletProtocolSettings& operator=(const WalletProtocolSettings&) = delete;

private:
    std::string _stack;
    std::filesystem::path _file;
};
