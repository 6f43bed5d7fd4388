/*
 * Joins the SDK's parts to an empty registry and checks what they leave there: the controller
 * types in order, the controllers that are also monos, the lookups and the object parts.
 */
#include <gtest/gtest.h>

#include <typeindex>
#include <vector>

#include "engine/core/Engine.h"
#include "sdk/analytics/VeyraAnalyticsController.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/remote/VeyraCloudController.h"
#include "sdk/remote/VeyraRemoteController.h"
#include "sdk/setup/VeyraSdkParts.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "sdk/wallet/VeyraDataController.h"
#include "sdk/wallet/VeyraWalletCheckController.h"

using namespace VeyraSDK::Scripts;

namespace {

// The one place where the parts join decides the SDK's initialisation order; a join in the wrong place, or a
// part that joins twice, shows here.
TEST(SdkPartsTest, ThePartsJoinInTheSdksInitialisationOrder) {
    SdkRegistry registry;
    Setup::JoinSdkParts(registry);
    // Vector equality compares length as well as order, so a type joined twice would give seven
    // entries and fail.
    const std::vector<std::type_index> expected = {
        typeid(Analytics::VeyraAnalyticsController),
        typeid(VeyraCallsController),
        typeid(VeyraDataController),
        typeid(Remote::VeyraCloudController),
        typeid(Remote::VeyraRemoteController),
        typeid(VeyraWalletCheckController),
    };
    EXPECT_EQ(registry.ControllerTypes(), expected);

    std::vector<std::type_index> monos;
    engine::Engine engine;
    // The result is kept in a local because its monos are plain pointers, read in the loop below.
    const SdkRegistry::Controllers made = registry.CreateControllers(VeyraSdk::Of(engine));
    for (IMono* mono : made.monos)
        monos.push_back(typeid(*mono));
    // Of the six controllers just these two are listed as monos, in the same relative order as
    // they joined.
    EXPECT_EQ(monos, (std::vector<std::type_index>{typeid(Analytics::VeyraAnalyticsController),
                                                   typeid(VeyraWalletCheckController)}));

    // These check that each lookup is set, without calling it.
    EXPECT_TRUE(registry.HasWalletAddress && registry.GetWalletAddress && registry.HasSelectedNft &&
                registry.GetSelectedNftId)
        << "the data controller answers the saved-wallet lookups";
    EXPECT_TRUE(registry.IsVeyraActive) << "the remote controller answers the remote flag";
    EXPECT_FALSE(registry.ObjectParts().empty()) << "the panel builds its part of the SDK's object";
}

} // namespace
