/*
 * Drives the SDK panel through its events and reads the outcome back from the scene: the NFT list,
 * the selection, the selected-NFT texts, the profile picture and the reward toast. The fixture
 * connects a wallet on Polygon, opens the list and records the selections announced. A test then
 * raises a wallet or hub event and looks up child objects by name. Replaced items stay in the
 * scene until the frame ends, so the list tests run a frame before they count.
 */
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/NftImagesView.h"
#include "sdk/ui/NftSelectionPanelBehaviour.h"
#include "sdk/ui/RewardBehaviour.h"
#include "tests/sdk/ui/PanelFixture.h"

namespace panel_test {
namespace {

class NftViewsTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        Connect("0x4444444444444444444444444444444444444444");
        view->UnCollapsePanel();
        NftSelectionPanelBehaviour::NftSelectionPanelClicked().Invoke(); // the list is open
        // The handler captures this fixture, so its token is kept and TearDown takes the handler
        // off before the fixture goes.
        selections = NftImageBehaviour::NftSelected().Add([this](NftDataPtr nft) { selected.push_back(nft); });
    }
    void TearDown() override {
        NftImageBehaviour::NftSelected().Remove(selections);
        PanelFixture::TearDown();
    }
    NftImagesView& List() const { return *view->NftImages(); }
    // Destroyed items go at the end of the frame.
    void EndFrame() { frontend.RunFrames(1); }
    static std::string TextOf(const engine::Text* text) { return text != nullptr ? text->GetText() : "<none>"; }
    static const engine::Text* Label(const NftImageBehaviour& item, const char* name) {
        engine::GameObject* o = Find(item.GetGameObject(), name);
        return o != nullptr ? o->GetComponent<engine::Text>() : nullptr;
    }
    // Looks at the whole parent chain: an active object under a hidden parent counts as not shown,
    // and so does a missing one.
    static bool Shows(const NftImageBehaviour& item, const char* name) {
        engine::GameObject* o = Find(item.GetGameObject(), name);
        return o != nullptr && o->ActiveInHierarchy();
    }
    // Counts the scene's children, not the view's own list, so an item the list has dropped but
    // not destroyed still shows up here.
    size_t ItemObjects() const { return Object("NftsListContent").Children().size(); }

    std::vector<NftDataPtr> selected;
    engine::Event<NftDataPtr>::Token selections = 0;
};

// Whatever count or list arrives, one frame builds at most the listed maximum of items.
TEST_F(NftViewsTest, AClaimedCountOrAHugeListBuildsAtMostTheListedMaximum) {
    // The largest 32-bit int, a big count and one just past the limit must end at the same number
    // of items.
    for (const int count : {2147483647, 20000, MAX_LISTED_NFTS + 1}) {
        SCOPED_TRACE(count);
        VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived.Invoke(count);
        EndFrame();
        EXPECT_EQ(List().Items().size(), static_cast<size_t>(MAX_LISTED_NFTS));
        EXPECT_EQ(ItemObjects(), static_cast<size_t>(MAX_LISTED_NFTS));
    }
    std::vector<NftDataPtr> many;
    // The full list comes by another event than the count, so its limit is checked separately,
    // with 50 records too many.
    for (int i = 0; i < MAX_LISTED_NFTS + 50; ++i)
        many.push_back(Nft(std::to_string(i), 5, "1"));
    VeyraSdk::Current().Part<WalletEvents>().AllNftDatasUpdateCompleted.Invoke(many);
    EndFrame();
    EXPECT_EQ(ItemObjects(), static_cast<size_t>(MAX_LISTED_NFTS));
}

