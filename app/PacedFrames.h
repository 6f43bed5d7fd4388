#pragma once
// The headless run's frames in real time, 10 ms apart, while it waits for what answers in real time (the backend, the
// wallet, the web). Between two frames the routines whose work has ended (a download, a gateway answer) go on at
// once (engine::FrameGap) instead of at the next frame; the frames themselves keep their pace and their delta.
#include <functional>

namespace engine {
class HeadlessFrontend;
}

class PacedFrames {
public:
    static constexpr double FRAME_GAP_SECONDS = 0.010;

    // Frames until the condition holds (checked before each) or the seconds are up; whether it held.
    static bool RunUntil(engine::HeadlessFrontend& frontend, int seconds, const std::function<bool()>& done);
};
