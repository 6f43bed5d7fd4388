/*
 * Drives NftContractReader against a scripted gateway that answers in memory, so no node is
 * contacted and time stands still at a fixed instant. A read is a routine started on the rig's
 * host; frames are run until its task completes, and the gateway's record of calls then shows
 * which node was asked, in what order and with what arguments. Error texts in an answer make the
 * reader move to the next node, while a failed request ends the read. The node index belongs to
 * the reader and outlives a read, so most tests build a new rig per case. The last test checks how
 * WebEvmGateway unpacks a raw response body.
 */
#include <gtest/gtest.h>

#include <map>

#include "sdk/wallet/NftContractReader.h"
#include "tests/sdk/wallet/WalletTestSupport.h"

using namespace wallet_test;

namespace {

const char* WALLET = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";
constexpr int64_t NOW_MS = 1'700'000'000'000;
constexpr int64_t DAY_S = 86400;

// Six nodes keep each index a single digit, which the parsing of the node address in this file
// relies on. The count also sets the expected length of a full round of failures, as in the case
// that asks nodes 0 to 5 once each.
NftContractSettings SixNodes() {
    NftContractSettings settings;
    settings.contractAddress = "0x7a3f9c2e5b8d41f0a6c3e9b2d5f8a1c4e7b0d3f6";
    settings.abi = "[{\"type\":\"function\"}]";
    for (int i = 0; i < 6; ++i)
        settings.nodes.push_back("https://node" + std::to_string(i) + ".test");
    return settings;
}

// Joins the reader to a gateway whose answers come from the rig's own fields, so a test scripts
// them by assigning failures or good before it starts a read. The gateway's callback holds the
// rig's address, hence a rig must stay where it was built. The gateway is declared ahead of the
// reader because members are built in declaration order and the reader is handed it.
struct ContractRig : RoutineRig {
    // Answers by node index; a node without an entry answers `good`.
    std::map<int, std::vector<std::string>> failures; // consumed one by one
    std::string good = "3";
    std::shared_ptr<FakeGateway> gateway;
    NftContractReader reader;

    ContractRig()
        : gateway(std::make_shared<FakeGateway>([this](const EvmCallForm& form) { return Answer(form); })),
          reader(gateway, SixNodes(), logger, [] { return NOW_MS; }) {}

    // Gives the next scripted text for the node that was asked, or good once that node's list is
    // used up. With failures {0: "Timeout"}, the first call to node 0 gets "Timeout" and a later
    // one gets "3".
    std::string Answer(const EvmCallForm& form) {
        const int node = form.rpc.back() == 't' ? int(form.rpc[std::string("https://node").size()] - '0') : -1;
        auto found = failures.find(node);
        if (found != failures.end() && !found->second.empty()) {
            std::string text = found->second.front();
            found->second.erase(found->second.begin());
            return text;
        }
        return good;
    }

    // Starts the routine and runs frames until the task is done, with a limit so that a stuck read
    // cannot hang the test. Reaching the limit is not reported here; the caller learns of it from
    // the task it gets back.
    template <class T> Task<T> Run(engine::Routine routine, Task<T> task) {
        host->StartRoutine(std::move(routine));
        FramesUntil([&] { return task->IsCompleted(); }, 50);
        return task;
    }
    std::string Count() {
        auto task = MakeTask<std::string>();
        return Run(reader.GetAssociationCount(WALLET, task), task)->Result();
    }
};

} // namespace