TEST_F(NftViewsTest, PlaceholdersFirstThenTheItemsInArrayOrderAndNothingLeftOver) {
    VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived.Invoke(3);
    EndFrame();
    ASSERT_EQ(List().Items().size(), 3u);
    for (NftImageBehaviour* item : List().Items()) {
        EXPECT_TRUE(Shows(*item, "Loading"));
        EXPECT_FALSE(Shows(*item, "Loaded"));
    }
    auto texture = std::make_shared<engine::Texture>("nft", 2, 2);
    std::vector<NftDataPtr> nfts = {Nft("1", 5, "10"), Nft("2", 1, "0"), Nft("3", 0, "12.5")};
    nfts[0]->NftTexture = texture;
    VeyraSdk::Current().Part<WalletEvents>().AllNftDatasUpdateCompleted.Invoke(nfts);
    EndFrame();
    const std::vector<NftImageBehaviour*> items = List().Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(ItemObjects(), 3u) << "the placeholders are gone";
    const char* windows[] = {"5min", "<1min", "<0min"};
    for (size_t i = 0; i < 3; ++i) {
        // Compares pointers, so the item must hold this very record and stand at its place in the
        // array.
        EXPECT_EQ(items[i]->Data(), nfts[i]);
        EXPECT_TRUE(Shows(*items[i], "Loaded"));
        EXPECT_FALSE(Shows(*items[i], "Loading"));
        EXPECT_EQ(TextOf(Label(*items[i], "NftWindowText")), windows[i]);
        EXPECT_EQ(TextOf(Label(*items[i], "NftBalanceText")), nfts[i]->NftBalance);
    }
    EXPECT_EQ(Find(items[0]->GetGameObject(), "NftPicture")->GetComponent<engine::RawImage>()->GetTexture(), texture);
    EXPECT_EQ(Find(items[1]->GetGameObject(), "NftPicture")->GetComponent<engine::RawImage>()->GetTexture(), nullptr)
        << "no picture: the item is filled all the same";
    EXPECT_TRUE(selected.empty());

    // A count of 0 and a disconnection each leave an empty list.
    VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived.Invoke(0);
    EndFrame();
    EXPECT_EQ(ItemObjects(), 0u);
    VeyraSdk::Current().Part<WalletEvents>().AllNftDatasUpdateCompleted.Invoke(nfts);
    VeyraController::Hub().WalletDisconnected.Invoke("0x4444444444444444444444444444444444444444");
    EndFrame();
    EXPECT_EQ(ItemObjects(), 0u);
    EXPECT_TRUE(List().Items().empty());
}

TEST_F(NftViewsTest, SelectionGoesByIdentityAndFollowsTheSavedIdToFreshRecords) {
    VeyraController::Hub().WalletData().SelectedNftData()->NftId = "2"; // saved by an earlier run
    std::vector<NftDataPtr> first = {Nft("1"), Nft("2"), Nft("3")};
    VeyraSdk::Current().Part<WalletEvents>().AllNftDatasUpdateCompleted.Invoke(first);
    EndFrame();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], first[1]);
    std::vector<NftImageBehaviour*> items = List().Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[1]->Selected());
    EXPECT_TRUE(Shows(*items[1], "SelectionMark"));
    EXPECT_FALSE(Shows(*items[0], "SelectionMark"));

    // Clicking the selected item raises nothing; another item moves the mark.
    ASSERT_TRUE(items[1]->SelectButton()->Click());
    EXPECT_EQ(selected.size(), 1u);
    ASSERT_TRUE(items[2]->SelectButton()->Click());
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1], first[2]);
    EXPECT_TRUE(items[2]->Selected());
    EXPECT_FALSE(items[1]->Selected());

    // A record with the same id that is not the item's own marks nothing.
    VeyraController::Hub().NftSelected.Invoke(Nft("3"));
    EXPECT_FALSE(items[2]->Selected());

    // A second refresh: the fresh record of the selected id is selected again.
    std::vector<NftDataPtr> second = {Nft("3"), Nft("1")};
    VeyraController::Hub().WalletData().SetSelectedNftData(first[2]);
    VeyraSdk::Current().Part<WalletEvents>().AllNftDatasUpdateCompleted.Invoke(second);
    EndFrame();
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[2], second[0]);
    // The refresh may have destroyed the earlier items, so their pointers are read afresh.
    items = List().Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0]->Selected());
    EXPECT_EQ(view->CurrentScreen()->Name(), NFT_LIST) << "selecting leaves the list open";
}

TEST_F(NftViewsTest, SelectedNftTextsAndTheirDimming) {
    // Stored before the panel opens: with a selection in place, opening leads to the NFT-selected
    // sub-panel.
    VeyraController::Hub().WalletData().SetSelectedNftData(Nft("5"));
    view->UnCollapsePanel(); // the NFT-selected sub-panel comes up and sets itself up
    ASSERT_EQ(Current(), NFT_SELECTED);
    const engine::Text* title = Object("RemainingTitle").GetComponent<engine::Text>();
    const engine::Text* window = Object("RemainingText").GetComponent<engine::Text>();
    const engine::Text* balance = Object("BalanceText").GetComponent<engine::Text>();
    // Of these windows only 0 dims the title and the time, to 100/255, about 0.39; a window of 1
    // keeps full alpha. The text has a space before "min", unlike the list's.
    struct Case {
        int window;
        const char* text;
        float alpha;
    } cases[] = {{5, "5 min", 1.0f}, {2, "2 min", 1.0f}, {1, "1 min", 1.0f}, {0, "0 min", 100.0f / 255.0f}};
    for (const Case& c : cases) {
        // The stored record has balance "10", so "42.5" shows that the text follows the record in
        // the event.
        VeyraController::Hub().NftSelected.Invoke(Nft("5", c.window, "42.5"));
        EXPECT_EQ(window->GetText(), c.text);
        EXPECT_FLOAT_EQ(window->GetColor().a, c.alpha) << c.text;
        EXPECT_FLOAT_EQ(title->GetColor().a, c.alpha) << c.text;
        EXPECT_EQ(balance->GetText(), "42.5");
    }
}

