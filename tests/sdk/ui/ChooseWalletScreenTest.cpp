// The wallet chooser over the real wallet-session client and a registry served on loopback: it waits for the
// client's list with icons, makes one button per known wallet in the registry's order with the entry's icon,
// and a click selects that wallet and hands the session's link to the URL opener. Bad registries, icons and
// templates leave the chooser empty or a button without its icon, never a crash.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/frontend/HeadlessFrontend.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "sdk/core/VQLogger.h"
#include "sdk/ui/ChooseWalletScreen.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"
#include "tests/engine/services/LocalHttpServer.h"

namespace {

using engine::testing::HttpExchange;
using engine::testing::HttpResponse;
using engine::testing::LocalHttpServer;
using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;
using VeyraSDK::Scripts::UI::ChooseWalletScreen;

// Binary mode keeps the picture's bytes unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A registry entry as the wallet registry lists one.
std::string Entry(const std::string& id, const std::string& name, const std::string& icon) {
    // Entry("trust", "Trust", url) gives "trust": {"id": "trust", "name": "Trust", "mobile":
    // {"native": "trust:"}, ...} with url as the "md" picture and the other sizes empty. Nothing
    // is escaped, so the arguments must hold no quotes or backslashes.
    return "\"" + id + "\": {\"id\": \"" + id + "\", \"name\": \"" + name + "\", \"mobile\": {\"native\": \"" + id +
           ":\"}, \"image_url\": {\"sm\": \"\", \"md\": \"" + icon + "\", \"lg\": \"\"}}";
}

// Joins the entries in the order given, which the button order is later checked against. A size
// above 1 means an entry already follows the brace, so a comma is due; an empty list gives {}.
std::string Registry(const std::vector<std::string>& entries) {
    std::string json = "{";
    for (const std::string& entry : entries)
        json.append(json.size() > 1 ? ", " : "").append(entry);
    return json.append("}");
}

// Headless, so the tests can read the links handed over from OpenedUrls().
engine::UrlOpener::Options HeadlessOpener() {
    engine::UrlOpener::Options options;
    options.mode = engine::UrlOpener::Mode::Headless;
    return options;
}

// Answers come through the engine's main-thread queue, so they are handled only while frames run;
// waiting without running frames would never see one.
engine::WebClient::Options WebOptions(engine::Engine& engine) {
    engine::WebClient::Options options;
    options.queue = &engine.GetMainThreadQueue();
    return options;
}

class ChooseWalletScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The logger is shared by the whole process while the engine belongs to this fixture, so
        // TearDown takes the target away before the engine's log is destroyed.
        VQLogger::Instance().SetTarget(&engine.GetLog());
        engine.GetTemplates().Register("WalletButton", [](engine::GameObject& root) {
            root.AddComponent<engine::RectTransform>();
            root.AddComponent<engine::Image>();
            root.AddComponent<engine::Button>();
        });
        // Has neither Button nor Image, for the case where the chooser is given a template it
        // cannot use.
        engine.GetTemplates().Register("NotAButton",
                                       [](engine::GameObject& root) { root.AddComponent<engine::RectTransform>(); });
        frontend.Start();
    }
    void TearDown() override { VQLogger::Instance().SetTarget(nullptr); }

    // Looks at `registry` when the request comes, so a test can change it before making the next
    // client. Other paths get a 404, which is what /gone.png relies on.
    std::optional<std::string> Serve(const HttpExchange& e) {
        if (e.target == "/registry.json") return HttpResponse(200, registry, "application/json");
        if (e.target == "/icon.png") return HttpResponse(200, icon, "image/png");
        return HttpResponse(404, "not found");
    }

    // A client without a bridge or a default wallet: the chooser alone asks for the registry.
    VeyraWalletConnect& MakeClient() {
        WalletConnectSettings settings;
        settings.defaultWallet = Wallets::None;
        settings.waitForWalletOnStart = false;
        settings.registryUrl = server.Url("/registry.json");
        WalletConnectPlatform platform;
        // The client is given the fixture's own opener, so a link opened by a click on a wallet
        // button can be read back by the test.
        platform.urlOpener = &opener;
        platform.web = &web;
        engine::GameObject& object = engine.GetScene().CreateObject("WalletConnect");
        VeyraWalletConnect& client = object.AddComponent<VeyraWalletConnect>(settings, platform);
        client.Initialize();
        return client;
    }

    // The fields are filled in after AddComponent, so the chooser cannot count on them while it is
    // being added, only from a later step such as its first frame.
    ChooseWalletScreen& MakeScreen(WalletConnectClient* client, const std::string& buttonTemplate = "WalletButton") {
        engine::GameObject& root = engine.GetScene().CreateObject("ChooseWallet");
        root.AddComponent<engine::RectTransform>();
        engine::GameObject& grid = engine.GetScene().CreateObject("Grid");
        grid.SetParent(&root);
        engine::GameObject& loading = engine.GetScene().CreateObject("Loading");
        loading.SetParent(&root);
        loading.AddComponent<engine::Text>().SetText("Loading wallets...");
        ChooseWalletScreen& screen = root.AddComponent<ChooseWalletScreen>();
        screen._walletConnect = client;
        screen._buttonTemplate = buttonTemplate;
        screen._grid = &grid.AddComponent<engine::RectTransform>();
        screen._loadingText = loading.GetComponent<engine::Text>();
        loadingObject = &loading;
        return screen;
    }

    // Frames until the condition holds or 10 s of real time pass; the web client's answers run in the frames.
    bool RunUntil(const std::function<bool()>& done) {
        // Measured in real time because the requests travel over a real loopback connection. The 5
        // ms sleep gives the server time to answer and limits the wait to about 2000 frames. A
        // condition that already holds returns true without running a frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frontend.RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Declaration order matters: the frontend, web client and opener are built from members above
    // them, and are destroyed before those members.
    engine::Engine engine;
    engine::HeadlessFrontend frontend{engine, 1.0f / 60.0f};
    engine::WebClient web{WebOptions(engine)};
    engine::UrlOpener opener{HeadlessOpener(), &web};
    std::string registry;
    std::string icon = ReadFile(std::string(VEYRA_TEST_ASSETS) + "/Veyra/DefaultProfilePicture.png");
    // Declared after `registry` and `icon`, which its handler reads, so it is gone before they
    // are.
    LocalHttpServer server{[this](const HttpExchange& e) { return Serve(e); }, false};
    // Tests false once the object is destroyed, which is how the tests learn that loading has
    // ended. Each MakeScreen points it at the newest loading text.
    engine::Ref<engine::GameObject> loadingObject;
};

