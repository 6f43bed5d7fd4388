/*
 * Drives a PointerTracker with hand-built SDL mouse and finger events and checks what it reports
 * frame by frame. Play gives a fresh tracker the events of each frame, begins the frame and
 * compares the resulting flags with a short string. The test with two fingers calls the tracker
 * itself, because it also checks positions.
 */
#include "engine/frontend/desktop/PointerTracker.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::desktop::PointerTracker;

namespace {

// SDL_Event is a union, so only the member that matches the type is filled. A type other than
// motion is treated as a left button event.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// Finger positions are fractions of the window: with 1000 by 500 pixels, (0.5, 0.5) must come out
// as (500, 250).
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// One frame: its events, then the state the frame sees as "D" (down), "v" (went down), "^" (went up).
struct Frame {
    std::vector<SDL_Event> events;
    std::string expected;
};

std::string Seen(const PointerTracker& p) {
    std::string s;
    if (p.IsDown()) s += "D";
    if (p.WentDown()) s += "v";
    if (p.WentUp()) s += "^";
    return s;
}

void Play(const std::vector<Frame>& frames) {
    PointerTracker p;
    p.SetWindowSize(1000, 500);
    for (size_t i = 0; i < frames.size(); ++i) {
        for (const SDL_Event& e : frames[i].events)
            p.Handle(e);
        // The events go in before this call, so they count for the frame that is about to be
        // checked.
        p.BeginFrame();
        EXPECT_EQ(Seen(p), frames[i].expected) << "frame " << i;
    }
}

} // namespace

TEST(PointerTracker, PressHoldRelease) {
    Play({{{Mouse(SDL_MOUSEBUTTONDOWN, 10, 10)}, "Dv"},
          {{Mouse(SDL_MOUSEMOTION, 40, 10)}, "D"},
          {{Mouse(SDL_MOUSEBUTTONUP, 40, 10)}, "^"},
          {{}, ""}});
}

TEST(PointerTracker, ClickWithinOneFrameIsDownForThatFrameAndUpOnTheNext) {
    // The release is held back for one frame, so code that asks once per frame still sees the
    // press.
    Play({{{Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), Mouse(SDL_MOUSEBUTTONUP, 5, 5)}, "Dv"}, {{}, "^"}, {{}, ""}});
}

TEST(PointerTracker, QuickClicksOnConsecutiveFramesAreTwoPresses) {
    // The second press takes the place of the held-back release, so frame 1 shows "Dv" without
    // "^".
    Play({{{Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), Mouse(SDL_MOUSEBUTTONUP, 5, 5)}, "Dv"},
          {{Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), Mouse(SDL_MOUSEBUTTONUP, 5, 5)}, "Dv"},
          {{}, "^"}});
}

TEST(PointerTracker, FirstFingerSteersAndOthersAreIgnored) {
    PointerTracker p;
    p.SetWindowSize(1000, 500);
    p.Handle(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    p.Handle(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));
    p.Handle(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f));
    p.BeginFrame();
    EXPECT_TRUE(p.WentDown());
    EXPECT_TRUE(p.IsTouch());
    EXPECT_FLOAT_EQ(p.X(), 500);
    EXPECT_FLOAT_EQ(p.Y(), 250);
    // Lifting finger 8 must not end the press that finger 7 still holds.
    p.Handle(Finger(SDL_FINGERUP, 8, 0.2f, 0.2f));
    p.Handle(Finger(SDL_FINGERMOTION, 7, 0.6f, 0.4f));
    p.BeginFrame();
    EXPECT_TRUE(p.IsDown());
    EXPECT_FLOAT_EQ(p.X(), 600);
    EXPECT_FLOAT_EQ(p.Y(), 200);
    p.Handle(Finger(SDL_FINGERUP, 7, 0.6f, 0.4f));
    p.BeginFrame();
    EXPECT_TRUE(p.WentUp());
}

TEST(PointerTracker, MouseEventsSynthesizedFromTouchAreNotCountedTwice) {
    Play({{{Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Mouse(SDL_MOUSEBUTTONDOWN, 500, 250, SDL_TOUCH_MOUSEID)}, "Dv"},
          {{Mouse(SDL_MOUSEBUTTONUP, 500, 250, SDL_TOUCH_MOUSEID)}, "D"},
          {{Finger(SDL_FINGERUP, 1, 0.5f, 0.5f)}, "^"}});
}

TEST(PointerTracker, OtherButtonsAndStrayReleasesDoNothing) {
    SDL_Event right = Mouse(SDL_MOUSEBUTTONDOWN, 1, 1);
    // Mouse always fills in the left button, so it is replaced afterwards.
    right.button.button = SDL_BUTTON_RIGHT;
    Play({{{right}, ""}, {{Mouse(SDL_MOUSEBUTTONUP, 1, 1)}, ""}, {{Finger(SDL_FINGERUP, 3, 0, 0)}, ""}});
}
