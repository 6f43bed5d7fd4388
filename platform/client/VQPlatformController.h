#pragma once
// The process-wide login driver: the static API forwards to one LoginDriver.
#include "platform/client/LoginDriver.h"

namespace VeyraSDK::Scripts::Platform {

struct VQPlatformController {
    // Builds the process-wide driver (the SDK's start-up does this once, before Init); options without a
    // client or stores remove it.
    static void Configure(LoginDriverOptions options);
    // None until Configure.
    static LoginDriver* Instance();

    static void Init();
    static void Dispose();
    static void OpenTransport() {
        if (Instance()) Instance()->OpenTransport();
    }
    static void Login() {
        if (Instance()) Instance()->Login();
    }
    static bool LoggedIn() { return Instance() && Instance()->LoggedIn(); }
    static engine::Event<>& SolvoPlatformLoggedIn();
    static engine::Event<>& SolvoResetting();
};

} // namespace VeyraSDK::Scripts::Platform
