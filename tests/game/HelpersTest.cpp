/*
 * Checks rounding and linear range mapping against worked results, with the clamped and the
 * unclamped mapping both fed inputs beyond the source range.
 */
#include "game/Helpers.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(HelpersTest, RoundToNearestSendsHalvesUp) {
    // Ties go toward positive infinity: -2.5 gives -2, not -3.
    const std::pair<float, int> rows[] = {{2.5f, 3}, {-2.5f, -2}, {2.49f, 2}, {-2.51f, -3}, {0, 0}, {-0.5f, 0}};
    for (auto [num, expected] : rows) {
        EXPECT_EQ(Helpers::RoundToNearest(num), expected) << num;
    }
}

TEST(HelpersTest, MapsBetweenRanges) {
    EXPECT_FLOAT_EQ(Helpers::LMapUnclamped(5, 0, 10, 100, 200), 150);
    EXPECT_FLOAT_EQ(Helpers::LMapUnclamped(20, 0, 10, 100, 200), 300);
    EXPECT_FLOAT_EQ(Helpers::LMap(20, 0, 10, 100, 200), 200);
    EXPECT_FLOAT_EQ(Helpers::LMap(-5, 0, 10, 100, 200), 100);
    // A falling target range clamps too: 20 stops at 0, not -1.
    EXPECT_FLOAT_EQ(Helpers::LMap(20, 0, 10, 1, 0), 0);
    EXPECT_FALSE(Helpers::IsIPhoneX());
}

} // namespace
} // namespace game
