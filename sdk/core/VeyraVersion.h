/*
 * Holds the version text that Bind gives the login driver.
 */
#pragma once

namespace VeyraSDK::Scripts {

struct VeyraVersion {
    static constexpr const char* VEYRA_VERSION = "0.1.1";
};

} // namespace VeyraSDK::Scripts
