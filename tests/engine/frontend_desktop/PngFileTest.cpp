/*
 * Writes and reads small pictures in the temporary directory, checking that pixels survive the
 * round trip and that failures come back as false with a message.
 */
#include "engine/frontend/desktop/PngFile.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

using engine::desktop::PngFile;
using engine::desktop::RgbaImage;

namespace {

std::string TempPath(const char* name) {
    // The process id keeps test processes running at the same time apart.
    return (std::filesystem::temp_directory_path() / (std::string("veyra-png-") + std::to_string(::getpid()) + name))
        .string();
}

} // namespace

TEST(PngFile, RoundTripKeepsEveryPixel) {
    RgbaImage image;
    image.width = 7;
    image.height = 3;
    // Each channel follows its own rule, so swapped channels or rows would show. The last pixel, i
    // = 20, gives 220, 235, 60 and 220, which still fit a byte.
    for (int i = 0; i < image.width * image.height; ++i) {
        image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(i * 11), static_cast<uint8_t>(255 - i),
                                                 static_cast<uint8_t>(i * 3), static_cast<uint8_t>(200 + i)});
    }
    const std::string path = TempPath("round.png");
    std::string error;
    ASSERT_TRUE(PngFile::Write(path, image, &error)) << error;
    RgbaImage back;
    ASSERT_TRUE(PngFile::Read(path, &back, &error)) << error;
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, image.pixels);
    std::filesystem::remove(path);
}

TEST(PngFile, BadInputGivesAnErrorNotACrash) {
    std::string error;
    RgbaImage image;
    EXPECT_FALSE(PngFile::Write(TempPath("x.png"), image, &error)); // empty picture
    EXPECT_FALSE(error.empty());

    image.width = 2;
    image.height = 2;
    // Two by two pixels need 16 bytes.
    image.pixels.assign(3, 0); // wrong size
    EXPECT_FALSE(PngFile::Write(TempPath("x.png"), image, &error));

    const std::string junk = TempPath("junk.png");
    // The text begins with the real PNG signature, so a check of that alone would not catch it.
    // The temporary stream closes at the end of the statement, which puts the data in the file
    // before it is read.
    std::ofstream(junk) << "\x89PNG\r\n\x1a\nthis is not a picture";
    error.clear();
    EXPECT_FALSE(PngFile::Read(junk, &image, &error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(junk);

    EXPECT_FALSE(PngFile::Read(TempPath("missing.png"), &image, &error));
    // The picture itself is valid, so only the missing directory can make this fail.
    EXPECT_FALSE(PngFile::Write("/nonexistent-dir/x.png", RgbaImage{1, 1, {0, 0, 0, 255}}, &error));
}

TEST(PngFile, RefusesPicturesAboveTheLimit) {
    RgbaImage image{64, 64, std::vector<uint8_t>(64 * 64 * 4, 128)};
    const std::string path = TempPath("big.png");
    ASSERT_TRUE(PngFile::Write(path, image, nullptr));
    std::string error;
    RgbaImage back;
    // The limit of 1000 is below the picture's 4096 pixels as well as its 16384 bytes.
    EXPECT_FALSE(PngFile::Read(path, &back, &error, 1000));
    EXPECT_NE(error.find("too large"), std::string::npos);
    EXPECT_EQ(back.width, 0);
    std::filesystem::remove(path);
}
