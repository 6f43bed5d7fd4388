#pragma once
// The backend for the wallet tests: a ledger of balances and reward windows behind a platform client of the
// test's own, and the pending list a controller under test posts to.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/client/PlatformClient.h"
#include "tests/platform/client/ClientTestSupport.h"

namespace wallet_test {

using Solvo::Platform::EnvironmentMode;
using Solvo::Platform::ISolvoService;
using Solvo::Platform::PlatformClient;
using Solvo::Platform::PlatformClientOptions;
namespace VQClient = Solvo::Platform::VQClient;

// The backend's balances and reward windows per NFT; an NFT without a balance fails its balance call.
struct Ledger {
    std::mutex mutex;
    std::map<std::string, std::string> balances;
    std::map<std::string, int64_t> windows;
    std::vector<std::string> calls; // "balance 7", "window 7"

    void Set(const std::string& nft, std::string balance, int64_t window) {
        std::lock_guard lock(mutex);
        balances[nft] = std::move(balance);
        windows[nft] = window;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class LedgerService final : public ISolvoService {
public:
    explicit LedgerService(std::shared_ptr<Ledger> ledger) : _ledger(std::move(ledger)) {}
    void OpenTransport(std::stop_token) override {}
    VQClient::LoginResponse Login(const VQClient::LoginRequest&, std::stop_token) override {
        VQClient::LoginResponse response;
        response.SetSessionID("session-1");
        response.SetServerTime(1'700'000'000'000);
        return response;
    }
    bool TrackEvents(const std::string&, const std::vector<VQClient::AnalyticsEvent>&, std::stop_token) override {
        return true;
    }
    VQClient::TokenBalance GetTokenBalance(const std::string&, const std::string& wallet, const std::string& nft,
                                           std::stop_token) override {
        std::lock_guard lock(_ledger->mutex);
        _ledger->calls.push_back("balance " + nft);
        const auto found = _ledger->balances.find(nft);
        // Refused for good (the client drops the request rather than retrying it at the head of its queue).
        if (found == _ledger->balances.end()) {
            throw client_test::MakeServiceError(VQClient::ErrorCode::InvalidCredentials, "no balance for " + nft);
        }
        VQClient::TokenBalance balance;
        balance.SetNftID(nft);
        balance.SetTokens(found->second);
        return balance;
    }
    VQClient::RewardingWindow GetRewardingWindow(const std::string&, const std::string& nft, std::stop_token) override {
        std::lock_guard lock(_ledger->mutex);
        _ledger->calls.push_back("window " + nft);
        VQClient::RewardingWindow window;
        window.SetNftID(nft);
        window.SetSecs(_ledger->windows[nft]);
        return window;
    }
    void Dispose() override {}

private:
    std::shared_ptr<Ledger> _ledger;
};

// The pending list the controller posts to, worked by the test's frames with its delays counted in real time.
class Posted {
public:
    void Add(std::function<void()> work, float delay) {
        std::lock_guard lock(_mutex);
        _items.push_back({std::move(work), delay});
    }
    void Run(float elapsed) {
        std::vector<Item> due;
        {
            std::lock_guard lock(_mutex);
            for (auto it = _items.begin(); it != _items.end();) {
                it->delay -= elapsed;
                if (it->delay <= 0.0f) {
                    due.push_back(std::move(*it));
                    it = _items.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (Item& item : due)
            item.work();
    }
    std::vector<float> Delays() {
        std::lock_guard lock(_mutex);
        std::vector<float> out;
        for (const Item& i : _items)
            out.push_back(i.delay);
        return out;
    }

private:
    struct Item {
        std::function<void()> work;
        float delay;
    };
    std::mutex _mutex;
    std::vector<Item> _items;
};

// A platform client over the ledger, logged in and running its queue.
inline std::unique_ptr<PlatformClient> StartLedgerClient(std::shared_ptr<Ledger> ledger) {
    PlatformClientOptions options;
    options.clock = std::make_shared<client_test::FakeClock>();
    options.sleeper = std::make_shared<client_test::RecordingSleeper>();
    options.console = [](const std::string&) {};
    options.serviceFactory = [ledger](bool) { return std::make_unique<LedgerService>(ledger); };
    auto client = std::make_unique<PlatformClient>(std::move(options));
    client->Initialize(EnvironmentMode::Live, false);
    client->OpenTransport();
    client_test::WaitFor([&] { return client->Initialized(); });
    client->Login(VQClient::LoginRequest());
    client_test::WaitFor([&] { return client->LoggedIn() && client->QueueExecutorRunning(); });
    return client;
}

} // namespace wallet_test