TEST_F(ChooseWalletScreenTest, OneButtonPerKnownWalletInTheRegistrysOrderWithItsIcon) {
    // Four entries give two buttons: Rainbow is not a wallet the client knows, and "metamask"
    // matches MetaMask regardless of case, so mm-copy is a second entry for a wallet already
    // listed.
    registry = Registry({Entry("trust", "Trust", server.Url("/icon.png")),
                         Entry("rainbow", "Rainbow", server.Url("/icon.png")),
                         Entry("metamask", "MetaMask", server.Url("/icon.png")),
                         Entry("mm-copy", "metamask", server.Url("/icon.png"))});
    VeyraWalletConnect& client = MakeClient();
    ChooseWalletScreen& screen = MakeScreen(&client);
    frontend.RunFrames(1);
    EXPECT_TRUE(screen.Buttons().empty()) << "nothing before the list is there";
    EXPECT_TRUE(loadingObject) << "the loading text shows meanwhile";
    ASSERT_TRUE(RunUntil([&] { return !screen.Buttons().empty(); }));
    // One more frame, so that the removal of the loading text has taken effect before it is
    // checked.
    frontend.RunFrames(1);
    EXPECT_FALSE(loadingObject) << "the loading text goes once the buttons are there";

    // Only the wallets the client knows, the first entry of each, in the registry's key order.
    const std::vector<engine::GameObject*> buttons = screen.Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->Name(), "Trust");
    EXPECT_EQ(buttons[1]->Name(), "MetaMask");
    for (engine::GameObject* button : buttons) {
        EXPECT_EQ(button->Parent(), &screen._grid->GetGameObject());
        const std::shared_ptr<engine::Sprite>& sprite = button->GetComponent<engine::Image>()->GetSprite();
        ASSERT_NE(sprite, nullptr) << button->Name();
        // A width above 0 shows that the served picture was really decoded, not just that a sprite
        // was set.
        EXPECT_GT(sprite->GetTexture()->Width(), 0);
    }

    // A click selects that wallet and opens the session's link.
    ASSERT_TRUE(buttons[1]->GetComponent<engine::Button>()->Click());
    ASSERT_NE(client.SelectedWallet(), nullptr);
    EXPECT_EQ(client.SelectedWallet()->id, "metamask");
    ASSERT_EQ(opener.OpenedUrls().size(), 1u);
    EXPECT_EQ(opener.OpenedUrls()[0], client.ConnectionUri());
    // A second click changes the selection and opens a link again, so the count goes from 1 to 2.
    ASSERT_TRUE(buttons[0]->GetComponent<engine::Button>()->Click());
    EXPECT_EQ(client.SelectedWallet()->id, "trust");
    EXPECT_EQ(opener.OpenedUrls().size(), 2u);
}

