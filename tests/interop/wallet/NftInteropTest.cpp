// The NFT road against the dev stack: the contract read through the gateway, metadata and pictures from the
// NFT host, balances and reward windows from the backend, with the gateway's and the NFT host's faults on.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <filesystem>
#include <random>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/render/Texture.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/WebClient.h"
#include "platform/client/LoginDriver.h"
#include "platform/client/PlatformClient.h"
#include "platform/client/SolvoServiceClient.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/wallet/EvmGateway.h"
#include "sdk/wallet/NftContractReader.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "sdk/wallet/VeyraDataController.h"
#include "sdk/wallet/VeyraWalletBindings.h"
#include "tests/interop/client/AdminClient.h"

using namespace VeyraSDK::Scripts;
using namespace Solvo::Platform;

namespace {

// The same lower-case spelling goes into Seeded and into the OwnerAddress comparison, so a change
// of letter case here would give other expected balances.
const std::string PLAYER = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";

// The backend's seeded numbers: the first 8 bytes of SHA-256 over the parts joined by "|".
uint64_t Seeded(const std::vector<std::string>& parts) {
    std::string joined;
    // The separator goes in front of a part once something is already joined: {"veyra-dev",
    // "window", "7"} becomes "veyra-dev|window|7".
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "|") + part;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    uint64_t value = 0;
    // Big-endian: digest[0] ends up in the top 8 bits, so bytes 01 02 lead to 0x0102 after two
    // rounds. Another byte order would change every expected balance and window.
    for (int i = 0; i < 8; ++i)
        value = value << 8 | digest[i];
    return value;
}

// What a test knows of the running stack: the deployment settings, the backend's client settings,
// and the "admin" object that maps a service name to its admin address.
struct Stack {
    engine::DeploymentSettings settings;
    interop_client::StackSettings backend;
    nlohmann::json admin;

    // Gives nothing when VEYRA_SETTINGS is unset, the backend's settings are missing, the file
    // does not load or it names no gateway. The load error is dropped, and SetUp turns the empty
    // result into a skip.
    static std::optional<Stack> FromEnvironment() {
        const char* path = std::getenv("VEYRA_SETTINGS");
        const std::optional<interop_client::StackSettings> backend = interop_client::StackSettings::FromEnvironment();
        if (path == nullptr || !backend) return std::nullopt;
        std::string error;
        std::optional<engine::DeploymentSettings> settings = engine::DeploymentSettings::Load(path, "", &error);
        if (!settings || settings->GatewayAddress().empty()) return std::nullopt;
        return Stack{*settings, *backend, settings->Get("admin")};
    }
    // An admin command of the gateway or the NFT host (plain HTTP on loopback).
    void Admin(const std::string& service, const std::string& command, const nlohmann::json& body = {}) {
        // A copy, so pointing the admin address at another service leaves the backend's own
        // settings as they were. A service missing from the admin object yields an empty address.
        interop_client::StackSettings plain = backend;
        plain.admin = admin.value(service, "");
        // The default argument {} is a JSON null, which would be sent as "null"; commands without
        // arguments send an empty object instead.
        interop_client::AdminClient(plain).Post(command, body.is_null() ? nlohmann::json::object() : body);
    }
};

// One engine with the dispatcher, the backend client logged in by its driver, and the two controllers.
struct Road {
    // Held by reference, so the Stack has to outlive the Road. The members below depend on their
    // order: each is built after those it uses, and destroyed before them.
    Stack& stack;
    // The random suffix gives each Road its own directory, so preferences and protected values of
    // one run do not leak into the next. The destructor removes it.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("veyra-nft-interop-" + std::to_string(std::random_device()()));
    engine::Engine engine{engine::EngineConfig{1, false}};
    engine::LogCapture capture{engine.GetLog()};
    SdkLogger logger{&engine.GetLog(), [] { return std::optional<bool>(true); }};
    // The one list that the login driver and both controllers post their work to; the dispatcher
    // component gets its address in the constructor.
    MainThreadDispatcher::PendingList pending;
    engine::Component* host = nullptr;
    // The comma expression creates the directory first and then yields the file's path, since the
    // store is opened during member initialization, before the constructor's body could do it.
    engine::PreferencesStore preferences{(std::filesystem::create_directories(dir), (dir / "prefs.sqlite").string())};
    engine::ProtectedStorage secrets{(dir / "protected").string()};
    engine::DeviceInfo device{engine::DeviceInfo::Description{engine::RuntimePlatform::LinuxPlayer, "io.veyra.arena",
                                                              "0.1.0", "Interop", "Linux"}};
    engine::WebClient web{engine::WebClient::Options{2, stack.settings.CaFile()}};
    std::unique_ptr<PlatformClient> client;
    std::unique_ptr<VeyraSDK::Scripts::Platform::LoginDriver> driver;
    std::unique_ptr<NftContractReader> reader;
    VeyraHub hub;
    std::unique_ptr<VeyraCallsController> calls;
    std::unique_ptr<VeyraDataController> data;
    // One entry for each finished refresh, holding that refresh's whole list, so back() is the
    // latest one.
    std::vector<std::vector<NftDataPtr>> completed;
    int errors = 0;
    // Subscription tokens by position: 0 is the list event, 1 the error event. The destructor
    // removes them by these indices.
    std::vector<uint64_t> tokens;

