#pragma once
// A popup as the view controller sees it: initialised once when the SDK initialises, closed when disposed.

namespace VeyraSDK::Scripts::UI {

class IPop {
public:
    virtual ~IPop() = default;
    virtual void Init() = 0;
    virtual void Dispose() = 0;
};

} // namespace VeyraSDK::Scripts::UI
