// The desktop's code road in the panel: the popup draws the session's connection URI as a code a phone reads
// back exactly, follows the wallet's answer, and a close by the player asks for the session's end.
#include <functional>
#include <string_view>

#include "engine/core/Clipboard.h"
#include "engine/core/Engine.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "sdk/ui/ConnectWalletBehaviour.h"
#include "sdk/ui/QrConnectPopup.h"
#include "tests/sdk/ui/PanelFixture.h"
#include "tests/support/QrCodeReader.h"

namespace panel_test {
namespace {

// The bridge address is percent-encoded and must come back from the code in that form. The log
// checks look for "key=" and for the start of the id after "wc:".
const std::string kUri =
    "wc:3f1c9a52-5b7e-4c1d-9e0a-6d2b8f4e7a13@1?bridge=wss%3A%2F%2F127.0.0.1%3A40443&key="
    "c0ffee00112233445566778899aabbccddeeff00112233445566778899aabbcc";

// Keeps the popup at hand and counts in closes how often the end of the session is asked for. That
// handler captures the fixture, so TearDown removes it.
class QrConnectPopupTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        popup = Object("QrConnectPopup").GetComponent<QrConnectPopup>();
        ASSERT_NE(popup, nullptr);
        closed = VeyraController::ConnectionCodeClosed().Add([this] { ++closes; });
        view->UnCollapsePanel();
    }
    void TearDown() override {
        VeyraController::ConnectionCodeClosed().Remove(closed);
        PanelFixture::TearDown();
    }
    bool Open() const { return popup->GetGameObject().ActiveSelf(); }
    // Separate from Open: after a refusal or a failed code the popup is open without a code.
    bool CodeShown() const { return Object("QrConnectCode").ActiveSelf(); }
    std::string Instruction() const { return Object("QrConnectInstruction").GetComponent<engine::Text>()->GetText(); }

    QrConnectPopup* popup = nullptr;
    int closes = 0;
    engine::Event<>::Token closed = 0;
};

TEST_F(QrConnectPopupTest, DrawsTheUriAsACodeThatReadsBackExactly) {
    VeyraController::ConnectionCodeShown().Invoke(kUri);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Object("PopupsContainer").ActiveSelf()) << "the popup layer shows";
    EXPECT_TRUE(CodeShown());
    EXPECT_EQ(Instruction(), QrConnectPopup::SCAN_TEXT);
    const std::shared_ptr<engine::Texture> texture = popup->CodeTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Object("QrConnectCode").GetComponent<engine::RawImage>()->GetTexture(), texture);
    EXPECT_EQ(texture->Filter(), engine::Texture::FilterMode::Point) << "hard module edges when scaled";
    // Large enough to scan from a screen: 8 pixels a module, with the quiet zone of 4 modules.
    EXPECT_GE(texture->Width(), 8 * (21 + 8));
    EXPECT_EQ(texture->Width(), texture->Height());
    // Expects a list of one: a second code in the picture, or one changed character, fails.
    EXPECT_EQ(test_support::ReadQrCodes(texture->Pixels(), texture->Width(), texture->Height()),
              std::vector<std::string>{kUri});
    // The key and the session's id must stay out of the log, even with verbose logging on.
    for (const std::string& line : logLines) {
        EXPECT_EQ(line.find("key="), std::string::npos) << line;
        EXPECT_EQ(line.find("3f1c9a52"), std::string::npos) << line;
    }

    // A fresh session gives a fresh code.
    const std::string next =
        "wc:0b7d2e61-1a2b-4c3d-8e4f-5a6b7c8d9e0f@1?bridge=wss%3A%2F%2F127.0.0.1%3A40443&key="
        "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    // Raised while the first code is still up, so the popup has to replace it without being
    // closed; the texture is asked for again because it may be another object.
    VeyraController::ConnectionCodeShown().Invoke(next);
    EXPECT_EQ(test_support::ReadQrCodes(popup->CodeTexture()->Pixels(), popup->CodeTexture()->Width(),
                                        popup->CodeTexture()->Height()),
              std::vector<std::string>{next});
}

