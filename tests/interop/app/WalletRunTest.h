#pragma once
// The headless runs of the game that walk one wallet-session protocol against the dev stack's wallet of that
// protocol: the wallet is reset around each test, $VEYRA_SETTINGS names the protocol for the test's runs, and the
// runs share a data folder of the test's own, so a run sees what the one before it kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "engine/services/DeploymentSettings.h"
#include "tests/interop/app/PlayHeadless.h"
#include "tests/interop/app/WalletProtocolSettings.h"
#include "tests/interop/wallet/session/StackAdmin.h"

// A run's standard output, and the lines of it that start with one of the fixture's prefixes.
struct RunLines {
    std::string out;
    std::vector<std::string> walletLines;
};

class WalletRunTest : public testing::Test {
protected:
    // protocol: the settings' "walletProtocol"; walletService: the stack's wallet that speaks it; kept: the
    // prefixes of the lines a run's walletLines keep.
    WalletRunTest(std::string protocol, std::string walletService, std::vector<std::string> kept)
        : protocolName(std::move(protocol)),
          _walletService(std::move(walletService)),
          _kept(std::move(kept)) {}

    void SetUp() override {
        ASSERT_NE(std::getenv("VEYRA_SETTINGS"), nullptr);
        settings = stack_admin::StackSettings();
        player = settings.DebugTestWallet();
        wallet = settings.Admin(_walletService);
        stack_admin::Admin(wallet + "/reset", nlohmann::json::object());
        // These runs are this protocol's, whatever the settings' default.
        protocol = std::make_unique<WalletProtocolSettings>(protocolName);
        dir = std::filesystem::path(testing::TempDir()) /
              ("veyra-app-wallet-" + protocolName + "-" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        protocol.reset();
        stack_admin::Admin(wallet + "/reset", nlohmann::json::object());
        std::filesystem::remove_all(dir);
    }

    // A run's options: the levels, in the test's data folder.
    App::Options Run(int levels = 0) const {
        App::Options options;
        options.levels = levels;
        options.dataDir = dir.string();
        return options;
    }
    // One headless run; its output and the kept lines.
    RunLines Play(App::Options options) const {
        options.headless = true;
        RunLines run{PlayHeadless(options), {}};
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            for (const std::string& prefix : _kept) {
                if (line.rfind(prefix, 0) == 0) {
                    run.walletLines.push_back(line);
                    break;
                }
            }
        }
        return run;
    }

    const std::string protocolName;
    engine::DeploymentSettings settings;
    std::string player, wallet;
    std::unique_ptr<WalletProtocolSettings> protocol;
    std::filesystem::path dir;

private:
    std::string _walletService;
    std::vector<std::string> _kept;
};
