/*
 * Simulates an advertisement network on a clock that moves only in Update. Initialize, Load and
 * Show decide an outcome at once or when a held load starts, then queue a closure with a due time;
 * Update fires the closures that are due. Loads requested during initialization are held until it
 * ends. A finished load marks its placement as loaded, and a show uses that mark up, so callers
 * initialize, load and then show. Closures change the service's state even without a listener;
 * their notify argument only decides whether the listener is called.
 */
#include "engine/services/AdvertisementService.h"

#include <algorithm>

namespace engine {

const char* AdInitializationErrorName(AdInitializationError error) {
    switch (error) {
    case AdInitializationError::Unknown:
        return "UNKNOWN";
    case AdInitializationError::InternalError:
        return "INTERNAL_ERROR";
    case AdInitializationError::InvalidArgument:
        return "INVALID_ARGUMENT";
    case AdInitializationError::AdBlockerDetected:
        return "AD_BLOCKER_DETECTED";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // that check enum switches report an enumerator without a name.
    return "UNKNOWN";
}

const char* AdLoadErrorName(AdLoadError error) {
    switch (error) {
    case AdLoadError::Unknown:
        return "UNKNOWN";
    case AdLoadError::InitializeFailed:
        return "INITIALIZE_FAILED";
    case AdLoadError::InternalError:
        return "INTERNAL_ERROR";
    case AdLoadError::InvalidArgument:
        return "INVALID_ARGUMENT";
    case AdLoadError::NoFill:
        return "NO_FILL";
    case AdLoadError::Timeout:
        return "TIMEOUT";
    }
    return "UNKNOWN";
}

const char* AdShowErrorName(AdShowError error) {
    switch (error) {
    case AdShowError::Unknown:
        return "UNKNOWN";
    case AdShowError::NotInitialized:
        return "NOT_INITIALIZED";
    case AdShowError::NotReady:
        return "NOT_READY";
    case AdShowError::VideoPlayerError:
        return "VIDEO_PLAYER_ERROR";
    case AdShowError::InvalidArgument:
        return "INVALID_ARGUMENT";
    case AdShowError::NoConnection:
        return "NO_CONNECTION";
    case AdShowError::AlreadyShowing:
        return "ALREADY_SHOWING";
    case AdShowError::InternalError:
        return "INTERNAL_ERROR";
    }
    return "UNKNOWN";
}

const char* AdShowCompletionStateName(AdShowCompletionState state) {
    switch (state) {
    case AdShowCompletionState::Skipped:
        return "SKIPPED";
    case AdShowCompletionState::Completed:
        return "COMPLETED";
    case AdShowCompletionState::Unknown:
        return "UNKNOWN";
    }
    return "UNKNOWN";
}

AdvertisementService::AdvertisementService(Timing timing, ServiceLog log) : _timing(timing), _log(std::move(log)) {}

void AdvertisementService::After(double seconds, const void* listener, std::function<void(bool notify)> fire) {
    // A negative delay counts as none. _order numbers the entries so that those due at the same
    // moment fire in the order they were scheduled.
    _pending.push_back({_now + std::max(0.0, seconds), _order++, listener, std::move(fire)});
}

void AdvertisementService::Update(double unscaledDeltaSeconds) {
    // A negative delta is ignored, so the clock never runs backwards.
    _now += std::max(0.0, unscaledDeltaSeconds);
    // What is due now, in order; callbacks scheduled by these callbacks wait for the next frame.
    std::vector<Pending> due;
    // Due entries are moved out before any of them fires, because a callback may call After, and
    // growing _pending during a walk over it would invalidate the iterator.
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->due <= _now) {
            due.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    // An entry due at 0.2 with order 9 fires before one due at 0.5 with order 3, and order 3 fires
    // before order 4 when both are due at 0.5.
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    // Lets Forget reach entries that have already left _pending. It points at a local vector, so
    // it must be null again before this method returns.
    _firing = &due;
    for (Pending& pending : due) {
        // Forget() may silence later entries meanwhile; the state changes still happen.
        pending.fire(pending.listener != nullptr);
    }
    _firing = nullptr;
}

// Scheduled entries are silenced, not erased, so a running show still ends and a running load
// still fills. Entries match by address: pass the same interface pointer that was registered,
// since one object behind two listener interfaces can have two addresses.
void AdvertisementService::Forget(const void* listener) {
    if (listener == nullptr) {
        return;
    }
    for (Pending& pending : _pending) {
        if (pending.listener == listener) {
            pending.listener = nullptr;
        }
    }
    if (_firing != nullptr) {
        for (Pending& pending : *_firing) {
            if (pending.listener == listener) {
                pending.listener = nullptr;
            }
        }
    }
    // Held loads have not been scheduled yet, so these are dropped altogether and their ads do not
    // load.
    std::erase_if(_loadsAwaitingInitialization, [listener](const auto& entry) { return entry.second == listener; });
}

void AdvertisementService::Initialize(const std::string& gameId, bool testMode, IAdInitializationListener* listener) {
    _gameId = gameId;
    _testMode = testMode;
    _log.Info("ads: initializing with game id \"" + gameId + "\"" + (testMode ? " in test mode" : ""));
    // The result is fixed at the time of the call: a failure scripted later does not affect this
    // attempt, and an empty game id takes precedence over a scripted failure.
    std::optional<std::pair<AdInitializationError, std::string>> failure = _initializationFailure;
    if (gameId.empty()) {
        failure = {{AdInitializationError::InvalidArgument, "the game id is empty"}};
    }
    _initializing = true;
    After(_timing.initializeSeconds, listener, [this, listener, failure](bool notify) {
        // Cleared before the listener is called, so a Load made from its callback starts directly
        // and does not join the held ones.
        _initializing = false;
        _initialized = !failure.has_value();
        std::vector<std::pair<std::string, IAdLoadListener*>> waiting;
        waiting.swap(_loadsAwaitingInitialization);
        if (notify) {
            if (failure) {
                listener->OnInitializationFailed(failure->first, failure->second);
            } else {
                listener->OnInitializationComplete();
            }
        }
        // Held loads start after a failure too; StartLoad then answers each with InitializeFailed.
        // With default timings and no script, a held load fills at least 0.2 + 0.5 = 0.7 seconds
        // after Initialize.
        for (const auto& [placementId, loadListener] : waiting) {
            StartLoad(placementId, loadListener);
        }
    });
}

int AdvertisementService::LoadRequests(const std::string& placementId) const {
    // Uses find because operator[] would add an entry for each placement asked about.
    const auto found = _loadRequests.find(placementId);
    return found == _loadRequests.end() ? 0 : found->second;
}

void AdvertisementService::Load(const std::string& placementId, IAdLoadListener* listener) {
    // Counts each request, including those that are held, fail or get forgotten.
    ++_loadRequests[placementId];
    if (_initializing) {
        _loadsAwaitingInitialization.emplace_back(placementId, listener);
        return;
    }
    StartLoad(placementId, listener);
}

void AdvertisementService::StartLoad(const std::string& placementId, IAdLoadListener* listener) {
    LoadOutcome outcome{std::nullopt, _timing.loadSeconds};
    // These two checks come before the script lookup, so a load refused here does not use up a
    // scripted outcome. Even with a delay of 0 the failure arrives through Update, not inside the
    // Load call.
    if (!_initialized) {
        outcome = {AdLoadError::InitializeFailed, 0.0};
    } else if (placementId.empty()) {
        outcome = {AdLoadError::InvalidArgument, 0.0};
    } else if (auto script = _loadScripts.find(placementId); script != _loadScripts.end() && !script->second.empty()) {
        outcome = script->second.front();
        script->second.pop_front();
    }
    After(outcome.seconds, listener, [this, placementId, listener, outcome](bool notify) {
        if (outcome.error) {
            if (notify) {
                const std::string message = *outcome.error == AdLoadError::NoFill    ? "no ad available"
                                            : *outcome.error == AdLoadError::Timeout ? "the ad did not load in time"
                                            : !_initialized                          ? "the service is not initialized"
                                                                                     : "the ad could not be loaded";
                listener->OnAdFailedToLoad(placementId, *outcome.error, message);
            }
            return;
        }
        // Marked before the listener hears of it, so OnAdLoaded can call Show right away. Being a
        // set, _loaded holds one ad per placement: two loads still allow one show.
        _loaded.insert(placementId);
        if (notify) {
            listener->OnAdLoaded(placementId);
        }
    });
}

void AdvertisementService::Show(const std::string& placementId, IAdShowListener* listener) {
    auto fail = [&](AdShowError error, std::string message) {
        // Captures by value, unlike the outer lambda, because it runs after Show has returned and
        // its locals are gone.
        After(0.0, listener, [placementId, listener, error, message](bool notify) {
            if (notify) {
                listener->OnShowFailure(placementId, error, message);
            }
        });
    };
    // A request refused by these three checks leaves the loaded ad and any scripted outcome in
    // place. Only one ad can show at a time, whatever its placement.
    if (!_initialized) {
        fail(AdShowError::NotInitialized, "the service is not initialized");
        return;
    }
    if (_showing) {
        fail(AdShowError::AlreadyShowing, "an ad is showing");
        return;
    }
    if (!IsLoaded(placementId)) {
        fail(AdShowError::NotReady, "no ad is loaded for this placement");
        return;
    }
    ShowOutcome outcome;
    outcome.seconds = _timing.showSeconds;
    if (auto script = _showScripts.find(placementId); script != _showScripts.end() && !script->second.empty()) {
        // The script replaces the whole outcome, including the duration: an entry that leaves
        // seconds at 0 completes on the next Update, not after showSeconds.
        outcome = script->second.front();
        script->second.pop_front();
    }
    _loaded.erase(placementId); // a shown ad is used up
    // A scripted failure has already used up the ad, so the placement needs another load. _showing
    // stays false, so other shows are not blocked.
    if (outcome.kind == ShowOutcome::Kind::Failed) {
        fail(outcome.error, "the ad could not be shown");
        return;
    }
    // Set now and not when OnShowStart arrives, so a second Show in the same frame gets
    // AlreadyShowing.
    _showing = true;
    // Must be scheduled before the completion below: when the show lasts 0 seconds both are due
    // together, and the lower order number puts the start first.
    After(0.0, listener, [placementId, listener, outcome](bool notify) {
        if (notify) {
            listener->OnShowStart(placementId);
            if (outcome.click) {
                listener->OnShowClick(placementId);
            }
        }
    });
    After(outcome.seconds, listener, [this, placementId, listener, outcome](bool notify) {
        // Cleared before the callback so that OnShowComplete can show another loaded ad.
        _showing = false;
        const AdShowCompletionState state =
            outcome.kind == ShowOutcome::Kind::Completed ? AdShowCompletionState::Completed
            : outcome.kind == ShowOutcome::Kind::Skipped ? AdShowCompletionState::Skipped
                                                         : AdShowCompletionState::Unknown;
        if (notify) {
            listener->OnShowComplete(placementId, state);
        }
    });
}

void AdvertisementService::ScriptInitializationFailure(AdInitializationError error, const std::string& message) {
    // Initialize copies this without clearing it, so it applies to each later attempt; scripting
    // again replaces it.
    _initializationFailure = {{error, message}};
}

void AdvertisementService::ScriptLoad(const std::string& placementId, LoadOutcome outcome) {
    // Taken when the load starts, not when it is requested, so a script added during
    // initialization still applies to a held load.
    _loadScripts[placementId].push_back(outcome);
}

void AdvertisementService::ScriptShow(const std::string& placementId, ShowOutcome outcome) {
    _showScripts[placementId].push_back(outcome);
}

} // namespace engine
