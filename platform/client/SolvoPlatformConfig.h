/*
 * Holds the analytics batch limit and the environment choice given to Initialize.
 */
#pragma once
#include <cstdint>

namespace Solvo::Platform {

struct SolvoPlatformConfig {
    static constexpr int32_t MaxAnalyticsEventBatchCount = 10;
};

enum class EnvironmentMode : int { Sandbox = 0, Live = 1 };

} // namespace Solvo::Platform
