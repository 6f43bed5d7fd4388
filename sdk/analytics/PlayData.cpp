/*
 * Measures play time with a stopwatch that can stop and run on. Finished stretches are summed in
 * _elapsedMs, and a running one is added only when the time is read.
 */
#include "sdk/analytics/PlayData.h"

#include <string>

#include "sdk/core/VQLogger.h"

namespace VeyraSDK::Scripts::Analytics {

PlayData::PlayData(Clock monotonicMs, SdkLogger& logger) : _clock(std::move(monotonicMs)), _logger(logger) {
    _logger.Log("New Play Data Created");
}

// With 5000 ms already summed, a start at 20000 and a clock now at 23000, the reading is 8000.
int64_t PlayData::CurrentPlaytime() const { return _elapsedMs + (_running ? _clock() - _startedAtMs : 0); }

void PlayData::StartStopwatch() {
    // A second start would move _startedAtMs forward and lose the time since the first.
    if (_running) return;
    _startedAtMs = _clock();
    _running = true;
}

void PlayData::StopStopwatch() {
    if (!_running) return;
    _elapsedMs += _clock() - _startedAtMs;
    _running = false;
}

void PlayData::StartPlaying() {
    if (_isPlaying) return;
    _isPlaying = true;
    StartStopwatch();
}

void PlayData::EndPlaying() {
    if (!_isPlaying) return;
    _isPlaying = false;
    StopStopwatch();
    _logger.Log("Play Data Stop Watch Stopped. ElapsedMs:" + std::to_string(CurrentPlaytime()));
}

void PlayData::ContinuePlaying() {
    if (!_isPlaying) return;
    StartStopwatch();
    _logger.Log("Play Data Stop Watch Continuing. ElapsedMs:" + std::to_string(CurrentPlaytime()));
}

} // namespace VeyraSDK::Scripts::Analytics
