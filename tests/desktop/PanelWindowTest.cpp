// The SDK panel in the game's window: each of its screens drawn over the front end and checked where it must
// show something, its texts inside their boxes at a phone's and a laptop's size, and the road from the
// collapsed widget to a selected NFT clicked through SDL's own event queue. The wallet's side is played by
// the test on the orchestrator's class-wide events.
#include "app/App.h"
#include "app/SdlClick.h"
#include "engine/core/Engine.h"
#include "engine/frontend/desktop/DesktopFrontend.h"
#include "engine/frontend/desktop/PngFile.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Game.h"
#include "game/GameUI.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/NftImageBehaviour.h"
#include "sdk/ui/NftImagesView.h"
#include "sdk/ui/VeyraPanelContent.h"
#include "sdk/ui/VeyraViewController.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using engine::desktop::DesktopFrontend;
using engine::desktop::PngFile;
using engine::desktop::RgbaImage;
using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::UI;

namespace {

namespace fs = std::filesystem;

// The fixed step handed to every frame here, so 60 frames make one second of game time; frame
// counts worked out from seconds rely on that.
constexpr double kDelta = 1.0 / 60;
const std::string kAddress = "0x7f3A9c21B7e04D5a6C3f2E1d0B9a8C7e6F5d4C3b";

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// A picture of one colour with a light cross, as an NFT's downloaded picture would come.
std::shared_ptr<engine::Texture> Picture(uint8_t r, uint8_t g, uint8_t b) {
    const int n = 32;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The cross is one pixel wide, at row and column 16. In the middle half of the picture
            // (16x16 pixels) it takes 31 of 256, so a red of (220, 40, 40) still averages about
            // (222, 64, 64) and stays clearly red.
            const bool cross = x == n / 2 || y == n / 2;
            // The casts keep both branches of each conditional at uint8_t. A plain 240 would make
            // the result an int, which a braced list of bytes does not accept.
            rgba.insert(rgba.end(),
                        {cross ? uint8_t(240) : r, cross ? uint8_t(240) : g, cross ? uint8_t(240) : b, 255});
        }
    }
    auto texture = std::make_shared<engine::Texture>("nft", n, n);
    texture->SetPixels(n, n, std::move(rgba));
    return texture;
}

