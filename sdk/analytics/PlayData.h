#pragma once
// Time played in levels: a stopwatch that runs while a level is played and is never reset, so its reading is
// the total over every level since it was made. The clock is monotonic milliseconds, injected.
#include <cstdint>
#include <functional>

namespace VeyraSDK::Scripts {
class SdkLogger;
}

namespace VeyraSDK::Scripts::Analytics {

class PlayData {
public:
    using Clock = std::function<int64_t()>;

    PlayData(Clock monotonicMs, SdkLogger& logger);

    int64_t CurrentPlaytime() const;
    bool IsPlaying() const { return _isPlaying; }
    // Marks playing and runs the stopwatch on from its reading; nothing when already playing.
    void StartPlaying();
    // Stops the stopwatch when playing.
    void EndPlaying();
    // Runs the stopwatch again when still marked playing.
    void ContinuePlaying();

private:
    void StartStopwatch();
    void StopStopwatch();

    Clock _clock;
    SdkLogger& _logger;
    bool _isPlaying = false;
    bool _running = false;
    int64_t _elapsedMs = 0;
    int64_t _startedAtMs = 0;
};

} // namespace VeyraSDK::Scripts::Analytics
