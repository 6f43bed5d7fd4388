#pragma once
#include "sdk/core/SdkRegistry.h"

namespace VeyraSDK::Scripts::Setup {

// Joins every SDK part that is built into this program to the registry, controllers in their order.
void JoinSdkParts(SdkRegistry& registry);

} // namespace VeyraSDK::Scripts::Setup
