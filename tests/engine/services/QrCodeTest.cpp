/*
 * Checks the QR code encoder by decoding its pictures with an independent reader and comparing the
 * text exactly. The other tests look at the raw RGBA bytes for the white margin and full opacity,
 * and at inputs the encoder has to refuse with a reason. Since a wallet text carries a key, a
 * reason must not contain the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/QrCodeEncoder.h"
#include "tests/support/QrCodeReader.h"

using namespace engine;

namespace {

std::vector<std::string> ReadCodes(const DecodedPicture& picture) {
    return test_support::ReadQrCodes(picture.rgba, picture.width, picture.height);
}

} // namespace

TEST(QrCodeEncoder, ReadsBackAsTheExactText) {
    const std::string uri =
        "wc:8a5e5bdc-a0e4-4702-ba63-8f1a5655744f@1?bridge=https%3A%2F%2F127.0.0.1%3A40123&key="
        "41791102999c339c844880b23950704cc43aa840f3739e365323cda4dfa89e7a";
    // The texts range from a few bytes to 607 (600 letters plus "&key=ff"), so codes of different
    // sizes are read back.
    const struct {
        std::string text;
        QrCodeStyle style;
    } cases[] = {
        {uri, {}},
        {uri, {4, 4}},
        {"wc:short@1?bridge=x&key=00", {8, 4}},
        {std::string(600, 'A') + "&key=ff", {3, 4}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto picture = QrCodeEncoder(c.style).Encode(c.text, &error);
        ASSERT_TRUE(picture) << error;
        ASSERT_EQ(picture->width, picture->height);
        ASSERT_EQ(picture->rgba.size(), static_cast<size_t>(picture->width) * picture->height * 4);
        EXPECT_EQ(ReadCodes(*picture), std::vector<std::string>{c.text}) << c.text.size() << " bytes";
    }
}

TEST(QrCodeEncoder, LeavesAQuietZoneOfWhiteAndIsOpaque) {
    const QrCodeStyle style{5, 4};
    std::string error;
    const auto picture = QrCodeEncoder(style).Encode("wc:topic@1?bridge=b&key=k", &error);
    ASSERT_TRUE(picture) << error;
    // The quiet zone is given in modules, not pixels: 5 pixels per module times 4 modules makes a
    // margin of 20 pixels on each side.
    const int border = style.modulePixels * style.quietZoneModules;
    bool anyDark = false;
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            // Four bytes per pixel, rows stored from the top without padding. The cast makes the
            // whole product size_t, so it cannot overflow an int.
            const uint8_t* p = &picture->rgba[(static_cast<size_t>(y) * picture->width + x) * 4];
            ASSERT_EQ(p[3], 255);
            const bool inBorder =
                x < border || y < border || x >= picture->width - border || y >= picture->height - border;
            if (inBorder) {
                ASSERT_EQ(p[0], 255) << x << "," << y;
            }
            anyDark = anyDark || p[0] == 0;
        }
    }
    EXPECT_TRUE(anyDark);
    // The top-left finder pattern starts right inside the quiet zone.
    EXPECT_EQ(picture->rgba[(static_cast<size_t>(border) * picture->width + border) * 4], 0);
}

TEST(QrCodeEncoder, RefusesWhatNoCodeCanHold) {
    // 4000 lower-case letters need byte mode, where the largest QR code holds 2953 bytes. The last
    // two rows have a text that fits, but a module of zero pixels or a negative quiet zone.
    const struct {
        std::string text;
        QrCodeStyle style;
    } cases[] = {
        {"", {}},
        {std::string(4000, 'x'), {}},
        {"wc:x", {0, 4}},
        {"wc:x", {8, -1}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(QrCodeEncoder(c.style).Encode(c.text, &error)) << c.text.size();
        EXPECT_FALSE(error.empty());
        // The reason never repeats the text.
        if (!c.text.empty()) {
            EXPECT_EQ(error.find(c.text), std::string::npos);
        }
    }
}
