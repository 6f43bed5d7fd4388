#pragma once
#include <cstdint>

namespace VeyraSDK::Scripts {
class SdkLogger;
}

namespace VeyraSDK::Scripts::Analytics {

// One analytics session: its id (server milliseconds x 10000 + a random 0..9998) and start time.
class SessionData {
public:
    SessionData(int64_t id, int64_t sessionStartTime, SdkLogger& logger);

    int64_t Id() const { return _id; }
    int64_t SessionStartTime() const { return _sessionStartTime; }
    bool IsPaused() const { return _isPaused; }
    void PauseSession() { _isPaused = true; }
    void ContinueSession() { _isPaused = false; }

private:
    int64_t _id;
    int64_t _sessionStartTime;
    bool _isPaused = false;
};

} // namespace VeyraSDK::Scripts::Analytics
