/*
 * Holds the fixed event names both sinks share, so the cloud service and the backend receive the
 * same name for the same event.
 */
#pragma once

namespace VeyraSDK::Scripts::Analytics {

// The event names the sinks send.
struct EventKeys {
    // SolvoAnalytic also compares names with this key and the session end key to choose an event's
    // parameters.
    static constexpr const char* SESSION_STARTED_KEY = "SDKSession_Start";
    static constexpr const char* SESSION_PAUSED_KEY = "SDKSession_Pause";
    static constexpr const char* SESSION_CONTINUED_KEY = "SDKSession_Continue";
    static constexpr const char* SESSION_ENDED_KEY = "SDKSession_End";
    static constexpr const char* LEVEL_STARTED_KEY = "Level_Start";
    static constexpr const char* LEVEL_FAILED_KEY = "Level_Failed";
    static constexpr const char* LEVEL_COMPLETED_KEY = "Level_Completed";
    static constexpr const char* WALLET_CONNECTED_KEY = "Wallet_Connected";
    static constexpr const char* WALLET_DISCONNECTED_KEY = "Wallet_Disconnected";
};

} // namespace VeyraSDK::Scripts::Analytics
