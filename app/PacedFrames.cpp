/*
 * Steps the frontend one frame at a time against a monotonic clock until the caller's condition
 * holds or the time is up.
 */
#include "app/PacedFrames.h"

#include <chrono>

#include "engine/core/Engine.h"
#include "engine/frontend/HeadlessFrontend.h"

bool PacedFrames::RunUntil(engine::HeadlessFrontend& frontend, int seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    engine::FrameGap gap(frontend.GetEngine());
    while (!done()) {
        // The condition is tested first, so even zero seconds gives it one check.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        gap.Wait(FRAME_GAP_SECONDS);
        frontend.RunFrames(1);
    }
    return true;
}
