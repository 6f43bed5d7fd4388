/*
 * Runs the game headless with the v2 wallet protocol and checks the wallet and NFT lines it
 * prints, in order where the order is fixed. Tests set the wallet's behaviour through its admin
 * address (refuse, delay, switch chain, end the session) and then play one or more runs. One test
 * also acts on the wallet from a second thread while the game waits for a signature.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/interop/app/WalletProtocolSettings.h"
#include "tests/interop/app/WalletRunTest.h"
#include "tests/interop/wallet/session/StackAdmin.h"

namespace {

using stack_admin::Admin;

// The headless runs of the game with the v2 protocol against the stack's v2 reference wallet; a run keeps its
// "wallet: " and "nft" lines.
class AppWalletSessionV2Test : public WalletRunTest {
protected:
    // The prefix "nft" has no colon, so it covers "nfts: 2" as well as "nft: 7 selected".
    AppWalletSessionV2Test() : WalletRunTest("v2", "walletV2", {"wallet: ", "nft"}) {}
};

} // namespace

TEST_F(AppWalletSessionV2Test, ConnectsOnPolygonListsTheNftsAndIsRestoredAndSignsInTheNextRun) {
    App::Options first = Run();
    first.connectWallet = true;
    first.selectNft = "7";
    const RunLines connected = Play(first);
    // An ASSERT, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(connected.walletLines.empty()) << connected.out;
    EXPECT_EQ(connected.walletLines.front(), "wallet: connected " + player + " chain 137");
    EXPECT_NE(connected.out.find("nfts: 2\n"), std::string::npos) << connected.out;
    EXPECT_EQ(connected.walletLines.back(), "nft: 7 selected");

    App::Options second = Run();
    second.signMessage = "hello arena";
    const RunLines restored = Play(second);
    ASSERT_GE(restored.walletLines.size(), 2u) << restored.out;
    EXPECT_EQ(restored.walletLines[0], "wallet: restored " + player);
    // The 130 hex digits are 65 bytes, the usual length of an Ethereum signature: 32 for r, 32 for
    // s and 1 for v. regex_match needs the whole line to fit, so a longer value fails too.
    EXPECT_TRUE(std::regex_match(restored.walletLines[1], std::regex("wallet: signature 0x[0-9a-f]{130}")))
        << restored.walletLines[1];

    // Set only after the second run has its signature, so the refusal falls on the third run's
    // request.
    Admin(wallet + "/refuse", nlohmann::json{{"count", 1}});
    App::Options third = Run();
    third.signMessage = "no";
    third.disconnectWallet = true;
    const RunLines refused = Play(third);
    // Both lines are searched as one string, so nothing may be printed between the refusal and the
    // disconnection.
    EXPECT_NE(refused.out.find("wallet: sign refused (User rejected.)\nwallet: disconnected\n"), std::string::npos)
        << refused.out;
    EXPECT_TRUE(Play(Run()).walletLines.empty());
}

TEST_F(AppWalletSessionV2Test, ARefusalIsPrintedAndSigningWithoutASessionIsRefused) {
    Admin(wallet + "/mode", nlohmann::json{{"mode", "reject"}});
    App::Options options = Run();
    options.connectWallet = true;
    options.signMessage = "hello";
    // The run goes on to the signature after the rejected connection, and that request is refused
    // for want of a session.
    EXPECT_EQ(Play(options).walletLines, (std::vector<std::string>{"wallet: rejected",
                                                                   "wallet: sign refused (no wallet session is "
                                                                   "connected)"}));
}

TEST_F(AppWalletSessionV2Test, AChainChangeAndTheWalletsEndArePrintedWhenTheyHappen) {
    // The wallet holds the signature request a while; meanwhile it switches chain and ends the session.
    Admin(wallet + "/delay", nlohmann::json{{"ms", 3000}});
    // std::launch::async gives this its own thread; a deferred task would start only at get(),
    // after the run is over. The 60 s limit lets it finish even if no signature request ever shows
    // up.
    std::future<void> walletSide = std::async(std::launch::async, [this] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            const nlohmann::json state = Admin(wallet + "/state");
            for (const nlohmann::json& request : state["lastRequests"]) {
                if (request["method"] == "personal_sign" && request["outcome"] == "pending") {
                    // The chain change is posted before the end, which the order check at the
                    // bottom relies on. The return then keeps either from being posted twice.
                    Admin(wallet + "/chain", nlohmann::json{{"chainId", 1}});
                    Admin(wallet + "/end", nlohmann::json::object());
                    return;
                }
            }
            // Polling every 50 ms leaves ample time to catch the request within the 3000 ms the
            // wallet holds it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    App::Options options = Run();
    options.connectWallet = true;
    options.signMessage = "hello";
    const RunLines run = Play(options);
    // Waits for the wallet side and rethrows here what an Admin call may have thrown in its
    // thread.
    walletSide.get();
    // The wallet's messages and the request's end arrive close together: their lines may come in either order,
    // but each once, and the chain change before the end.
    const std::vector<std::string>& lines = run.walletLines;
    // The four lines are the connection, the chain change, the wallet's end and the refused
    // signature; a repeated line would raise the count.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "wallet: connected " + player + " chain 137");
    const auto at = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
    EXPECT_NE(at("wallet: sign refused (the session ended)"), lines.end()) << run.out;
    ASSERT_NE(at("wallet: chain changed 1"), lines.end()) << run.out;
    ASSERT_NE(at("wallet: disconnected by the wallet"), lines.end()) << run.out;
    // A line not found gives end(), which compares greater than any found position, so the two
    // ASSERTs above must hold before this order means anything.
    EXPECT_LT(at("wallet: chain changed 1"), at("wallet: disconnected by the wallet")) << run.out;
}

// The relay keeps the proposal made at start 2 s only; a press 5 s after the SDK is up still reaches a live one.
TEST_F(AppWalletSessionV2Test, APressAfterTheRelayDroppedTheProposalConnects) {
    const std::string relay = settings.Admin("relay");
    Admin(relay + "/config", nlohmann::json{{"ttlCapMs", 2000}});
    // The old settings object goes first, so its destructor cannot run after the new one's
    // constructor.
    protocol.reset();
    protocol = std::make_unique<WalletProtocolSettings>("v2", nlohmann::json{{"relayTtlSeconds", 2}});
    App::Options late = Run();
    late.connectWallet = true;
    late.connectAfterSeconds = 5;
    const RunLines run = Play(late);
    // Posted before the checks, since a failed ASSERT returns from the test at once and would skip
    // it.
    Admin(relay + "/reset", nlohmann::json::object());
    ASSERT_FALSE(run.walletLines.empty()) << run.out;
    EXPECT_EQ(run.walletLines.front(), "wallet: connected " + player + " chain 137");
}