// Each case lists the nodes expected to be asked, and the other expectations follow from it: n
// nodes asked means n "Trying rpc:" lines and n - 1 index switches. Six failures therefore give
// five switches, leaving the index at 5 without wrapping.
TEST(NftContractReader, RetryRuleMovesAlongTheNodesAndStays) {
    struct Case {
        const char* name;
        int startIndex;
        std::map<int, std::vector<std::string>> failures;
        std::string result;
        std::vector<int> nodesAsked;
        int indexAfter;
    };
    // The match is on words inside the answer and heeds case: "Invalidated" counts as a failure
    // because it contains "Invalid", while "error" in lower case is returned as an ordinary
    // result.
    const std::string timeout = "Timeout while waiting for the node";
    const std::vector<Case> cases = {
        {"timeout on node 0", 0, {{0, {timeout}}}, "3", {0, 1}, 1},
        {"six failures hand the last text back",
         0,
         {{0, {"Error 0"}}, {1, {"Error 1"}}, {2, {"Error 2"}}, {3, {"Error 3"}}, {4, {"Error 4"}}, {5, {"Error 5"}}},
         "Error 5",
         {0, 1, 2, 3, 4, 5},
         5},
        {"index 5 wraps to 0", 5, {{5, {"Fatal: node down"}}}, "3", {5, 0}, 0},
        {"Invalid inside a longer word", 0, {{0, {"Invalidated"}}}, "3", {0, 1}, 1},
        {"RPC Error", 0, {{0, {"RPC Error: cannot reach node"}}}, "3", {0, 1}, 1},
        {"lower-case error is a result", 0, {{0, {"error"}}}, "error", {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContractRig rig;
        for (int i = 0; i < c.startIndex; ++i)
            rig.reader.SetRPCIndexToNext();
        // Moving to the start index goes through the same switch, so the log is emptied here to
        // keep those steps out of the line counts below.
        rig.capture.Clear();
        rig.failures = c.failures;
        EXPECT_EQ(rig.Count(), c.result);
        std::vector<int> asked;
        for (const auto& call : rig.gateway->calls)
            asked.push_back(int(call.rpc[12] - '0'));
        EXPECT_EQ(asked, c.nodesAsked);
        EXPECT_EQ(rig.reader.RpcIndex(), c.indexAfter);
        // The try count is back at 1 after success and after six failures alike, so the next read
        // gets a full round of its own.
        EXPECT_EQ(rig.reader.CurrentTryCount(), 1);
        EXPECT_EQ(rig.CountLines("RPC Set To Index:"), c.nodesAsked.size() - 1);
        EXPECT_EQ(rig.CountLines("Trying rpc:"), c.nodesAsked.size());
    }
}

TEST(NftContractReader, AfterASwitchTheNextCallStartsOnTheNewNode) {
    ContractRig rig;
    rig.failures = {{0, {"Timeout"}}};
    EXPECT_EQ(rig.Count(), "3");
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] RPC Set To Index:1, RPC:https://node1.test"));
    // Dropping the first read's calls to nodes 0 and 1 leaves just the second read's call to be
    // counted.
    rig.gateway->calls.clear();
    EXPECT_EQ(rig.Count(), "3");
    ASSERT_EQ(rig.gateway->calls.size(), 1u);
    EXPECT_EQ(rig.gateway->calls[0].rpc, "https://node1.test");
}

// One rig serves all cases: no answer fails, so the index stays at 0 and each form is expected to
// name node 0. Arguments travel as JSON array text, apart from gameplayLock, which takes none and
// sends a pair of quote characters instead of an empty array.
TEST(NftContractReader, FormFieldsOfEachRead) {
    ContractRig rig;
    struct Case {
        std::function<engine::Routine(Task<std::string>)> read;
        const char* method;
        std::string args;
    };
    NftContractReader& r = rig.reader;
    const std::vector<Case> cases = {
        {[&](Task<std::string> t) { return r.GetAssociationCount(WALLET, t); }, "getAssociationCount",
         std::string("[\"") + WALLET + "\"]"},
        {[&](Task<std::string> t) { return r.GetAssociationByAddressIndex(WALLET, "2", t); },
         "getAssociationByAddressIndex", std::string("[\"") + WALLET + "\",\"2\"]"},
        {[&](Task<std::string> t) { return r.GetTokenURI("101", t); }, "tokenURI", "[\"101\"]"},
        {[&](Task<std::string> t) { return r.GetOwnerOfNft("7", t); }, "ownerOf", "[\"7\"]"},
        {[&](Task<std::string> t) { return r.GetGameplayLock(t); }, "gameplayLock", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        auto task = MakeTask<std::string>();
        rig.Run(c.read(task), task);
        EXPECT_EQ(task->Result(), "3");
        const EvmCallForm& form = rig.gateway->lastForm;
        EXPECT_EQ(form.chain, "polygon");
        EXPECT_EQ(form.network, "mainnet");
        EXPECT_EQ(form.contract, SixNodes().contractAddress);
        EXPECT_EQ(form.abi, SixNodes().abi);
        EXPECT_EQ(form.method, c.method);
        EXPECT_EQ(form.args, c.args);
        EXPECT_EQ(form.rpc, "https://node0.test");
    }
}

TEST(NftContractReader, AssociationListParsing) {
    struct Case {
        std::string answer;
        std::vector<std::string> ids;
    };
    // An empty array still yields one entry, the empty string, so callers cannot take a list size
    // of 1 as proof of an NFT. An answer without brackets is accepted as a single ID.
    const std::vector<Case> cases = {
        {"[\"12\",\"7\"]", {"12", "7"}},
        {"[]", {""}},
        {"[\"101\", \"7\"]", {"101", " 7"}}, // no trimming
        {"5", {"5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ContractRig rig;
        rig.good = c.answer;
        auto task = MakeTask<std::vector<std::string>>();
        EXPECT_EQ(rig.Run(rig.reader.GetAddressAssociations(WALLET, task), task)->Result(), c.ids);
    }
    ContractRig rig;
    rig.good = "[\"12\",\"7\"]";
    auto has = MakeTask<bool>();
    EXPECT_TRUE(rig.Run(rig.reader.HasNft(WALLET, "7", has), has)->Result());
    auto hasNot = MakeTask<bool>();
    // "1" is a part of "12" but not an ID in the list, so this fails if the lookup ever becomes a
    // substring search.
    EXPECT_FALSE(rig.Run(rig.reader.HasNft(WALLET, "1", hasNot), hasNot)->Result());
}

// The lock is given in seconds and dob in milliseconds. One day is 86400 * 1000 = 86,400,000 ms,
// and a birth exactly that long before NOW_MS passes, while one a millisecond later does not. The
// largest lock cannot be multiplied by 1000 within 64 bits, yet it must still come out as not
// passed.
TEST(NftContractReader, LockPeriodBoundary) {
    struct Case {
        const char* name;
        std::string lock;
        std::string item;
        bool passes;
    };
    const std::string atBoundary = std::to_string(NOW_MS - DAY_S * 1000);
    const std::string oneMsYounger = std::to_string(NOW_MS - DAY_S * 1000 + 1);
    const std::vector<Case> cases = {
        {"born exactly one day ago", "86400", "{\"dob\":\"" + atBoundary + "\",\"summoned\":false}", true},
        {"one millisecond younger", "86400", "{\"dob\":\"" + oneMsYounger + "\"}", false},
        {"member names in any case", "86400", "{\"DOB\":\"1\",\"SummonCount\":\"2\"}", true},
        {"a dob given as a number", "86400", "{\"dob\":" + atBoundary + "}", true},
        {"a lock beyond any time", "9223372036854775807", "{\"dob\":\"0\"}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContractRig rig;
        auto gateway = std::make_shared<FakeGateway>(
            [&](const EvmCallForm& form) { return form.method == "gameplayLock" ? c.lock : c.item; });
        // A reader of its own is needed because this check makes two different reads, answered by
        // method name; the rig supplies just the host, frames and logger.
        NftContractReader reader(gateway, SixNodes(), rig.logger, [] { return NOW_MS; });
        auto task = MakeTask<bool>();
        EXPECT_EQ(rig.Run(reader.IsEnoughTimePassedAfterNftBorned("101", task), task)->Result(), c.passes);
        EXPECT_EQ(gateway->Methods(), (std::vector<std::string>{"gameplayLock", "items"}));
        EXPECT_EQ(gateway->calls[1].args, "[\"101\"]");
    }
}

// An error word in the item answer restarts the whole check, including the lock read, on the next
// node. The third call is therefore gameplayLock on node 1. Text that cannot be read as a number
// or an object faults the task instead.
TEST(NftContractReader, LockCheckStartsOverOnAnErrorWordAndFailsOnBadNumbers) {
    ContractRig rig;
    int itemCalls = 0;
    auto gateway = std::make_shared<FakeGateway>([&](const EvmCallForm& form) -> std::string {
        if (form.method == "gameplayLock") return "86400";
        return ++itemCalls == 1 ? "Error: header not found" : "{\"dob\":\"1\"}";
    });
    NftContractReader reader(gateway, SixNodes(), rig.logger, [] { return NOW_MS; });
    auto task = MakeTask<bool>();
    EXPECT_TRUE(rig.Run(reader.IsEnoughTimePassedAfterNftBorned("7", task), task)->Result());
    EXPECT_EQ(gateway->Methods(), (std::vector<std::string>{"gameplayLock", "items", "gameplayLock", "items"}));
    EXPECT_EQ(gateway->calls[2].rpc, "https://node1.test");

    struct Case {
        std::string lock;
        std::string item;
    };
    for (const Case& c : std::vector<Case>{{"soon", "{\"dob\":\"1\"}"},
                                           {"86400", "{\"dob\":\"yesterday\"}"},
                                           {"86400", "not json"},
                                           {"86400", "[1,2]"},
                                           {"86400", "{\"dob\":{\"nested\":1}}"}}) {
        SCOPED_TRACE(c.lock + " " + c.item);
        auto bad = std::make_shared<FakeGateway>(
            [&](const EvmCallForm& form) { return form.method == "gameplayLock" ? c.lock : c.item; });
        NftContractReader badReader(bad, SixNodes(), rig.logger, [] { return NOW_MS; });
        auto failed = MakeTask<bool>();
        rig.Run(badReader.IsEnoughTimePassedAfterNftBorned("7", failed), failed);
        EXPECT_TRUE(failed->IsFaulted());
        EXPECT_THROW(failed->Result(), std::runtime_error);
        // A fault must reset the try count too, or the next check would start with part of its
        // tries spent.
        EXPECT_EQ(badReader.CurrentTryCount(), 1);
    }
}

TEST(NftContractReader, AFailedRequestEndsTheReadWithoutRetry) {
    ContractRig rig;
    // The leading '!' makes the fake gateway fail the request rather than return the text, which
    // is why an exception is expected and the index stays at 0.
    rig.failures = {{0, {"!gateway request failed: HTTP/1.1 503"}}};
    auto task = MakeTask<std::string>();
    rig.Run(rig.reader.GetTokenURI("101", task), task);
    EXPECT_THROW(task->Result(), EvmGatewayException);
    EXPECT_EQ(rig.gateway->calls.size(), 1u);
    EXPECT_EQ(rig.reader.RpcIndex(), 0);
}

TEST(NftContractReader, AnswersThatTakeFramesAreAwaited) {
    ContractRig rig;
    // With the answer held back, three frames must leave the task open; it may complete only after
    // Release.
    rig.gateway->hold = true;
    auto task = MakeTask<std::string>();
    rig.host->StartRoutine(rig.reader.GetOwnerOfNft("7", task));
    rig.Frames(3);
    EXPECT_FALSE(task->IsCompleted());
    rig.gateway->Release();
    EXPECT_TRUE(rig.FramesUntil([&] { return task->IsCompleted(); }, 5));
    EXPECT_EQ(task->Result(), "3");
}

// A string response loses its quotes, while a number or object comes back as its JSON text. An
// empty body, HTML, an array, a missing member and null are each refused with a reason.
TEST(EvmGateway, AnswerReading) {
    std::string error;
    EXPECT_EQ(WebEvmGateway::ReadAnswer(R"({"response":"12"})", &error), "12");
    EXPECT_EQ(WebEvmGateway::ReadAnswer(R"({"response":86400})", &error), "86400");
    EXPECT_EQ(WebEvmGateway::ReadAnswer(R"({"response":{"dob":"1"}})", &error), R"({"dob":"1"})");
    for (const char* bad : {"", "<html>oops</html>", "[]", R"({"result":"1"})", R"({"response":null})"}) {
        SCOPED_TRACE(bad);
        // Emptied per case, so a message left by the previous one cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(WebEvmGateway::ReadAnswer(bad, &error));
        EXPECT_FALSE(error.empty());
    }
}
