// The whole wallet road in the window against the dev stack: the game is started with the SDK panel's autoplay,
// which clicks through the panel (SDL events) to connect the dev stack's wallet, pick an NFT, win a level, see
// the reward toast and disconnect. Its lines must be the headless run's, and each step's picture must show
// what the step is about, where the panel's layout puts it. The window is the default one on a 1280x720 screen,
// which shrinks it to fit.
#include "engine/frontend/desktop/PngFile.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using engine::desktop::PngFile;
using engine::desktop::RgbaImage;

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);
    return out;
}

// The mean colour of a 9x9 square around a point of the picture.
std::array<double, 3> ColourAt(const RgbaImage& image, int cx, int cy) {
    std::array<double, 3> sum{0, 0, 0};
    int n = 0;
    for (int y = cy - 4; y <= cy + 4; ++y) {
        for (int x = cx - 4; x <= cx + 4; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
            for (int c = 0; c < 3; ++c)
                sum[c] += image.pixels[i + c];
            ++n;
        }
    }
    for (double& c : sum)
        c /= std::max(1, n);
    return sum;
}

bool Purple(const std::array<double, 3>& c) { return c[2] > c[0] + 50 && c[2] > c[1] + 80 && c[2] > 150; }
bool Gold(const std::array<double, 3>& c) { return c[0] > 180 && c[1] > 130 && c[2] < 110; }
// An NFT's picture, not the panel's grey or navy.
bool Colourful(const std::array<double, 3>& c) {
    return *std::max_element(c.begin(), c.end()) - *std::min_element(c.begin(), c.end()) > 80;
}

} // namespace

TEST(PanelRoad, ConnectPickPlayRewardDisconnectThroughThePanel) {
    if (std::getenv("VEYRA_SETTINGS") == nullptr) GTEST_SKIP() << "no dev stack";
    // The game gets an X server of its own: its clicks move that server's pointer, nobody else's.
    if (std::system("command -v xvfb-run >/dev/null") != 0) GTEST_SKIP() << "needs xvfb-run";
    const fs::path dir = fs::temp_directory_path() / ("veyra-panel-road-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const fs::path shots = dir / "shots";
    const std::string out =
        Output(std::string("xvfb-run -a -s \"-screen 0 1280x720x24\" \"") + VEYRA_ARENA_EXE + "\" --data-dir \"" +
               (dir / "data").string() + "\" --autoplay --wallet-app --connect-wallet --select-nft 7 --screenshots \"" +
               shots.string() + "\" 2>/dev/null");
    EXPECT_NE(out.find("wallet: connected 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("\nnft 7 \""), std::string::npos) << out;
    EXPECT_NE(out.find("nfts: "), std::string::npos) << out;
    EXPECT_NE(out.find("nft: 7 selected\n"), std::string::npos) << out;
    EXPECT_NE(out.find("reward: +"), std::string::npos) << out;
    EXPECT_NE(out.find("wallet: disconnected\n"), std::string::npos) << out;

    struct Check {
        const char* picture;
        int x, y;
        bool (*shows)(const std::array<double, 3>&);
        const char* what;
    } checks[] = {
        {"1-collapsed.png", 20, 686, Purple, "the collapsed widget's button"},
        {"2-not-connected.png", 80, 606, Purple, "the usable connect button"},
        {"3-nft-list.png", 80, 372, Colourful, "the first NFT's picture"},
        {"3-nft-list.png", 200, 372, Colourful, "the second NFT's picture"},
        {"4-nft-selected.png", 202, 322, Colourful, "the selected NFT as the profile picture"},
        {"5-reward.png", 202, 188, Gold, "the reward toast, below the level end's banner and counters"},
    };
    for (const Check& c : checks) {
        RgbaImage image;
        std::string error;
        ASSERT_TRUE(PngFile::Read((shots / c.picture).string(), &image, &error)) << c.picture << ": " << error;
        // The default window, shrunk to the screen with its phone's shape kept; the layout scales with it.
        EXPECT_LE(image.height, 720 - 40) << "room for a title bar";
        EXPECT_NEAR(static_cast<double>(image.width) / image.height, 540.0 / 960, 0.01);
        const double scale = image.height / 720.0;
        const std::array<double, 3> colour =
            ColourAt(image, static_cast<int>(c.x * scale), static_cast<int>(c.y * scale));
        EXPECT_TRUE(c.shows(colour)) << c.picture << ": " << c.what << " (" << colour[0] << ", " << colour[1] << ", "
                                     << colour[2] << ")";
        if (const char* keep = std::getenv("VEYRA_SCREENSHOT_DIR")) {
            fs::create_directories(keep);
            fs::copy_file(shots / c.picture, fs::path(keep) / (std::string("road-") + c.picture),
                          fs::copy_options::overwrite_existing);
        }
    }
    EXPECT_TRUE(fs::exists(shots / "6-disconnected.png"));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