// Holds a real app, its window and one instance of the panel. Tests click through SDL or raise the
// hub's and WalletEvents' events themselves, run a few frames, then read the hub, the panel's
// objects or a saved picture. The hub and the class-wide events outlive a fixture, so whatever a
// test sets or subscribes there has to be undone in TearDown.
class PanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHub();
        // The process id keeps parallel runs apart. Tests within one process use the same path in
        // turn, which works because TearDown removes it.
        dir = fs::temp_directory_path() / ("veyra-panel-window-" + std::to_string(getpid()));
        fs::create_directories(dir);
        App::Options options;
        options.dataDir = (dir / "data").string();
        std::string error;
        ASSERT_TRUE(app.Build(options, &error)) << error;
        frontend = std::make_unique<DesktopFrontend>(*app.GetEngine());
        engine::desktop::WindowSettings window;
        // A phone's portrait shape that fits the test display, so the pointer can reach every point.
        window.width = 405;
        // 720 * 9 / 16 = 405, the same ratio as the 540x960 used further down.
        window.height = 720;
        // A window that does not open skips the test only when DISPLAY is unset; with a display
        // named, it is a failure.
        if (!frontend->Open(window, &error)) {
            if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: " << error;
            FAIL() << error;
        }
        frontend->Start("Main");
        // The wallet client is prepared and a wallet app is installed.
        VeyraController::Hub().SetIsSocketConnected(true);
        VeyraController::Hub().SetAnySupportedWalletInstalled(true);
        // The SDK's object template would carry the panel; the orchestrator initialises it last.
        panel = app.GetEngine()->GetScene().Instantiate(VeyraPanelContent::PANEL_TEMPLATE);
        ASSERT_NE(panel, nullptr);
        view = panel->GetComponentInChildren<VeyraViewController>(true);
        ASSERT_NE(view, nullptr);
        view->Init();
        // The orchestrator's part of a selection.
        selection = NftImageBehaviour::NftSelected().Add(engine::Event<NftDataPtr>::Handler([](NftDataPtr nft) {
            VeyraController::Hub().WalletData().SetSelectedNftData(nft);
            VeyraController::Hub().NftSelected.Invoke(nft);
        }));
        ASSERT_TRUE(frontend->RunFrames(30, kDelta));
        // Again: the app's own wallet check and bridge ran meanwhile and found neither here.
        VeyraController::Hub().SetIsSocketConnected(true);
        VeyraController::Hub().SetAnySupportedWalletInstalled(true);
    }
    void TearDown() override {
        NftImageBehaviour::NftSelected().Remove(selection);
        // The front end was built on the app's engine, so it is closed here, while the app, a
        // member of the fixture, still exists.
        frontend.reset();
        ResetHub();
        std::error_code ignored;
        // The error_code overload does not throw on a file system error, so leftovers in the
        // temporary directory do not fail a test.
        fs::remove_all(dir, ignored);
    }
    // Run both before the app is built and after the front end is gone, so a test neither inherits
    // a connection or selection nor leaves one behind. Hub state that a new test sets needs its
    // reset here too.
    static void ResetHub() {
        VeyraHub& hub = VeyraController::Hub();
        hub.SetIsConnected(false);
        hub.SetIsSocketConnected(false);
        hub.SetAnySupportedWalletInstalled(false);
        hub.WalletData().WalletAddress.clear();
        hub.WalletData().ConnectedChainId = 0;
        hub.WalletData().SetSelectedNftData(nullptr);
    }

    // Looks only in the panel's own tree. A missing name throws, which GoogleTest reports as a
    // failure naming the object, so callers can use the reference without a null check.
    engine::GameObject& Object(const std::string& name) const {
        engine::GameObject* found = Find(*panel, name);
        if (found == nullptr) throw std::runtime_error("no object " + name);
        return *found;
    }
    // Depth first, parent before children, and the first match wins. A name that occurs several
    // times, such as NftPicture in each list item, therefore has to be searched from the right
    // item. Inactive objects are found as well: the size loop fetches PopupsContainer again after
    // switching it off.
    static engine::GameObject* Find(engine::GameObject& root, const std::string& name) {
        if (root.Name() == name) return &root;
        for (engine::GameObject* child : root.Children())
            if (engine::GameObject* f = Find(*child, name)) return f;
        return nullptr;
    }

    // A click the way a player's comes: SDL's queue, the engine's pointer, the UI hit test.
    void Click(engine::GameObject& object) {
        SdlClick click;
        // The frame between press and release lets the engine see the button held before it goes
        // up, and the three frames afterwards let the click take effect before the caller looks. A
        // failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(click.Press(*frontend, *object.GetComponent<engine::RectTransform>())) << object.Name();
        ASSERT_TRUE(frontend->RunFrame(kDelta));
        click.Release();
        ASSERT_TRUE(frontend->RunFrames(3, kDelta));
    }

    // The saved picture of the next frame.
    RgbaImage Screenshot(const char* name) {
        RgbaImage image;
        const fs::path path = dir / name;
        // The request has to come before the frame, since it is the next frame that gets saved.
        // The checks are EXPECTs because GoogleTest's ASSERTs cannot be used in a function that
        // returns a value.
        frontend->RequestScreenshot(path.string());
        EXPECT_TRUE(frontend->RunFrame(kDelta));
        EXPECT_EQ(frontend->ScreenshotError(), "");
        std::string error;
        EXPECT_TRUE(PngFile::Read(path.string(), &image, &error)) << error;
        if (const char* keep = std::getenv("VEYRA_SCREENSHOT_DIR")) {
            fs::create_directories(keep);
            fs::copy_file(path, fs::path(keep) / name, fs::copy_options::overwrite_existing);
        }
        return image;
    }

    // The mean colour of the middle half of an object's rectangle in the picture.
    Rgb ColourOf(const RgbaImage& image, engine::GameObject& object) const {
        const engine::Rect r = object.GetComponent<engine::RectTransform>()->ScreenRect();
        int ww = 0, wh = 0, dw = 0, dh = 0;
        frontend->Window().WindowSize(&ww, &wh);
        frontend->Window().DrawableSize(&dw, &dh);
        const double sx = static_cast<double>(dw) / ww, sy = static_cast<double>(dh) / wh;
        // The rectangle is in window units, the picture in drawable pixels, which can be denser.
        // With a 405-wide window on an 810-wide drawable, sx is 2, and a rectangle at x 100 of
        // width 80 is sampled from (100 + 20) * 2 = 240 up to (100 + 60) * 2 = 320.
        const int x0 = static_cast<int>((r.x + r.width * 0.25) * sx),
                  x1 = static_cast<int>((r.x + r.width * 0.75) * sx);
        // The rectangle's y grows upwards and the picture's rows run downwards, so the upper edge
        // gives the smaller row. In a 720-high window at scale 2, y 200 and height 40 give rows
        // (720 - 230) * 2 = 980 up to (720 - 210) * 2 = 1020.
        const int y0 = static_cast<int>((wh - (r.y + r.height * 0.75)) * sy);
        const int y1 = static_cast<int>((wh - (r.y + r.height * 0.25)) * sy);
        Rgb sum;
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
                const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
                sum.r += image.pixels[i];
                sum.g += image.pixels[i + 1];
                sum.b += image.pixels[i + 2];
                ++n;
            }
        }
        // When nothing of the rectangle lies in the picture, n stays 0 and the result is black,
        // which neither Purple nor Gold accepts.
        if (n > 0) sum = {sum.r / n, sum.g / n, sum.b / n};
        return sum;
    }

    // Every panel label drawn in the last frame lies inside its box.
    void ExpectTextsInsideTheirBoxes(const char* where) {
        int checked = 0;
        for (const auto& d : frontend->Ui().DrawnTexts()) {
            const engine::Text* text = d.text.Get();
            // Skips texts that no longer exist and those of the game's own UI. The drawn texts are
            // the last frame's, so a caller has to run a frame after changing what is shown.
            if (text == nullptr || !text->GetGameObject().IsChildOf(*panel)) continue;
            ++checked;
            EXPECT_GE(d.inkX0, d.boxX0 - 1) << where << ": " << text->GetGameObject().Name();
            EXPECT_LE(d.inkX1, d.boxX1 + 1) << where << ": " << text->GetGameObject().Name();
            EXPECT_GE(d.inkY0, d.boxY0 - 1) << where << ": " << text->GetGameObject().Name();
            EXPECT_LE(d.inkY1, d.boxY1 + 1) << where << ": " << text->GetGameObject().Name();
        }
        // Without this, a screen that drew no panel text at all would pass.
        EXPECT_GT(checked, 0) << where;
    }

    // Plays a wallet connecting on Polygon. The address and chain are stored before the connected
    // flag and the event, so listeners find them in place; the NFT count is announced before the
    // data itself. Tests pick from nfts afterwards.
    void ConnectWithThreeNfts() {
        VeyraHub& hub = VeyraController::Hub();
        hub.WalletData().WalletAddress = kAddress;
        hub.WalletData().ConnectedChainId = VeyraController::POLYGON_CHAIN_ID;
        hub.SetIsConnected(true);
        hub.WalletConnectedToPolygon.Invoke(kAddress);
        VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived.Invoke(3);
        nfts.clear();
        const std::array<std::array<uint8_t, 3>, 3> colours = {{{220, 40, 40}, {40, 200, 70}, {40, 90, 230}}};
        const char* balances[] = {"120.5", "42", "7.25"};
        for (int i = 0; i < 3; ++i) {
            auto nft = std::make_shared<NftData>();
            nft->NftId = std::to_string(101 + i);
            nft->NftBalance = balances[i];
            // Gives 45, 23 and 1 for the three NFTs; a fourth would go below zero.
            nft->RemainingRewardWindow = 45 - 22 * i;
            nft->NftTexture = Picture(colours[i][0], colours[i][1], colours[i][2]);
            nfts.push_back(nft);
        }
        VeyraSdk::Current().Part<WalletEvents>().AllNftDatasUpdateCompleted.Invoke(nfts);
        ASSERT_TRUE(frontend->RunFrames(2, kDelta));
    }

    fs::path dir;
    // Declared before the front end, so that it is also destroyed after it.
    App app;
    std::unique_ptr<DesktopFrontend> frontend;
    engine::GameObject* panel = nullptr;
    VeyraViewController* view = nullptr;
    // The same pointers the panel was given, so a test can compare the selection by identity and
    // not just by its contents.
    std::vector<NftDataPtr> nfts;
    engine::Event<NftDataPtr>::Token selection = 0;
};

