/*
 * Checks the size calculation that shrinks a window to fit an area, without opening one.
 */
#include "engine/frontend/desktop/DesktopWindow.h"

#include <gtest/gtest.h>

using engine::desktop::DesktopWindow;

// A window too big for the screen shrinks whole, keeping its shape; one that fits is left as asked.
TEST(DesktopWindow, FitInsideKeepsTheShape) {
    // The tighter side sets the scale. On the 1280x720 screen 680 rows are left, so 960 shrinks to
    // 680 and the width to 540 * 680 / 960 = 382.5, cut to 382. An area of 0 leaves the size
    // alone, and a side does not shrink below 1.
    struct Case {
        const char* what;
        int areaWidth, areaHeight, width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {"a phone's window on a 1280x720 screen", 1280, 720 - DesktopWindow::TITLE_BAR_PIXELS, 540, 960, 382, 680},
        {"on a 1366x768 screen", 1366, 768 - DesktopWindow::TITLE_BAR_PIXELS, 540, 960, 409, 728},
        {"a wide window on a narrow screen", 800, 1000, 1600, 900, 800, 450},
        {"a window that fits", 1920, 1040, 540, 960, 540, 960},
        {"exactly the area", 540, 960, 540, 960, 540, 960},
        {"no area known", 0, 0, 540, 960, 540, 960},
        {"a tiny area", 1, 1, 540, 960, 1, 1},
    };
    for (const Case& c : cases) {
        int width = c.width, height = c.height;
        DesktopWindow::FitInside(c.areaWidth, c.areaHeight, &width, &height);
        EXPECT_EQ(width, c.expectedWidth) << c.what;
        EXPECT_EQ(height, c.expectedHeight) << c.what;
    }
}
