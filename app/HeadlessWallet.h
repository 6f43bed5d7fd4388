#pragma once
// The NFT road of a headless run, printed so it can be checked from a shell: the NFT list once it is built
// (one line per NFT, then the count), the NFT selected for the levels, and the KRN each won level earned.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "sdk/core/NftData.h"

namespace engine {
class HeadlessFrontend;
}

class HeadlessWallet {
public:
    // Real seconds the run waits for the NFT list, and for each level's reward answer.
    static constexpr int WAIT_SECONDS = 15;

    // selectNft: the --select-nft id, empty for none.
    HeadlessWallet(std::ostream& out, std::string selectNft);
    ~HeadlessWallet();
    HeadlessWallet(const HeadlessWallet&) = delete;
    HeadlessWallet& operator=(const HeadlessWallet&) = delete;

    // Before the levels. When a wallet is (or may be) connected, waits for the SDK and the NFT list, prints
    // the list, then selects the asked NFT.
    void BeforeLevels(engine::HeadlessFrontend& frontend);
    // After each level: when it was won with an NFT selected, waits for the balance answer and prints the reward.
    void AfterLevel(engine::HeadlessFrontend& frontend, bool won);

    static std::string FormatNft(const VeyraSDK::Scripts::NftData& nft);
    // "reward: +12.50 KRN, balance 22.50".
    static std::string FormatReward(const std::string& returned, const std::string& earned);

private:
    std::ostream& _out;
    std::string _selectNft;
    bool _listed = false;
    bool _emptyWallet = false;
    bool _failed = false;
    std::vector<VeyraSDK::Scripts::NftDataPtr> _list;
    std::vector<std::pair<std::string, std::string>> _rewards; // (returned, earned)
    std::shared_ptr<std::atomic<int>> _balanceAnswers = std::make_shared<std::atomic<int>>(0);
    std::vector<uint64_t> _tokens;
};
