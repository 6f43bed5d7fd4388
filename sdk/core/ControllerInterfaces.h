#pragma once
// The interfaces every SDK controller implements. The orchestrator creates the controllers, calls Init once,
// forwards pause, resume and quit to the IMono ones and calls Dispose; all of it on the frame loop.

namespace VeyraSDK::Scripts {

class IController {
public:
    virtual ~IController() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init() = 0;
    virtual void Dispose() = 0;
};

class IMono {
public:
    virtual ~IMono() = default;
    // True when the application goes to the background, false when it comes back.
    virtual void OnAppPause(bool pauseStatus) = 0;
    virtual void OnAppQuit() = 0;
};

// Markers: they say which role a controller plays, nothing more.
class IAnalyticsController : public IController, public IMono {};
class IHubController : public IController {};
class ICallsController : public IController {};
class IRemoteController : public IController {};
class IViewController : public IController {};

} // namespace VeyraSDK::Scripts
