#include "sdk/analytics/VeyraAnalyticsController.h"

#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::Analytics {

void VeyraAnalyticsController::JoinSdk(SdkRegistry& registry) { registry.AddController<VeyraAnalyticsController>(); }

} // namespace VeyraSDK::Scripts::Analytics