TEST_F(QrConnectPopupTest, FollowsTheWalletsAnswerAndTheReset) {
    const std::string address = "0x4444444444444444444444444444444444444444";
    struct Case {
        const char* what;
        std::function<void()> answer;
    } cases[] = {
        {"approved on Polygon", [&] { VeyraController::Hub().WalletConnectedToPolygon.Invoke(address); }},
        {"approved on another chain", [&] { VeyraController::Hub().WalletConnectedToNotPolygon.Invoke(address, 1); }},
        {"client reset", [] { VeyraController::Hub().SocketDisconnected.Invoke(); }},
    };
    for (const Case& c : cases) {
        VeyraController::ConnectionCodeShown().Invoke(kUri);
        ASSERT_TRUE(Open()) << c.what;
        c.answer();
        EXPECT_FALSE(Open()) << c.what << ": closes by itself";
        EXPECT_FALSE(Object("PopupsContainer").ActiveSelf()) << c.what;
    }
    // The same events with the popup closed leave it closed.
    VeyraController::Hub().WalletConnectedToPolygon.Invoke(address);
    EXPECT_FALSE(Open());

    // A refusal: the popup stays, without the dead code, saying so.
    VeyraController::ConnectionCodeShown().Invoke(kUri);
    VeyraController::ConnectionCodeRejected().Invoke();
    EXPECT_TRUE(Open());
    EXPECT_FALSE(CodeShown());
    EXPECT_EQ(Instruction(), QrConnectPopup::REJECTED_TEXT);
    EXPECT_TRUE(Logged("[QrConnectPopup] The wallet refused the connection"));
    // The next code shows again.
    VeyraController::ConnectionCodeShown().Invoke(kUri);
    EXPECT_TRUE(CodeShown());
    EXPECT_EQ(Instruction(), QrConnectPopup::SCAN_TEXT);
}

