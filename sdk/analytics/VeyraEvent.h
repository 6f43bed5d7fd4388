#pragma once
// The game's analytics API. Each call builds its parameters anew ("level" and "score" or "progression", then
// the common ones, then the caller's), in that order, and hands them to the analytics hub. A call whose
// parameters repeat a key is refused with an error line and sends nothing. GameEvents works on the
// VeyraAnalytics it is given (an SDK's, VeyraAnalytics::Of, or a test's); VeyraEvent is the facade over the
// current engine's SDK's. Frame loop.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "sdk/analytics/VeyraAnalytics.h"

namespace VeyraSDK::Scripts::Analytics {

struct CustomEventParameter {
    CustomEventParameter(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}
    std::string Name;
    std::string Value;
};

using CustomParameters = std::vector<CustomEventParameter>;

class GameEvents {
public:
    explicit GameEvents(VeyraAnalytics& analytics) : _analytics(analytics) {}

    // False when refused (a repeated key).
    bool OnLevelStarted(int currentLevel, int score, const std::optional<CustomParameters>& customParameters = {});
    bool OnLevelFailed(int currentLevel, float levelProgressRatio,
                       const std::optional<CustomParameters>& customParameters = {});
    // Then LevelCompleted, when an NFT is selected.
    bool OnLevelCompleted(int completedLevelId, int score,
                          const std::optional<CustomParameters>& customParameters = {});
    void OnAdStarted() { _analytics.SendSessionPausedEvent(); }
    void OnAdEnded() { _analytics.SendSessionContinuedEvent(); }
    bool SendCustomEvent(const std::string& eventID, const CustomParameters& customParameters);

private:
    bool Build(const char* call, EventParameters& parameters, const std::optional<CustomParameters>& custom);

    VeyraAnalytics& _analytics;
};

struct VeyraEvent {
    using CustomEventParameter = Analytics::CustomEventParameter;

    static engine::Event<int>& LevelCompleted() { return VeyraAnalytics::Shared().LevelCompleted; }
    static bool OnLevelStarted(int currentLevel, int score, const std::optional<CustomParameters>& custom = {}) {
        return GameEvents(VeyraAnalytics::Shared()).OnLevelStarted(currentLevel, score, custom);
    }
    static bool OnLevelFailed(int currentLevel, float levelProgressRatio,
                              const std::optional<CustomParameters>& custom = {}) {
        return GameEvents(VeyraAnalytics::Shared()).OnLevelFailed(currentLevel, levelProgressRatio, custom);
    }
    static bool OnLevelCompleted(int completedLevelId, int score, const std::optional<CustomParameters>& custom = {}) {
        return GameEvents(VeyraAnalytics::Shared()).OnLevelCompleted(completedLevelId, score, custom);
    }
    static void OnAdStarted() { GameEvents(VeyraAnalytics::Shared()).OnAdStarted(); }
    static void OnAdEnded() { GameEvents(VeyraAnalytics::Shared()).OnAdEnded(); }
    static bool SendCustomEvent(const std::string& eventID, const CustomParameters& customParameters) {
        return GameEvents(VeyraAnalytics::Shared()).SendCustomEvent(eventID, customParameters);
    }
};

} // namespace VeyraSDK::Scripts::Analytics