    explicit Road(Stack& s) : stack(s) {
        engine::GameObject& object = engine.GetScene().CreateObject("SDK");
        object.AddComponent<MainThreadDispatcher>(&pending, &logger);
        host = &object.AddComponent<engine::Component>();
        engine.Start();
        VeyraWalletServices services;
        services.preferences = &preferences;
        // The bindings are in place before the controllers are built on this engine's SDK and
        // before its WalletEvents are used; the destructor undoes them after both controllers are
        // gone.
        VeyraWalletBindings::Bind(VeyraSdk::Of(engine), services);

        PlatformClientOptions options;
        SolvoServiceSettings service;
        service.host = stack.backend.backendHost;
        service.caFile = stack.backend.caFile;
        service.console = [](const std::string&) {};
        options.serviceFactory = SolvoServiceClient::Factory(service);
        options.console = [](const std::string&) {};
        client = std::make_unique<PlatformClient>(std::move(options));
        VeyraSDK::Scripts::Platform::LoginDriverOptions login;
        // The driver gets plain pointers to members of this Road. They are declared above it and
        // so outlive it.
        login.client = client.get();
        login.preferences = &preferences;
        login.secrets = &secrets;
        login.device = &device;
        login.postToMainThread = [this](std::function<void()> work, float delay) {
            pending.Add(std::move(work), delay, false);
        };
        login.apiKey = [this] { return stack.backend.apiKey; };
        // Build code and installation time are fixed, so the driver is told the same in every run.
        login.buildVersionCode = [] { return 11; };
        login.installationTime = [] { return int64_t(1'700'000'000'000); };
        driver = std::make_unique<VeyraSDK::Scripts::Platform::LoginDriver>(std::move(login));

        // One settings object supplies both the gateway's address and the reader's contract, so
        // the two cannot drift apart.
        const NftContractSettings contract = NftContractSettings::FromDeployment(stack.settings);
        reader = std::make_unique<NftContractReader>(std::make_shared<WebEvmGateway>(web, contract.gatewayAddress),
                                                     contract, logger);
        VeyraCallsControllerOptions callOptions;
        // Both controllers share this hub, and Connect raises its wallet event, which is how a
        // test starts a refresh.
        callOptions.hub = &hub;
        callOptions.contract = reader.get();
        callOptions.web = &web;
        callOptions.engineLog = &engine.GetLog();
        callOptions.ipfsGateway = stack.settings.IpfsGateway();
        callOptions.ipfsGatewaySet = true;
        callOptions.host = [this] { return host; };
        // This controller's post has no delay parameter, so its work is queued with a delay of 0;
        // the data controller's below passes its own on.
        callOptions.post = [this](std::function<void()> work) { pending.Add(std::move(work), 0.0f, false); };
        callOptions.logger = &logger;
        calls = std::make_unique<VeyraCallsController>(VeyraSdk::Of(engine), std::move(callOptions));
        VeyraDataControllerOptions dataOptions;
        dataOptions.hub = &hub;
        dataOptions.client = client.get();
        dataOptions.host = [this] { return host; };
        dataOptions.post = [this](std::function<void()> work, float delay) {
            pending.Add(std::move(work), delay, false);
        };
        dataOptions.logger = &logger;
        data = std::make_unique<VeyraDataController>(VeyraSdk::Of(engine), std::move(dataOptions));
        // Subscribed before any Init, so a list or an error raised while starting up is recorded
        // too.
        tokens.push_back(VeyraSdk::Of(engine).Part<WalletEvents>().AllNftDatasUpdateCompleted.Add(
            [this](std::vector<NftDataPtr> list) { completed.push_back(list); }));
        tokens.push_back(VeyraSdk::Of(engine).Part<WalletEvents>().CallsError.Add([this] { ++errors; }));
        calls->Init();
        data->Init();
        // The login starts last, when both controllers are already initialized.
        driver->Init();
    }
    ~Road() {
        // Teardown runs against the order of use. The handlers capture this Road and go first,
        // then the controllers, the driver and the client stop.
        VeyraSdk::Of(engine).Part<WalletEvents>().AllNftDatasUpdateCompleted.Remove(tokens[0]);
        VeyraSdk::Of(engine).Part<WalletEvents>().CallsError.Remove(tokens[1]);
        data->Dispose();
        calls->Dispose();
        driver->Dispose();
        client->Close();
        // The controllers are destroyed while the engine still runs and while the hub and the
        // reader they point to still exist; only then does the engine quit and the SDK lose its
        // bindings.
        data.reset();
        calls.reset();
        engine.Quit();
        VeyraWalletBindings::Unbind(VeyraSdk::Of(engine));
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // Frames 10 ms of real time apart until the condition holds (at most the given seconds).
    bool Until(const std::function<bool()>& done, double seconds = 30.0) {
        // The steady clock keeps a change of the system time from stretching or cutting the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Engine time moves by the 0.01 s just slept, so delays counted in frames' time pass
            // at about real speed. A condition that already holds costs no frame.
            engine.Frame(0.01);
        }
        // Asked once more, so a condition that came true in the last frame counts even past the
        // deadline. The condition can thus run twice in a row and should have no side effects.
        return done();
    }
    bool Connect(const std::string& wallet) {
        // The wallet event waits for the login and the client's request queue. This wait and the
        // one below each have their own 30 seconds.
        if (!Until([&] { return client->LoggedIn() && client->QueueExecutorRunning(); })) return false;
        hub.WalletData().WalletAddress = wallet;
        // Counted before the event is raised, so the list of an earlier refresh does not pass for
        // a new one.
        const size_t before = completed.size();
        hub.WalletConnectedToPolygon.Invoke(wallet);
        // True means a list arrived or an error was counted, so the tests check errors after their
        // first Connect.
        return Until([&] { return completed.size() > before || errors > 0; });
    }
};