TEST_F(QrConnectPopupTest, TheCloseButtonAsksToEndThePendingSession) {
    VeyraController::ConnectionCodeShown().Invoke(kUri);
    // Taken after the code is shown, so the difference of 1 comes from the click alone.
    const int before = closes;
    ASSERT_TRUE(Object("QrConnectPopupCloseButton").GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(Open());
    EXPECT_EQ(closes, before + 1);
}

TEST_F(QrConnectPopupTest, CopyLinkPutsTheShownUriOnTheClipboardOnlyWhenPressed) {
    // A desktop's clipboard: what it holds, and every text put there.
    std::string held = "the player's own text";
    std::vector<std::string> copied;
    // Set to false, it makes the backend turn texts away, leaving held and copied as they were.
    bool accepts = true;
    engine::Clipboard& clipboard = engine.UseModule<engine::Clipboard>();
    // A lambda because a later case swaps in an empty backend and the part after it needs this one
    // back.
    auto plugIn = [&] {
        clipboard.SetBackend(
            [&](std::string_view text) {
                // The assignment yields held, so one step updates the clipboard and records the
                // text.
                if (accepts) copied.emplace_back(held = text);
                return accepts;
            },
            [&] { return held; });
    };
    plugIn();
    engine::Button& copy = *Object("QrConnectCopyLinkButton").GetComponent<engine::Button>();
    VeyraController::ConnectionCodeShown().Invoke(kUri);
    EXPECT_TRUE(Object("QrConnectCopyLinkButton").ActiveInHierarchy());
    EXPECT_TRUE(copied.empty()) << "nothing reaches the clipboard before the press";
    ASSERT_TRUE(copy.Click());
    EXPECT_EQ(copied, std::vector<std::string>{kUri});
    EXPECT_EQ(Instruction(), QrConnectPopup::COPIED_TEXT);
    EXPECT_TRUE(Open()) << "the code stays for a scan";
    for (const std::string& line : logLines)
        EXPECT_EQ(line.find("key="), std::string::npos) << line;

    // Once the link's session is over it leaves the clipboard, unless the player has copied something since.
    struct Ending {
        const char* what;
        std::function<void()> end;
        bool copiedSince;
        std::string left;
    } endings[] = {
        {"approved", [] { VeyraController::Hub().WalletConnectedToPolygon.Invoke("0x44"); }, false, ""},
        {"closed by the player", [&] { popup->Close(); }, false, ""},
        {"refused", [] { VeyraController::ConnectionCodeRejected().Invoke(); }, false, ""},
        {"a fresh code", [] { VeyraController::ConnectionCodeShown().Invoke(kUri + "0"); }, false, ""},
        {"closed after the player copied", [&] { popup->Close(); }, true, "copied since"},
    };
    // In the fresh-code case kUri + "0" differs from the copied link, so the old link goes
    // although a code is still on show.
    for (const Ending& e : endings) {
        VeyraController::ConnectionCodeShown().Invoke(kUri);
        ASSERT_TRUE(copy.Click()) << e.what;
        ASSERT_EQ(held, kUri) << e.what;
        // Written past the backend, as a copy made in another program would be. What the clipboard
        // holds is then no longer the popup's link, so closing must leave "copied since" in place.
        if (e.copiedSince) held = "copied since";
        e.end();
        EXPECT_EQ(held, e.left) << e.what;
    }

    // No link once the session it belongs to is over, nor where there is no clipboard.
    struct Case {
        const char* what;
        std::function<void()> before;
        bool buttonShown;
        const char* instruction;
    } cases[] = {
        {"refused", [] { VeyraController::ConnectionCodeRejected().Invoke(); }, false, QrConnectPopup::REJECTED_TEXT},
        {"clipboard refuses", [&] { accepts = false; }, true, QrConnectPopup::NO_CLIPBOARD_TEXT},
        {"headless", [&] { clipboard.SetBackend({}, {}); }, true, QrConnectPopup::NO_CLIPBOARD_TEXT},
    };
    for (const Case& c : cases) {
        // Undoes the case before: the empty backend, the recorded texts and the refusal.
        plugIn();
        copied.clear();
        accepts = true;
        VeyraController::ConnectionCodeShown().Invoke(kUri);
        // Runs after the code is shown, so a refusal meets a live code and hides the button, while
        // a clipboard that fails leaves the button visible and changes the instruction after the
        // click.
        c.before();
        EXPECT_EQ(Object("QrConnectCopyLinkButton").ActiveInHierarchy(), c.buttonShown) << c.what;
        copy.Click();
        EXPECT_TRUE(copied.empty()) << c.what;
        EXPECT_EQ(Instruction(), c.instruction) << c.what;
    }
    // A closed popup's link is gone with it.
    plugIn();
    VeyraController::ConnectionCodeShown().Invoke(kUri);
    popup->Close();
    // Emptied between the close and the click, so a text found afterwards could come only from the
    // click.
    copied.clear();
    copy.Click();
    EXPECT_TRUE(copied.empty());
    // The backend refers to locals of this test, and TearDown runs after they are gone, so it is
    // taken off here.
    clipboard.SetBackend({}, {});
}

TEST_F(QrConnectPopupTest, ACodeThatCannotBeMadeSaysSoWithoutTheText) {
    // 5003 bytes, past the 2953 that the largest QR code holds in byte mode, so no code can be
    // made.
    const std::string tooLong = "wc:" + std::string(5000, 'k');
    VeyraController::ConnectionCodeShown().Invoke(tooLong);
    EXPECT_TRUE(Open());
    EXPECT_FALSE(CodeShown());
    EXPECT_EQ(Instruction(), QrConnectPopup::FAILED_TEXT);
    // A run of eight catches a shortened piece of the text as well as the whole.
    for (const std::string& line : logLines)
        EXPECT_EQ(line.find("kkkkkkkk"), std::string::npos) << line;
}

TEST_F(QrConnectPopupTest, OnTheCodeRoadTheConnectButtonIsUsableAndNoWalletIsNoError) {
    VeyraHub& hub = VeyraController::Hub();
    engine::Button& connect = *Object("ConnectButton").GetComponent<engine::Button>();
    // The button is usable when either flag is set, code road or installed wallet. The no-wallet
    // popup needs both to be false, so it comes up in the first row alone.
    struct Case {
        bool codeRoad, installed, usable, noWalletPopup;
    } cases[] = {
        {false, false, false, true}, // a phone without a wallet app
        {false, true, true, false},  // a phone with one
        {true, false, true, false},  // a desktop without one: the code
        {true, true, true, false},   // a desktop with one: its deep link
    };
    for (const Case& c : cases) {
        // Both flags and the socket state are set before WalletPrepared, the event after which the
        // button is read.
        hub.SetConnectsByCode(c.codeRoad);
        hub.SetAnySupportedWalletInstalled(c.installed);
        hub.SetIsSocketConnected(true);
        hub.WalletPrepared.Invoke();
        EXPECT_EQ(connect.Interactable(), c.usable) << c.codeRoad << c.installed;
        // Losing the socket disables the button in each row, so the next row has to enable it
        // afresh.
        hub.SocketDisconnected.Invoke();
        EXPECT_FALSE(connect.Interactable());
        if (!c.installed) {
            hub.Error.Invoke(ErrorReason::NoWallet);
            EXPECT_EQ(Object("NoSupportedWalletPopup").ActiveSelf(), c.noWalletPopup) << c.codeRoad;
            // Closed in both rows without a wallet, shown or not, so the next one starts without
            // it.
            Object("NoSupportedWalletPopup").GetComponent<PopupBaseBehaviour>()->Close();
        }
    }
}

} // namespace
} // namespace panel_test
