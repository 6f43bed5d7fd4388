/*
 * Turns the game's calls into parameter lists and hands them to the analytics hub. The level calls
 * put their own values in first, then let Build add the common and the custom ones; a refusal
 * there returns false before anything reaches the hub. SendCustomEvent skips Build, so its event
 * carries only the caller's parameters.
 */
#include "sdk/analytics/VeyraEvent.h"

#include <charconv>

#include "sdk/analytics/CommonParameters.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraHub.h"

namespace VeyraSDK::Scripts::Analytics {

namespace {
// The shortest text that reads back as the same float, with "." whatever the locale (1.0 gives "1").
std::string FloatText(float value) {
    // 32 characters hold the shortest form of any float, such as "0.1" for 0.1f, so "0" is only a
    // fallback.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}
} // namespace

// May leave the list partly filled when it returns false, so callers must drop it then.
bool GameEvents::Build(const char* call, EventParameters& parameters, const std::optional<CustomParameters>& custom) {
    bool ok = CommonParameters::AddAll(_analytics, parameters);
    std::string repeated;
    if (custom) {
        for (const CustomEventParameter& p : *custom) {
            // Add returns false for a key already in the list: a custom "level" in OnLevelStarted
            // meets the call's own "level" and is refused. The first such name is kept for the
            // error line.
            if (!parameters.Add(p.Name, p.Value) && repeated.empty()) repeated = p.Name;
        }
    }
    if (ok && repeated.empty()) return true;
    _analytics.Logger().LogError(std::string("VeyraEvent.") + call + " refused: the parameter \"" + repeated +
                                 "\" is given more than once (parameter names must differ from each other and "
                                 "from the keys the call adds itself); nothing was sent");
    return false;
}

bool GameEvents::OnLevelStarted(int currentLevel, int score, const std::optional<CustomParameters>& customParameters) {
    EventParameters parameters{{"level", std::to_string(currentLevel)}, {"score", std::to_string(score)}};
    if (!Build("OnLevelStarted", parameters, customParameters)) return false;
    _analytics.SendLevelStartedEvent(parameters);
    return true;
}

bool GameEvents::OnLevelFailed(int currentLevel, float levelProgressRatio,
                               const std::optional<CustomParameters>& customParameters) {
    EventParameters parameters{{"level", std::to_string(currentLevel)}, {"progression", FloatText(levelProgressRatio)}};
    if (!Build("OnLevelFailed", parameters, customParameters)) return false;
    _analytics.SendLevelFailedEvent(parameters);
    return true;
}

bool GameEvents::OnLevelCompleted(int completedLevelId, int score,
                                  const std::optional<CustomParameters>& customParameters) {
    EventParameters parameters{{"level", std::to_string(completedLevelId)}, {"score", std::to_string(score)}};
    if (!Build("OnLevelCompleted", parameters, customParameters)) return false;
    _analytics.SendLevelCompletedEvent(parameters);
    // Raised after the sinks have been called, and only for an event that was not refused.
    if (!_analytics.Hub().WalletData().SelectedNftData()->NftId.empty()) {
        _analytics.LevelCompleted.Invoke(completedLevelId);
    }
    return true;
}

bool GameEvents::SendCustomEvent(const std::string& eventID, const CustomParameters& customParameters) {
    EventParameters parameters;
    for (const CustomEventParameter& p : customParameters) {
        // Keys are compared only within the caller's list, so "level" is accepted here when given
        // once.
        if (!parameters.Add(p.Name, p.Value)) {
            _analytics.Logger().LogError("VeyraEvent.SendCustomEvent refused: the parameter \"" + p.Name + "\" of \"" +
                                         eventID + "\" is given more than once; nothing was sent");
            return false;
        }
    }
    _analytics.SendCustomEvent(eventID, parameters);
    return true;
}

} // namespace VeyraSDK::Scripts::Analytics