TEST_F(ChooseWalletScreenTest, BadRegistriesIconsAndTemplatesLeaveItEmptyOrIconless) {
    struct Case {
        const char* what;
        std::string registry;
        std::string buttonTemplate;
        // How many buttons must remain when the load ends: 1 if only the icon is bad, 0 if the
        // registry or the template is of no use.
        size_t buttons;
        bool icon;
    } cases[] = {
        {"not JSON", "{\"metamask\": ", "WalletButton", 0, false},
        {"no wallet it knows", Registry({Entry("rainbow", "Rainbow", "")}), "WalletButton", 0, false},
        {"an icon that is no picture", Registry({Entry("metamask", "MetaMask", server.Url("/registry.json"))}),
         "WalletButton", 1, false},
        {"an icon that is not there", Registry({Entry("metamask", "MetaMask", server.Url("/gone.png"))}),
         "WalletButton", 1, false},
        {"an icon address that is no web address", Registry({Entry("metamask", "MetaMask", "file:///etc/passwd")}),
         "WalletButton", 1, false},
        {"a template without a button", Registry({Entry("metamask", "MetaMask", server.Url("/icon.png"))}),
         "NotAButton", 0, false},
    };
    for (const Case& c : cases) {
        // Set before MakeClient, so that the new client is served this case's registry and not the
        // one before.
        registry = c.registry;
        VeyraWalletConnect& client = MakeClient();
        ChooseWalletScreen& screen = MakeScreen(&client, c.buttonTemplate);
        // Waits for the loading text to go and not for a button, since half of these cases never
        // make one.
        ASSERT_TRUE(RunUntil([&] { return !loadingObject; })) << c.what << ": the load ends";
        ASSERT_EQ(screen.Buttons().size(), c.buttons) << c.what;
        if (c.buttons > 0) {
            EXPECT_EQ(screen.Buttons()[0]->GetComponent<engine::Image>()->GetSprite() != nullptr, c.icon) << c.what;
        }
        // The chooser goes before the client it points to, and both go before the next round
        // builds its own pair in the same scene.
        engine.GetScene().DestroyImmediate(&screen.GetGameObject());
        engine.GetScene().DestroyImmediate(&client.GetGameObject());
    }

    // A client gone before its list came: the chooser stops waiting and shows nothing.
    registry = Registry({Entry("metamask", "MetaMask", server.Url("/icon.png"))});
    // The registry is a good one this time, so an empty chooser can only come from losing the
    // client.
    VeyraWalletConnect& client = MakeClient();
    ChooseWalletScreen& screen = MakeScreen(&client);
    frontend.RunFrames(1);
    // One frame has let the chooser start waiting; its client now disappears while it still holds
    // a pointer to it.
    engine.GetScene().DestroyImmediate(&client.GetGameObject());
    // A fixed number of frames, because something that must not happen gives RunUntil no condition
    // to wait for. Thirty frames of 1/60 s make half a second of engine time.
    for (int i = 0; i < 30; ++i) {
        frontend.RunFrames(1);
    }
    EXPECT_TRUE(screen.Buttons().empty());
}

} // namespace
