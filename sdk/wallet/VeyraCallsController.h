#pragma once
// Turns a wallet address into the list of NFTs the player may play with: the associated token ids from the
// contract, minus the tokens still inside their gameplay lock, each with its metadata document, picture and
// owner. One refresh at a time (a refresh asked for while one runs is dropped), cancelled by a wallet
// disconnect; the list, the token count and failures go out through its SDK's class-wide events (WalletEvents;
// the statics below are the facade over the current engine's SDK's). A controller belongs to the SDK it was made
// for: its hub, contract reader, wallet services, logger and orchestrator. Everything runs on the frame loop: the
// refresh is a stepped routine on the orchestrator, and every read and download is awaited before the next begins.
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "sdk/core/ControllerInterfaces.h"
#include "sdk/core/NftData.h"
#include "sdk/wallet/TaskResult.h"

namespace engine {
enum class LogLevel;
class Component;
class Log;
class Texture;
class WebClient;
class WebRequest;
} // namespace engine

namespace VeyraSDK::Scripts {

class NftContractReader;
class SdkLogger;
class SdkRegistry;
class VeyraHub;
class VeyraSdk;
struct WalletEvents;

// Test stand-ins; what is not given is the SDK's.
struct VeyraCallsControllerOptions {
    VeyraHub* hub = nullptr;               // default: the SDK's
    NftContractReader* contract = nullptr; // default: the SDK's reader (VeyraContractMethods::ReaderOf)
    engine::WebClient* web = nullptr;      // default: the SDK's bound one
    engine::Log* engineLog = nullptr;      // default: the SDK's bound one
    std::string ipfsGateway;               // default: the SDK's bound settings' "ipfsGateway"
    bool ipfsGatewaySet = false;
    // The component that hosts the refresh routine; default: the SDK's orchestrator.
    std::function<engine::Component*()> host;
    // Hands work to the frame loop for a later tick; default: the SDK's dispatcher.
    std::function<void(std::function<void()>)> post;
    SdkLogger* logger = nullptr; // default: the SDK's
};

class VeyraCallsController : public ICallsController {
public:
    static constexpr size_t MAX_METADATA_BYTES = 1u << 20;
    static constexpr size_t MAX_PICTURE_BYTES = 16u << 20;
    // A count above this is no wallet's: the refresh fails. Up to it, the first MAX_LISTED_NFTS are listed.
    static constexpr int32_t MAX_PLAUSIBLE_NFT_COUNT = 100000;

    // The finished list (possibly empty when every token was skipped).
    static engine::Event<std::vector<NftDataPtr>>& NftDatasRefreshed();
    // How many tokens are associated with the wallet, at most MAX_LISTED_NFTS: the ones the list will hold.
    static engine::Event<int>& WalletNftCountReceived();
    // A refresh failed; no reason is carried.
    static engine::Event<>& Error();

    // Adds the controller to the orchestrator's list and links the orchestrator to Error.
    static void JoinSdk(SdkRegistry& registry);

    explicit VeyraCallsController(VeyraSdk& sdk, VeyraCallsControllerOptions options = {});
    ~VeyraCallsController() override;

    engine::Event<> Initialized;

    bool IsInitialized() const override { return _isInitialized; }
    void Init() override;
    void Dispose() override;

    void OnWalletConnectedToPolygon(std::string walletAddress) { RefreshNftDatas(std::move(walletAddress)); }
    void OnRewardsForLevelReceived(std::string currentBalance, std::string earnedBalance);
    void OnWalletDisconnected(std::string walletAddress) { CancelProcess(); }

    // Requests cancellation of the refresh in progress, if any; it takes effect at the refresh's next check.
    void CancelProcess();
    void ActivateCancellationToken();
    void RefreshNftDatas(std::string walletAddress);
    bool TasksInProgress() const { return _tasksInProgress; }

    // Throws the cancellation exception (after its log line) once cancellation was requested.
    void HandleCancellation(const std::stop_token& cancellationToken);
    // The metadata document at uri as a record; none (after the error line) when the download failed.
    engine::Routine GetRequest(std::string uri, Task<NftDataPtr> result);
    // The picture at url as a texture; none (after the line) when the download or the decoding failed.
    engine::Routine GetRemoteTexture(std::string url, Task<std::shared_ptr<engine::Texture>> result);

private:
    engine::Routine Refresh(std::string walletAddress, std::stop_token token);
    void StartRefresh(const std::string& walletAddress, std::stop_token token);
    void FinishRefresh();
    // A download's outcome: the request when it succeeded, else the reason (a refused address or the request's
    // error) with the address.
    struct Downloaded {
        std::shared_ptr<engine::WebRequest> request;
        std::string error;
        std::string url;
    };
    engine::Routine Download(std::string url, bool picture, Task<Downloaded> result);
    void LogDownloadFailure(engine::LogLevel level, const std::string& error, const std::string& url) const;
    // Said whatever the verbosity: the player's list is not what the wallet holds.
    void Notice(const std::string& line) const;
    NftContractReader& Contract() const;
    SdkLogger& Logger() const;
    VeyraHub& Hub() const;

    VeyraSdk& _sdk;
    WalletEvents& _events; // the SDK's
    VeyraCallsControllerOptions _options;
    bool _isInitialized = false;
    bool _tasksInProgress = false;
    std::shared_ptr<std::stop_source> _cancellationTokenSource;
    std::shared_ptr<engine::WebRequest> _activeRequest;
    engine::Ref<engine::Component> _routineHost;
    engine::RoutineHandle _routine;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace VeyraSDK::Scripts