TEST_F(NftViewsTest, ProfilePictureAndAddressFollowTheWallet) {
    const std::string address = "0x4444444444444444444444444444444444444444";
    auto nft = Nft("5");
    // An 8 by 4 texture: the sprite must cover its full width of 8, with the pivot at the
    // horizontal middle.
    nft->NftTexture = std::make_shared<engine::Texture>("pic", 8, 4);
    VeyraController::Hub().WalletData().SetSelectedNftData(nft);
    view->UnCollapsePanel();
    engine::Image* picture = Object("NftSelectedPicture").GetComponent<engine::Image>();
    ASSERT_TRUE(picture->GetSprite());
    EXPECT_EQ(picture->GetSprite()->GetTexture(), nft->NftTexture);
    EXPECT_EQ(picture->GetSprite()->GetRect().width, 8);
    EXPECT_EQ(picture->GetSprite()->Pivot().x, 0.5f);
    EXPECT_EQ(Object("NftSelectedAddress").GetComponent<engine::Text>()->GetText(), address) << "never shortened";

    VeyraController::Hub().WalletDisconnected.Invoke(address);
    EXPECT_NE(picture->GetSprite()->GetTexture(), nft->NftTexture) << "back to the default picture";
    // The default picture is told apart by its width of 192, against 8 for the NFT's.
    EXPECT_EQ(picture->GetSprite()->GetTexture()->Width(), 192);
    EXPECT_EQ(Object("NftSelectedAddress").GetComponent<engine::Text>()->GetText(), address) << "the last address";
}

// Zeros go only after a decimal point, and a point left bare goes with them: "5.00" gives 5 and
// "12.50" gives 12.5, while "20" keeps its zero. The text with an exponent, "1.5e3", passes
// unchanged.
TEST(RewardToast, ReadsTheAmountWithoutTrailingZeros) {
    const std::pair<const char*, const char*> cases[] = {
        {"5.00", "+5 tokens earned!"},     {"12.50", "+12.5 tokens earned!"}, {"0.05", "+0.05 tokens earned!"},
        {"10.10", "+10.1 tokens earned!"}, {"20", "+20 tokens earned!"},      {"1.5e3", "+1.5e3 tokens earned!"}};
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(RewardBehaviour::ToastText(amount), text) << amount;
}

TEST_F(NftViewsTest, TheRewardToastFadesInGameTimeAndStaysWhileTimeStands) {
    // The toast shows the second amount: "12.50" becomes +12.5, and the first does not appear in
    // its text.
    VeyraSdk::Current().Part<WalletEvents>().RewardsForLevelReceived.Invoke("22.50", "12.50");
    RewardBehaviour* toast = nullptr;
    for (RewardBehaviour* r : engine.GetScene().FindObjectsOfType<RewardBehaviour>())
        toast = r;
    ASSERT_NE(toast, nullptr);
    // The toast goes away by itself, so a plain pointer could not tell whether it still exists;
    // this reference turns false once it is gone.
    engine::Ref<RewardBehaviour> alive(toast);
    EXPECT_EQ(Find(toast->GetGameObject(), "RewardAmountText")->GetComponent<engine::Text>()->GetText(),
              "+12.5 tokens earned!");
    EXPECT_EQ(toast->GetGameObject().Parent(), nullptr) << "a toast of its own, over everything";
    engine::CanvasGroup* group = toast->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    const float duration = toast->Duration();
    ASSERT_GT(duration, 0);

    engine.GetTime().SetTimeScale(0);
    // Three lifetimes of frames at 60 a second, 360 for a duration of 2, leave the toast opaque
    // because no game time passes.
    frontend.RunFrames(static_cast<int>(duration * 60 * 3));
    ASSERT_TRUE(alive);
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);

    engine.GetTime().SetTimeScale(1);
    // Half the lifetime, 60 frames for a duration of 2, brings alpha to about 0.5; the tolerance
    // takes up the rounding to whole frames.
    frontend.RunFrames(static_cast<int>(duration * 60 / 2));
    ASSERT_TRUE(alive);
    EXPECT_NEAR(group->Alpha(), 0.5f, 0.05f);
    // The other half plus 3 frames, which make up for the fractions cut off by the casts and for
    // destruction at the end of a frame.
    frontend.RunFrames(static_cast<int>(duration * 60 / 2) + 3);
    EXPECT_FALSE(alive) << "gone once faded out";
}

} // namespace
} // namespace panel_test
