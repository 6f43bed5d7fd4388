/*
 * Records a session's id and start time and logs both once, when the session is made.
 */
#include "sdk/analytics/SessionData.h"

#include <string>

#include "sdk/core/VQLogger.h"

namespace VeyraSDK::Scripts::Analytics {

// The logger is used only during construction and is not kept.
SessionData::SessionData(int64_t id, int64_t sessionStartTime, SdkLogger& logger)
    : _id(id),
      _sessionStartTime(sessionStartTime) {
    logger.Log("New Session Created With Id:" + std::to_string(_id) +
               ":SessionStartTime:" + std::to_string(_sessionStartTime));
}

} // namespace VeyraSDK::Scripts::Analytics