// Keeps the list's order, so comparing the result checks the order of the NFTs as well as their
// presence.
std::vector<std::string> Ids(const std::vector<NftDataPtr>& list) {
    std::vector<std::string> ids;
    for (const NftDataPtr& nft : list)
        ids.push_back(nft->NftId);
    return ids;
}

class NftInterop : public ::testing::Test {
protected:
    void SetUp() override {
        stack = Stack::FromEnvironment();
        if (!stack) GTEST_SKIP() << "VEYRA_SETTINGS does not name a running dev stack";
        stack->Admin("gateway", "reset");
        stack->Admin("nft", "reset");
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skipped SetUp too, and then there is no stack to
        // reset.
        if (!stack) return;
        // Reset again afterwards, so faults a test left unspent do not reach whatever uses the
        // stack next.
        stack->Admin("gateway", "reset");
        stack->Admin("nft", "reset");
    }
    std::optional<Stack> stack;
};

} // namespace

TEST_F(NftInterop, ThePlayersNftsWithTheirBalancesAndWindows) {
    Road road(*stack);
    ASSERT_TRUE(road.Connect(PLAYER));
    ASSERT_EQ(road.errors, 0);
    // A reference into completed: another finished refresh could move the vector's storage, so no
    // frame may run while it is in use.
    const std::vector<NftDataPtr>& list = road.completed.back();
    // 42 is still inside its gameplay lock; 7 is lent to the player by its owner.
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"101", "7"}));
    for (const NftDataPtr& nft : list) {
        SCOPED_TRACE(nft->NftId);
        EXPECT_EQ(nft->Name, "Veyra Bumper #" + nft->NftId);
        // An assertion that stops the test, because the next line dereferences the texture.
        ASSERT_TRUE(nft->NftTexture);
        EXPECT_EQ(nft->NftTexture->Width(), 128);
        EXPECT_EQ(nft->Attributes.size(), 4u);
        // Seeded, plus 10 KRN for every level credited to it in earlier runs.
        const uint64_t seeded = Seeded({"veyra-dev", "balance", PLAYER, nft->NftId}) % 100000;
        const uint64_t balance = std::stoull(nft->NftBalance);
        // SetUp resets the gateway and the NFT host but not the backend, so balances keep what
        // earlier runs credited and only a lower bound can be fixed.
        EXPECT_GE(balance, seeded);
        // With a seeded 41237 and a balance of 41257 the difference is 20, two credits of 10.
        EXPECT_EQ((balance - seeded) % 10, 0u);
        // The remainder lies in 0 to 86400 seconds and depends on the token alone, not on the
        // player. Whole minutes are compared: 86400 gives 1440, while 59 gives 0 and so an NFT
        // that is not rewardable.
        const int64_t seconds = int64_t(Seeded({"veyra-dev", "window", nft->NftId}) % 86401);
        EXPECT_EQ(nft->RemainingRewardWindow, seconds / 60);
        EXPECT_EQ(nft->Rewardable, seconds / 60 > 0);
    }
    EXPECT_EQ(list[0]->OwnerAddress, PLAYER);
    EXPECT_EQ(list[1]->OwnerAddress, "0x4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f6071");
}

