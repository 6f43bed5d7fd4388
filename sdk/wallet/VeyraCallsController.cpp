/*
 * Refreshes the list of a wallet's NFTs when rewards arrive or RefreshNftDatas() is called. One
 * refresh runs at a time: it is posted, started on a host component and then steps through the
 * association count, the ids past their lock, metadata and pictures, and the owners. The finished
 * list goes out in a single event. The in-progress flag and the stop source are set before posting
 * and cleared by FinishRefresh(), so each start must reach that call.
 */
#include "sdk/wallet/VeyraCallsController.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/services/PictureTexture.h"
#include "engine/services/WebClient.h"
#include "platform/rpc/OperationCanceledException.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/SdkEventLink.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/wallet/JsonText.h"
#include "sdk/wallet/NftAddress.h"
#include "sdk/wallet/NftMetadataReader.h"
#include "sdk/wallet/VeyraContractMethods.h"
#include "sdk/wallet/VeyraWalletBindings.h"

namespace VeyraSDK::Scripts {

using Solvo::Platform::Thrift::OperationCanceledException;

namespace {

// Cancels a download that is still under way when the routine waiting for it ends (stopped with its host).
struct CancelOnExit {
    std::shared_ptr<engine::WebRequest> request;
    ~CancelOnExit() {
        // The guard shares ownership of the request, so it can still cancel it when the routine's
        // frame is destroyed in the middle of a wait.
        if (request && !request->IsDone()) request->Cancel();
    }
};

// The final step of a refresh, on every ending: listed, empty, cancelled, failed, or stopped with its host.
struct FinalStep {
    std::function<void()> run;
    // Runs from a destructor, so run has to be set and must not throw.
    ~FinalStep() { run(); }
};

} // namespace

// The static accessors look up the current SDK at each call, whereas an instance raises the events
// of the SDK it was built with.
engine::Event<std::vector<NftDataPtr>>& VeyraCallsController::NftDatasRefreshed() {
    return VeyraSdk::Current().Part<WalletEvents>().NftDatasRefreshed;
}

engine::Event<int>& VeyraCallsController::WalletNftCountReceived() {
    return VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived;
}

engine::Event<>& VeyraCallsController::Error() { return VeyraSdk::Current().Part<WalletEvents>().CallsError; }

void VeyraCallsController::JoinSdk(SdkRegistry& registry) {
    registry.AddController<VeyraCallsController>();
    LinkSdkEvent(registry, &WalletEvents::CallsError, &VeyraController::OnError);
}

VeyraCallsController::VeyraCallsController(VeyraSdk& sdk, VeyraCallsControllerOptions options)
    : _sdk(sdk),
      _events(sdk.Part<WalletEvents>()),
      _options(std::move(options)) {
    const VeyraWalletServices& bound = VeyraWalletBindings::Of(_sdk);
    // Services given in the options win; the SDK's bound ones only fill the gaps.
    if (_options.web == nullptr) _options.web = bound.web;
    if (_options.engineLog == nullptr) _options.engineLog = bound.log;
    // The separate flag lets a caller set an empty gateway on purpose without getting the default
    // back.
    if (!_options.ipfsGatewaySet) _options.ipfsGateway = VeyraWalletBindings::IpfsGateway(_sdk);
    // Asked at each start of a refresh, so the controller component may appear or change after
    // this constructor.
    if (!_options.host) _options.host = [&sdk]() -> engine::Component* { return sdk.Controller(); };
    if (!_options.post) {
        // Holds the queue's handle instead of the SDK, so posting doesn't go through the SDK
        // object.
        _options.post = [pending = sdk.PendingHandle()](std::function<void()> work) {
            pending->Add(std::move(work), 0.0f, false);
        };
    }
}

VeyraCallsController::~VeyraCallsController() {
    *_alive = false;
    // Dispose leaves the subscriptions in place; a controller that goes away takes them with it.
    if (_isInitialized) {
        // Removes exactly the three subscriptions Init() makes; keep both lists in step.
        _events.RewardsForLevelReceived.Remove(this, &VeyraCallsController::OnRewardsForLevelReceived);
        Hub().WalletConnectedToPolygon.Remove(this, &VeyraCallsController::OnWalletConnectedToPolygon);
        Hub().WalletDisconnected.Remove(this, &VeyraCallsController::OnWalletDisconnected);
    }
    // A refresh still running would resume into a controller that is gone.
    if (engine::Component* host = _routineHost.Get()) host->StopRoutine(_routine);
    // A download sets this pointer and clears it only once it is done, so it can still be set
    // after the routine was stopped.
    if (_activeRequest) _activeRequest->Cancel();
}

NftContractReader& VeyraCallsController::Contract() const {
    return _options.contract != nullptr ? *_options.contract : VeyraContractMethods::ReaderOf(_sdk);
}

SdkLogger& VeyraCallsController::Logger() const {
    return _options.logger != nullptr ? *_options.logger : _sdk.Logger();
}

VeyraHub& VeyraCallsController::Hub() const { return _options.hub != nullptr ? *_options.hub : _sdk.Hub(); }

void VeyraCallsController::Init() {
    _events.RewardsForLevelReceived.Add(this, &VeyraCallsController::OnRewardsForLevelReceived);
    Hub().WalletConnectedToPolygon.Add(this, &VeyraCallsController::OnWalletConnectedToPolygon);
    Hub().WalletDisconnected.Add(this, &VeyraCallsController::OnWalletDisconnected);
    // Set before the event goes out, so a listener already meets an initialized controller.
    _isInitialized = true;
    Initialized.Invoke();
}

void VeyraCallsController::Dispose() {
    // The subscriptions stay until the controller goes away.
    CancelProcess();
}

// The balances aren't used; the event only serves as the signal to read the list again.
void VeyraCallsController::OnRewardsForLevelReceived(std::string currentBalance, std::string earnedBalance) {
    RefreshNftDatas(Hub().WalletData().WalletAddress);
}

// Only asks for a stop. The routine notices at its next HandleCancellation(), so a wait under way
// is finished first and the refresh may still run when this returns.
void VeyraCallsController::CancelProcess() {
    if (_tasksInProgress && _cancellationTokenSource) _cancellationTokenSource->request_stop();
}

void VeyraCallsController::ActivateCancellationToken() {
    if (_cancellationTokenSource) _cancellationTokenSource->request_stop();
}

// Called between the awaited steps. The exception unwinds the whole refresh, so nothing gathered
// so far is published.
void VeyraCallsController::HandleCancellation(const std::stop_token& cancellationToken) {
    if (!cancellationToken.stop_requested()) return;
    Logger().Log("Cancellation requested");
    throw OperationCanceledException();
}

void VeyraCallsController::RefreshNftDatas(std::string walletAddress) {
    // A call during a refresh is dropped, not queued, even for another wallet address.
    if (_tasksInProgress) return;
    _tasksInProgress = true;
    // A stop request can't be taken back, so each refresh needs a fresh source.
    _cancellationTokenSource = std::make_shared<std::stop_source>();
    std::stop_token token = _cancellationTokenSource->get_token();
    // The routine starts on a later tick. A cancellation that comes first still reaches it: its first check
    // sees the token and the final step clears the flag, so later refreshes are not dropped.
    std::weak_ptr<bool> alive = _alive;
    // The work may run after the controller is gone, so it checks the weak flag before it touches
    // this.
    _options.post([this, alive, walletAddress = std::move(walletAddress), token] {
        const std::shared_ptr<bool> living = alive.lock();
        if (living && *living) StartRefresh(walletAddress, token);
    });
}

void VeyraCallsController::StartRefresh(const std::string& walletAddress, std::stop_token token) {
    engine::Component* host = _options.host ? _options.host() : nullptr;
    if (host == nullptr || host->IsDestroyed()) {
        Logger().LogWarning("No routine host for the NFT refresh");
        // No routine exists here whose final step could clear the flag; without this call every
        // later refresh would be dropped.
        FinishRefresh();
        return;
    }
    // Remembered so that the destructor can stop the routine on the same host.
    _routineHost = host;
    _routine = host->StartRoutine(Refresh(walletAddress, token));
}

void VeyraCallsController::FinishRefresh() {
    // Logged at the end of every refresh, not just of a cancelled one.
    Logger().Log("Cancellation disposed");
    _tasksInProgress = false;
    _cancellationTokenSource.reset();
}

// The parameters are copies because the routine outlives the call that created it. A contract
// failure is rethrown by a Task's Result() and ends the whole refresh, while a metadata document
// that can't be fetched or read costs only its own token.
engine::Routine VeyraCallsController::Refresh(std::string walletAddress, std::stop_token token) {
    // Declared outside the try, so it runs after the catch blocks and after the events raised
    // below. A listener that calls RefreshNftDatas() from one of those events still finds the flag
    // set, and its call is dropped.
    FinalStep finalStep{[this] { FinishRefresh(); }};
    try {
        HandleCancellation(token);
        Task<std::string> countTask = MakeTask<std::string>();
        co_await Contract().GetAssociationCount(walletAddress, countTask);
        const std::string countText = countTask->Result();
        std::optional<int32_t> count = JsonText::ParseInt32(countText);
        if (count && *count > MAX_PLAUSIBLE_NFT_COUNT) {
            Notice("NFT list: the contract claims " + countText + " NFTs for the wallet, more than " +
                   std::to_string(MAX_PLAUSIBLE_NFT_COUNT) + "; the list could not be read");
            // Ends in the general catch below, so listeners hear CallsError and get neither a
            // count nor a list.
            throw std::runtime_error("association count of " + countText + " is not plausible");
        }
        // Keeps the contract's own number, since count may be cut to the listing limit on the next
        // line.
        const std::optional<int32_t> claimed = count;
        if (count && *count > MAX_LISTED_NFTS) count = MAX_LISTED_NFTS;
        // An unreadable count is an error only when somebody listens for it; otherwise it takes
        // the branch for an empty wallet below.
        if (!_events.WalletNftCountReceived.Empty()) {
            if (!count) throw std::runtime_error("association count is not a number: \"" + countText + "\"");
            _events.WalletNftCountReceived.Invoke(*count);
        }
        HandleCancellation(token);
        // An empty wallet ends here without NftDatasRefreshed; its listeners learn of it only
        // through the count event.
        if (!count || *count < 1) {
            Logger().Log("Wallet:" + walletAddress + " Has 0 Amount Of NFTs");
            CancelProcess();
            co_return;
        }
        Logger().Log("Wallet:" + walletAddress + " Has " + countText + " Amount Of NFTs");
        // Both values are set here, as the branch above has returned for an unreadable count.
        if (*claimed > *count) {
            Notice("NFT list: the wallet has " + countText + " NFTs; the first " + std::to_string(MAX_LISTED_NFTS) +
                   " are listed");
        }
        std::vector<std::string> ids;
        std::vector<NftDataPtr> nftDatas;
        // Contract calls run one after another, since they share the reader's attempt counter and
        // node.
        for (int32_t index = 0; index < *count; ++index) {
            Task<std::string> idTask = MakeTask<std::string>();
            std::string indexText = std::to_string(index);
            co_await Contract().GetAssociationByAddressIndex(walletAddress, std::move(indexText), idTask);
            const std::string id = idTask->Result();
            HandleCancellation(token);
            Task<bool> oldEnough = MakeTask<bool>();
            co_await Contract().IsEnoughTimePassedAfterNftBorned(id, oldEnough);
            // A token still inside its lock period is left out of the list and only logged.
            if (oldEnough->Result()) {
                ids.push_back(id);
                HandleCancellation(token);
            } else {
                Logger().Log("Not Enough Time Has Passed Since Nft Born. Nft Id:" + id);
            }
        }
        for (const std::string& id : ids) {
            Task<std::string> uriTask = MakeTask<std::string>();
            co_await Contract().GetTokenURI(id, uriTask);
            const std::string uri = uriTask->Result();
            HandleCancellation(token);
            Logger().Log("Starting nftData request with tokenUri:" + uri);
            Task<NftDataPtr> dataTask = MakeTask<NftDataPtr>();
            co_await GetRequest(uri, dataTask);
            NftDataPtr nftData = dataTask->Result();
            if (!nftData) {
                Logger().LogWarning("Error while getting the associated nft id:" + id + ", skipping.");
                continue;
            }
            // The id comes from the contract; the metadata reader doesn't fill it.
            nftData->NftId = id;
            Logger().Log("Getting Textures From Remote, Texture URL:" + nftData->Image);
            Task<std::shared_ptr<engine::Texture>> textureTask = MakeTask<std::shared_ptr<engine::Texture>>();
            // A missing picture gives a null texture, and the token stays listed without one.
            co_await GetRemoteTexture(nftData->Image, textureTask);
            std::shared_ptr<engine::Texture> texture = textureTask->Result();
            HandleCancellation(token);
            nftData->NftTexture = std::move(texture);
            nftDatas.push_back(std::move(nftData));
        }
        // Owners are asked only for tokens whose metadata could be read. The list holds shared
        // pointers, so the address lands in the records that are published below.
        for (const NftDataPtr& nftData : nftDatas) {
            Task<std::string> ownerTask = MakeTask<std::string>();
            co_await Contract().GetOwnerOfNft(nftData->NftId, ownerTask);
            const std::string owner = ownerTask->Result();
            HandleCancellation(token);
            nftData->OwnerAddress = owner;
            Logger().Log("ownerOfNftId:" + nftData->NftId + " is " + owner);
        }
        // Sent once with all tokens in the contract's index order; the list is empty when every
        // token was locked or skipped.
        _events.NftDatasRefreshed.Invoke(nftDatas);
    } catch (const OperationCanceledException& e) {
        // A cancellation is no failure: it is logged as a warning and doesn't raise CallsError.
        Logger().LogWarning(std::string("OperationCanceledException:") + e.what());
    } catch (const std::exception& e) {
        Logger().LogError(std::string("NFT refresh failed: ") + e.what());
        _events.CallsError.Invoke();
    }
}

// Reports on two levels. A missing web client is an exception, which ends the refresh; a refused
// address or a failed transfer is a normal result with error filled, so the caller can skip just
// that item.
engine::Routine VeyraCallsController::Download(std::string url, bool picture, Task<Downloaded> result) {
    if (_options.web == nullptr) {
        result->SetException(std::make_exception_ptr(std::runtime_error("no web client is bound")));
        co_return;
    }
    Downloaded downloaded;
    downloaded.url = url;
    // Resolve() writes its reason straight into downloaded.error, and request stays null on this
    // path.
    std::optional<std::string> address = NftAddress::Resolve(url, _options.ipfsGateway, &downloaded.error);
    if (!address) {
        result->SetResult(std::move(downloaded));
        co_return;
    }
    engine::WebRequestOptions options;
    // The limit goes out with the request, and pictures have a different one from metadata.
    options.maxBodyBytes = picture ? MAX_PICTURE_BYTES : MAX_METADATA_BYTES;
    _activeRequest = picture ? _options.web->GetTexture(*address, options) : _options.web->Get(*address, options);
    CancelOnExit guard{_activeRequest};
    // Goes on once the download is done: between frames when the frame loop waits for its next, else the next frame.
    co_await engine::WaitForWork{[&guard] { return guard.request->IsDone(); }};
    // The transfer is over, so the destructor has nothing left to cancel; the guard's copy keeps
    // the request alive for the lines below.
    _activeRequest.reset();
    // From here on the request's own address is used for log lines and for the texture.
    downloaded.url = guard.request->Url();
    if (!guard.request->Succeeded()) downloaded.error = guard.request->Error();
    downloaded.request = guard.request;
    result->SetResult(std::move(downloaded));
}

void VeyraCallsController::Notice(const std::string& line) const {
    if (_options.engineLog != nullptr) _options.engineLog->Notice(line);
}

void VeyraCallsController::LogDownloadFailure(engine::LogLevel level, const std::string& error,
                                              const std::string& url) const {
    // Straight to the engine's log, as the engine's own download errors go.
    if (_options.engineLog != nullptr) _options.engineLog->Write(level, error + ", URL:" + url);
}

// Null in the Task tells Refresh() to skip the token; an exception makes it end.
engine::Routine VeyraCallsController::GetRequest(std::string uri, Task<NftDataPtr> result) {
    Task<Downloaded> download = MakeTask<Downloaded>();
    co_await Download(uri, false, download);
    try {
        const Downloaded& downloaded = download->Result();
        if (!downloaded.error.empty()) {
            LogDownloadFailure(engine::LogLevel::Error, downloaded.error, downloaded.url);
            result->SetResult(nullptr);
            co_return;
        }
        std::string error;
        NftDataPtr nftData = NftMetadataReader::Read(downloaded.request->Text(), &error);
        // One unreadable document skips its token, as a failed download does; the other tokens stay listed.
        if (!nftData) LogDownloadFailure(engine::LogLevel::Error, error, downloaded.url);
        result->SetResult(std::move(nftData));
    } catch (...) {
        result->SetException(std::current_exception());
    }
}

engine::Routine VeyraCallsController::GetRemoteTexture(std::string url, Task<std::shared_ptr<engine::Texture>> result) {
    Task<Downloaded> download = MakeTask<Downloaded>();
    co_await Download(url, true, download);
    try {
        const Downloaded& downloaded = download->Result();
        // The request is null when the address was refused, so it is checked before the picture is
        // asked for.
        const engine::DecodedPicture* picture = downloaded.request ? downloaded.request->Picture() : nullptr;
        if (!downloaded.error.empty() || picture == nullptr) {
            // Logged as information, not as an error, because the token is listed even without its
            // picture.
            LogDownloadFailure(engine::LogLevel::Info, downloaded.error, downloaded.url);
            result->SetResult(nullptr);
            co_return;
        }
        // The picture belongs to the request, which the download Task keeps alive until the
        // texture is made.
        result->SetResult(engine::MakeTexture(*picture, downloaded.url, MAX_NFT_PICTURE_SIDE));
    } catch (...) {
        result->SetException(std::current_exception());
    }
}

} // namespace VeyraSDK::Scripts