// Judges an average that may include a label or an edge, hence wide margins: (120, 60, 240)
// passes, while a light grey fails because its blue does not stand out.
bool Purple(const Rgb& c) { return c.b > c.r + 50 && c.b > c.g + 80 && c.b > 150; }
bool Gold(const Rgb& c) { return c.r > 180 && c.g > 130 && c.b < 110; }

} // namespace

// One continuous road: each step starts on the screen the previous one left open, so steps cannot
// be reordered or dropped on their own.
TEST_F(PanelWindowTest, FromTheCollapsedWidgetToASelectedNftAndItsReward) {
    // Collapsed: the widget's button over the front end, the game's play button still there.
    RgbaImage shot = Screenshot("panel-collapsed.png");
    EXPECT_TRUE(Purple(ColourOf(shot, Object("UncollapseButton"))));
    EXPECT_FALSE(view->GetGameObject().ActiveSelf());

    Click(Object("UncollapseButton"));
    ASSERT_TRUE(view->GetGameObject().ActiveSelf());
    ASSERT_EQ(view->CurrentScreen()->Name(), "UnCollapsedNotConnectedPanel");
    shot = Screenshot("panel-not-connected.png");
    EXPECT_TRUE(Purple(ColourOf(shot, Object("ConnectButton")))) << "the connect button, usable";
    const Rgb card = ColourOf(shot, Object("NotConnectedBody"));
    // An average below 110 per channel.
    EXPECT_LT(card.r + card.g + card.b, 3 * 110) << "the dark card behind the text";
    ExpectTextsInsideTheirBoxes("not connected");

    ConnectWithThreeNfts();
    ASSERT_EQ(view->CurrentScreen()->Name(), "UnCollapsedConnectedNoNftSelectedPanel");
    Click(Object("SelectNftButton"));
    ASSERT_EQ(view->CurrentScreen()->Name(), "NftsListPanel");
    const std::vector<NftImageBehaviour*> items = view->NftImages()->Items();
    ASSERT_EQ(items.size(), 3u);
    shot = Screenshot("panel-nft-list.png");
    const Rgb red = ColourOf(shot, *Find(items[0]->GetGameObject(), "NftPicture"));
    const Rgb green = ColourOf(shot, *Find(items[1]->GetGameObject(), "NftPicture"));
    const Rgb blue = ColourOf(shot, *Find(items[2]->GetGameObject(), "NftPicture"));
    EXPECT_GT(red.r, red.g + 80) << "the first NFT's picture";
    EXPECT_GT(green.g, green.r + 80) << "the second NFT's picture";
    EXPECT_GT(blue.b, blue.r + 80) << "the third NFT's picture";
    ExpectTextsInsideTheirBoxes("NFT list");

    // The click travels from the item through the class-wide event to the fixture's handler, which
    // stores the NFT in the hub; the next line reads it back from there.
    Click(items[1]->GetGameObject());
    EXPECT_EQ(VeyraController::WalletData().SelectedNftData(), nfts[1]);
    EXPECT_TRUE(items[1]->Selected());
    Click(Object("BackButton"));
    ASSERT_EQ(view->CurrentScreen()->Name(), "UnCollapsedConnectedNftSelectedPanel");
    shot = Screenshot("panel-nft-selected.png");
    const Rgb picture = ColourOf(shot, Object("NftSelectedPicture"));
    EXPECT_GT(picture.g, picture.r + 60) << "the selected NFT's picture as the profile picture";
    // The values of the second NFT: balance "42" and a window of 45 - 22 = 23 minutes.
    EXPECT_EQ(Object("BalanceText").GetComponent<engine::Text>()->GetText(), "42");
    EXPECT_EQ(Object("RemainingText").GetComponent<engine::Text>()->GetText(), "23 min");
    ExpectTextsInsideTheirBoxes("NFT selected");

    // The reward toast, over the game.
    Click(Object("CollapseButton"));
    VeyraSdk::Current().Part<WalletEvents>().RewardsForLevelReceived.Invoke("54.50", "12.50");
    ASSERT_TRUE(frontend->RunFrames(2, kDelta));
    shot = Screenshot("panel-reward.png");
    engine::GameObject* toast = nullptr;
    // The toast is a root object of the scene and not a child of the panel, so Object() would not
    // find it.
    for (engine::GameObject* o : app.GetEngine()->GetScene().RootObjects())
        if (o->Name() == "RewardToast") toast = o;
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(Gold(ColourOf(shot, *Find(*toast, "RewardCard"))));
}

