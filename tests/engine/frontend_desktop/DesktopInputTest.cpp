/*
 * Feeds hand-made SDL events to DesktopInput and reads the outcome from the engine's Input,
 * without opening a window. Answers such as PointerDown belong to a frame, so each step handles
 * its events, calls BeginFrame and only then checks. Tests that look at positions set the window
 * size first, because it is needed to flip y and to scale touch fractions.
 */
#include "engine/core/Input.h"
#include "engine/frontend/desktop/DesktopInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;
using engine::Vector2;
using engine::desktop::DesktopInput;

namespace {

// The defaults describe the left button of mouse 0; passing SDL_TOUCH_MOUSEID makes it an event
// that SDL derived from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The position is a fraction of the window, from 0 to 1, and not in pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

} // namespace

TEST(DesktopInput, MousePositionsComeFromTheBottomLeft) {
    Input input;
    DesktopInput desktop(input);
    desktop.SetWindowSize(400, 300);
    desktop.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    input.BeginFrame();
    EXPECT_TRUE(input.PointerDown());
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    // SDL counts y from the top and the engine from the bottom: 300 - 20 = 280.
    EXPECT_EQ(input.PointerPosition(), Vector2(10, 280));
    desktop.Handle(MouseButton(SDL_MOUSEBUTTONUP, 10, 20));
    input.BeginFrame();
    EXPECT_TRUE(input.PointerUp());
}

TEST(DesktopInput, FirstTouchIsThePrimaryPointerAndTouchMiceAreIgnored) {
    Input input;
    DesktopInput desktop(input);
    desktop.SetWindowSize(400, 300);
    desktop.Handle(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.25f));
    // SDL can send a mouse press alongside a touch. If it were taken, the pointer would move to
    // the window's corner and the position check below would fail.
    desktop.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    input.BeginFrame();
    EXPECT_TRUE(input.PointerDown());
    // x is 0.5 * 400 = 200; y is 0.25 * 300 = 75 from the top, so 225 from the bottom.
    EXPECT_EQ(input.PointerPosition(), Vector2(200, 225));
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0); // SDL's big ids become small slots
    desktop.Handle(Finger(SDL_FINGERMOTION, 42, 0.75f, 0.25f));
    input.BeginFrame();
    EXPECT_EQ(input.PointerPosition(), Vector2(300, 225));
    desktop.Handle(Finger(SDL_FINGERUP, 42, 0.75f, 0.25f));
    input.BeginFrame();
    EXPECT_TRUE(input.PointerUp());
    // The slot is free again for the next finger.
    desktop.Handle(Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
    input.BeginFrame();
    ASSERT_GE(input.TouchCount(), 1);
    // The ended touch may still be listed in this frame, so the new one is looked up at the end of
    // the list.
    EXPECT_EQ(input.GetTouch(input.TouchCount() - 1).fingerId, 0);
}

TEST(DesktopInput, KeysAndTextReachTheEngine) {
    // Caps Lock stands for keys without a mapping, which give None, and the keypad's Enter shares
    // Return.
    struct Case {
        SDL_Keycode sym;
        KeyCode key;
    } cases[] = {{SDLK_a, KeyCode::A},
                 {SDLK_z, KeyCode::Z},
                 {SDLK_0, KeyCode::Alpha0},
                 {SDLK_9, KeyCode::Alpha9},
                 {SDLK_F12, KeyCode::F12},
                 {SDLK_SPACE, KeyCode::Space},
                 {SDLK_KP_ENTER, KeyCode::Return},
                 {SDLK_ESCAPE, KeyCode::Escape},
                 {SDLK_LEFT, KeyCode::LeftArrow},
                 {SDLK_CAPSLOCK, KeyCode::None}};
    for (const Case& c : cases)
        EXPECT_EQ(DesktopInput::MapKey(c.sym), c.key) << c.sym;

    Input input;
    DesktopInput desktop(input);
    desktop.Handle(Key(SDL_KEYDOWN, SDLK_SPACE));
    desktop.Handle(Key(SDL_KEYDOWN, SDLK_SPACE, 1)); // auto-repeat is not a new press
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "é");
    desktop.Handle(text);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
    EXPECT_EQ(input.InputString(), "é");
    desktop.Handle(Key(SDL_KEYUP, SDLK_SPACE));
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(input.GetKey(KeyCode::Space));
}
