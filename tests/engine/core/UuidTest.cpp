/*
 * Checks that UUID formatting forces the version and variant bits whatever the input bytes are,
 * and that ids drawn from a seeded generator are repeatable, distinct and well formed.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "engine/core/Uuid.h"

using namespace engine;

TEST(Uuid, TheVersionAndVariantBitsAreSetOverAnyBytes) {
    struct Case {
        uint8_t fill;
        const char* text;
    };
    // With 0xA5 the seventh byte becomes 45, while the ninth stays a5 because its top two bits are
    // already 10.
    for (const Case& c :
         {Case{0x00, "00000000-0000-4000-8000-000000000000"}, Case{0xFF, "ffffffff-ffff-4fff-bfff-ffffffffffff"},
          Case{0xA5, "a5a5a5a5-a5a5-45a5-a5a5-a5a5a5a5a5a5"}}) {
        std::array<uint8_t, 16> bytes;
        bytes.fill(c.fill);
        EXPECT_EQ(FormatUuidV4(bytes), c.text);
    }
    // A seeded generator repeats its ids; every one has the version-4 shape.
    std::mt19937_64 first(7), second(7);
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = NewUuidV4(first);
        EXPECT_EQ(id, NewUuidV4(second));
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}