// Opens each screen directly instead of clicking to it, whatever the hub's state would lead to.
// The connection and selection made first give the labels and the list something to show.
TEST_F(PanelWindowTest, TextsStayInsideTheirBoxesAtAPhonesAndALaptopsSize) {
    ConnectWithThreeNfts();
    VeyraController::Hub().WalletData().SetSelectedNftData(nfts[0]);
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1280, 720}}) {
        frontend->Window().Resize(w, h);
        const std::string size = std::to_string(w) + "x" + std::to_string(h) + ", ";
        for (const char* screen : {"UnCollapsedNotConnectedPanel", "UnCollapsedConnectedNoNftSelectedPanel",
                                   "UnCollapsedConnectedNftSelectedPanel", "UnCollapsedConnectedNotPolygonChainPanel",
                                   "UnCollapsedConnectedHasNoNftPanel", "NftsListPanel"}) {
            view->UnCollapsePanel();
            view->OpenPanel(&Object(screen));
            ASSERT_TRUE(frontend->RunFrames(3, kDelta));
            ExpectTextsInsideTheirBoxes((size + screen).c_str());
        }
        for (const char* popup :
             {"ErrorPopup", "NoSupportedWalletPopup", "DisconnectWalletPopup", "OpenYourBrowserPopup"}) {
            Object("PopupsContainer").SetActive(true);
            Object(popup).SetActive(true);
            // Raised once the popup is active, so that its text is measured with an error in it.
            // The std::string makes this a comparison of characters and not of addresses.
            if (std::string(popup) == "ErrorPopup") VeyraController::Error().Invoke(ErrorReason::Other);
            ASSERT_TRUE(frontend->RunFrames(2, kDelta));
            ExpectTextsInsideTheirBoxes((size + popup).c_str());
            // Hidden again so that the next popup is measured without this one.
            Object(popup).SetActive(false);
        }
        // The code popup with each of its lines.
        VeyraController::ConnectionCodeShown().Invoke(
            "wc:5d2c8e1a-7b3f-4a6e-9c0d-1e2f3a4b5c6d@1?bridge=wss%3A%2F%2F127.0.0.1%3A40443&key="
            "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
        ASSERT_TRUE(frontend->RunFrames(2, kDelta));
        ExpectTextsInsideTheirBoxes((size + "QrConnectPopup").c_str());
        // Comes while the code is still showing, so the same popup is measured a second time with
        // its refusal line.
        VeyraController::ConnectionCodeRejected().Invoke();
        ASSERT_TRUE(frontend->RunFrames(2, kDelta));
        ExpectTextsInsideTheirBoxes((size + "QrConnectPopup refused").c_str());
        Object("QrConnectPopup").SetActive(false);
        Object("PopupsContainer").SetActive(false);
    }
    // The window still has the last size of the loop, 1280x720, which makes this the landscape
    // picture.
    view->OpenPanel(&Object("UnCollapsedConnectedNftSelectedPanel"));
    ASSERT_TRUE(frontend->RunFrames(2, kDelta));
    Screenshot("panel-landscape.png");
}