TEST_F(NftInterop, GatewayAndNftHostFaults) {
    // Node 0 times out twice (the reads move on to node 1 and stay there), token 7's document is gone, 101's
    // picture is scrambled, and 3 (another wallet's) answers slowly.
    stack->Admin("gateway", "fault", {{"node", 0}, {"response", "Timeout"}, {"count", 2}});
    // Faults are set before the Road exists, so its very first reads already meet them.
    stack->Admin("nft", "fault", {{"token", "7"}, {"target", "metadata"}, {"status", 404}});
    stack->Admin("nft", "fault", {{"token", "101"}, {"target", "image"}, {"corrupt", true}});
    Road road(*stack);
    ASSERT_TRUE(road.Connect(PLAYER));
    ASSERT_EQ(road.errors, 0);
    const std::vector<NftDataPtr>& list = road.completed.back();
    // A missing document drops its token from the list, while the refresh as a whole still
    // completes without CallsError.
    EXPECT_EQ(Ids(list), std::vector<std::string>{"101"});
    // A picture that cannot be decoded costs the NFT its texture only: it stays listed and still
    // gets its balance.
    EXPECT_FALSE(list[0]->NftTexture);
    EXPECT_FALSE(list[0]->NftBalance.empty());
    // The comma ends the number, so an index such as 10 would not match.
    EXPECT_TRUE(road.capture.Contains("[VeyraSDK] RPC Set To Index:1,"));
    EXPECT_FALSE(road.capture.Contains("RPC Set To Index:2"));
    // The 404 is logged at error level although road.errors stayed 0: the log and the CallsError
    // event are separate signals.
    EXPECT_TRUE(road.capture.Contains("HTTP/1.1 404, URL:", engine::LogLevel::Error));
    EXPECT_EQ(road.reader->RpcIndex(), 1);
}

TEST_F(NftInterop, AnIpfsTokenUriAndAFailingGatewayRequest) {
    // The URI has no HTTP host, so the document has to be fetched through the IPFS gateway handed
    // to the calls controller.
    stack->Admin("gateway", "token-uri", {{"token", "3"}, {"uri", "ipfs://metadata/3"}});
    Road road(*stack);
    ASSERT_TRUE(road.Connect("0x2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f"));
    ASSERT_EQ(road.errors, 0);
    ASSERT_EQ(Ids(road.completed.back()), std::vector<std::string>{"3"});
    EXPECT_TRUE(road.completed.back()[0]->NftTexture);

    // A gateway answering HTTP 503 fails the refresh; the next refresh runs normally.
    stack->Admin("gateway", "fault", {{"method", "items"}, {"status", 503}, {"count", 1}});
    road.hub.WalletConnectedToPolygon.Invoke("0x2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f");
    ASSERT_TRUE(road.Until([&] { return road.errors > 0; }));
    // The error can be raised while other tasks of the same refresh still run, so the test waits
    // for them before it raises the wallet event again.
    ASSERT_TRUE(road.Until([&] { return !road.calls->TasksInProgress(); }));
    ASSERT_TRUE(road.Connect("0x2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f"));
    EXPECT_EQ(Ids(road.completed.back()), std::vector<std::string>{"3"});
}