// A reward comes five seconds after a win, often while the victory screen is still up: its toast covers none of
// the screen's lines, at a phone's shape (the game's own screens are laid out for it) and a tall window's.
TEST_F(PanelWindowTest, TheRewardToastCoversNoneOfTheVictoryScreensLines) {
    game::Game* g = game::Singleton::Get<game::Game>(*app.GetEngine());
    game::GameUI* ui = game::Singleton::Get<game::GameUI>(*app.GetEngine());
    ASSERT_TRUE(g != nullptr && ui != nullptr);
    ui->playButton->Click();
    // Waits out the countdown with half a second to spare: a timeToStart of 3 would give 3.5 * 60
    // = 210 frames. Only then are the enemies killed.
    ASSERT_TRUE(frontend->RunFrames(static_cast<int>((g->timeToStart + 0.5f) * 60), kDelta));
    g->DebugKillAllEnemies();
    ASSERT_TRUE(frontend->RunFrames(30, kDelta));
    ASSERT_EQ(g->CurrentState(), "win");
    VeyraSdk::Current().Part<WalletEvents>().RewardsForLevelReceived.Invoke("54.50", "12.50");
    // No frame runs between the event and this search, so the toast has to be in the scene by the
    // time Invoke returns.
    engine::GameObject* toast = nullptr;
    for (engine::GameObject* o : app.GetEngine()->GetScene().RootObjects())
        if (o->Name() == "RewardToast") toast = o;
    ASSERT_NE(toast, nullptr);
    auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
        // Strict comparisons, so rectangles that only share an edge do not overlap: one spanning 0
        // to 10 and one starting at 10 pass.
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (auto [w, h] : {std::pair{405, 720}, std::pair{540, 960}}) {
        frontend->Window().Resize(w, h);
        // The rectangles are read only after these frames, which let the layout follow the new
        // window size.
        ASSERT_TRUE(frontend->RunFrames(2, kDelta));
        const engine::Rect card = Find(*toast, "RewardCard")->GetComponent<engine::RectTransform>()->ScreenRect();
        // A card without width would cover nothing a player could see, and the comparisons below
        // would prove nothing.
        ASSERT_GT(card.width, 0);
        for (engine::GameObject* line : {&ui->banner->GetGameObject(), &ui->endRank->GetGameObject(),
                                         &ui->endKills->GetGameObject(), &ui->restartButton->GetGameObject()}) {
            const engine::Rect r = line->GetComponent<engine::RectTransform>()->ScreenRect();
            EXPECT_FALSE(overlap(card, r)) << w << "x" << h << ": the toast covers " << line->Name() << " (" << card.y
                                           << "+" << card.height << " against " << r.y << "+" << r.height << ")";
        }
    }
}
