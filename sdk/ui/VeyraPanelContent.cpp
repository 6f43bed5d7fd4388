/*
 * Turns the panel's data asset into a palette of colours, a sprite and behaviour factories, and
 * registers three templates whose builders read that data. A factory works in two stages: it adds
 * its component and reads names from the spec while the tree is being built, then a deferred step
 * resolves those names to objects and components. The builders share one Content, so data and
 * palette live as long as a registered builder does. Failures travel as exceptions; Register turns
 * those of the loading stage into a false result, while a fault inside a layout is thrown when its
 * template is built.
 */
#include "sdk/ui/VeyraPanelContent.h"

#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/services/PictureDecoder.h"
#include "engine/services/Resources.h"
#include "engine/ui/Canvas.h"
#include "sdk/ui/ConnectWaitBehaviours.h"
#include "sdk/ui/ConnectWalletBehaviour.h"
#include "sdk/ui/CustomUIEvent.h"
#include "sdk/ui/NftBalanceBehaviour.h"
#include "sdk/ui/NftImageBehaviour.h"
#include "sdk/ui/NftImagesView.h"
#include "sdk/ui/NftSelectionPanelBehaviour.h"
#include "sdk/ui/PanelButtons.h"
#include "sdk/ui/PopupOpenerBehaviour.h"
#include "sdk/ui/Popups.h"
#include "sdk/ui/ProfilePictureBehaviour.h"
#include "sdk/ui/QrConnectPopup.h"
#include "sdk/ui/RewardBehaviour.h"
#include "sdk/ui/SelectedNftUpdater.h"
#include "sdk/ui/UiLayout.h"
#include "sdk/ui/VeyraCollapsedWidget.h"
#include "sdk/ui/VeyraViewController.h"
#include "sdk/ui/VisibilityBehaviours.h"
#include "sdk/ui/WalletAddressBehaviour.h"

namespace VeyraSDK::Scripts::UI {

using engine::GameObject;
using nlohmann::json;
using Built = UiLayout::Built;

namespace {

// 4 * 1,048,576 = 4,194,304 bytes. The limit applies to the encoded file, not to the decoded
// pixels, which take 4 bytes each: a 2000 by 2000 picture fills 16,000,000 bytes once decoded.
constexpr size_t MAX_PICTURE_BYTES = 4u << 20;

// Data and palette stay together at one address, because a factory stored in the palette refers
// back to that same palette. Copying or moving a filled Content would leave that factory pointing
// at the old one.
struct Content {
    json data;
    UiLayout::Palette palette;
};

// Gives a reference and never a null: an unknown name throws inside Object, and an object lacking
// the component throws here. Callable only from deferred steps, since earlier the named object may
// not have been built yet.
template <class T> T& Find(const Built& built, const std::string& name) {
    T* found = built.Object(name).GetComponent<T>();
    if (found == nullptr) throw std::runtime_error("\"" + name + "\" has no component of the kind referred to");
    return *found;
}

// The name of the object a reference field of the behaviour points to.
std::string ReferencedName(const json& spec, const char* field) {
    // Tested step by step so that a spec that is no record, lacks "refs" or lacks the field gives
    // a message naming the field, rather than the JSON library's own error.
    if (!spec.is_object() || !spec.contains("refs") || !spec.at("refs").contains(field)) {
        throw std::runtime_error(std::string("the behaviour needs \"refs\".\"") + field + "\"");
    }
    // A value that is not a string still throws, from the JSON library.
    return spec.at("refs").at(field).get<std::string>();
}

// A behaviour with no fields to set or wire.
template <class T> UiLayout::BehaviourFactory WithoutFields() {
    // The spec is not looked at, so fields written for such a behaviour in the layout have no
    // effect and raise no error.
    return [](GameObject& object, const json&, Built&) { object.AddComponent<T>(); };
}

// Locates, reads, decodes and flips the picture, then wraps it in a sprite. Each step that can
// fail throws with the reason it was given, which Register passes to its caller.
std::shared_ptr<engine::Sprite> LoadPicture(const engine::Resources& resources, const std::string& path) {
    static const char* const exactName[] = {"", nullptr}; // the path names the file, extension and all
    std::string error;
    const std::string file = resources.Locate(path, exactName, &error);
    if (file.empty()) throw std::runtime_error(error);
    const std::optional<std::string> bytes = engine::ReadSmallFile(file, MAX_PICTURE_BYTES, &error);
    if (!bytes) throw std::runtime_error(error);
    const std::optional<engine::DecodedPicture> picture = engine::PictureDecoder().Decode(*bytes, &error);
    // The decoder sees only bytes, so the path is added here to tell which picture failed.
    if (!picture) throw std::runtime_error(path + ": " + error);
    // Decoded rows run top to bottom; textures hold them bottom to top.
    std::vector<uint8_t> rgba(picture->rgba.size());
    // Bytes in one row, at four per pixel: a width of 100 gives 400. The cast comes before the
    // multiplication so that the product and the offsets below are computed in size_t and not in
    // int.
    const size_t row = static_cast<size_t>(picture->width) * 4;
    for (int y = 0; y < picture->height; ++y) {
        // Row y goes to row height - 1 - y. With 3 rows of 400 bytes, row 0 moves to offset 800,
        // row 1 stays at 400 and row 2 moves to 0. This relies on the decoder delivering exactly
        // width * height * 4 bytes.
        std::copy_n(picture->rgba.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                    rgba.begin() + static_cast<std::ptrdiff_t>((picture->height - 1 - y) * row));
    }
    auto texture = std::make_shared<engine::Texture>(path, picture->width, picture->height);
    texture->SetPixels(picture->width, picture->height, std::move(rgba));
    return engine::Sprite::Create(texture, "DefaultProfilePicture");
}

// The layout's root becomes a screen-space canvas of its own.
void AddCanvas(GameObject& root, const json& data, const char* sortingKey) {
    // The panel and the toast share every canvas setting except the sorting order, whose key the
    // caller names so that the two can be layered independently.
    engine::Canvas& canvas = root.AddComponent<engine::Canvas>();
    canvas.SetRenderMode(engine::Canvas::RenderMode::ScreenSpaceOverlay);
    // Register checks only that this key exists. An array with fewer than two entries, or one
    // holding text, throws here, when the template is built.
    const json& r = data.at("referenceResolution");
    canvas.SetReferenceResolution({r.at(0).get<float>(), r.at(1).get<float>()});
    canvas.SetMatchWidthOrHeight(data.value("matchWidthOrHeight", 0.5f));
    // The panel is laid out for a phone held upright; on any other screen it shows whole, centred.
    if (data.value("screenMatchMode", std::string()) == "expand") {
        canvas.SetScreenMatchMode(engine::Canvas::ScreenMatchMode::Expand);
    }
    // Without the key the order is 0; a key holding text throws rather than falling back to 0.
    canvas.SetSortingOrder(data.value(sortingKey, 0));
}

} // namespace

// The factories of every behaviour the layouts may name; references are wired once the subtree is built.
void VeyraPanelContent::AddFactories(UiLayout::Palette& palette, const json& data) {
    // The keys are the type names the layouts must use, letter for letter. Factories capture a
    // reference to the component they have just added, so that component must stay where it is
    // until the deferred steps have run. Names are captured by value, because the factory's locals
    // are gone by then.
    auto& factories = palette.behaviours;
    factories["ConnectWalletBehaviour"] = WithoutFields<ConnectWalletBehaviour>();
    factories["ConnectStatusBehaviour"] = WithoutFields<ConnectStatusBehaviour>();
    factories["CancelConnectBehaviour"] = WithoutFields<CancelConnectBehaviour>();
    factories["NftSelectionPanelBehaviour"] = WithoutFields<NftSelectionPanelBehaviour>();
    factories["DisconnectWalletBehaviour"] = WithoutFields<DisconnectWalletBehaviour>();
    factories["CloseNftPanelBehaviour"] = WithoutFields<CloseNftPanelBehaviour>();
    factories["CollapseBehaviour"] = WithoutFields<CollapseBehaviour>();
    factories["UncollapseBehaviour"] = WithoutFields<UncollapseBehaviour>();
    factories["OpenPanelUncollapsed"] = WithoutFields<OpenPanelUncollapsed>();
    factories["NftBalanceBehaviour"] = WithoutFields<NftBalanceBehaviour>();
    factories["WalletAddressBehaviour"] = WithoutFields<WalletAddressBehaviour>();
    factories["VeyraTopSideWidget"] = WithoutFields<VeyraTopSideWidget>();
    factories["ActivateUponWalletConnect"] = WithoutFields<ActivateUponWalletConnect>();
    factories["DeactivateUponWalletConnect"] = WithoutFields<DeactivateUponWalletConnect>();
    factories["ActivateUponNftSelection"] = WithoutFields<ActivateUponNftSelection>();
    factories["DeactivateUponNftSelection"] = WithoutFields<DeactivateUponNftSelection>();
    // These three need nothing but a close button, so they share one factory; popups with further
    // references have their own below.
    factories["NoSupportedWalletPopup"] = Popup<NoSupportedWalletPopup>();
    factories["DisconnectWalletPopup"] = Popup<DisconnectWalletPopup>();
    factories["OpenYourBrowserPopup"] = Popup<OpenYourBrowserPopup>();
    // Both names are read before anything is deferred, so a missing entry in "refs" fails at this
    // node, whereas a name that matches no object fails only at the wiring stage.
    factories["ErrorPopup"] = [](GameObject& object, const json& spec, Built& built) {
        ErrorPopup& popup = object.AddComponent<ErrorPopup>();
        const std::string close = ReferencedName(spec, "_closeButton");
        const std::string text = ReferencedName(spec, "_errorDescription");
        built.Defer([&popup, close, text](const Built& b) {
            popup._closeButton = &Find<engine::Button>(b, close);
            popup._errorDescription = &Find<engine::Text>(b, text);
        });
    };
    factories["CustomUIEvent"] = [](GameObject& object, const json& spec, Built&) {
        CustomUIEvent& button = object.AddComponent<CustomUIEvent>();
        // The event name is required, the parameters are optional and keep their order. Each
        // parameter needs both "name" and "value" as strings: a value of 5 throws, "5" is
        // accepted.
        button._eventName = spec.at("eventName").get<std::string>();
        for (const json& p : spec.value("parameters", json::array())) {
            button._customEventParameters.emplace_back(p.at("name").get<std::string>(),
                                                       p.at("value").get<std::string>());
        }
    };
    factories["QrConnectPopup"] = [](GameObject& object, const json& spec, Built& built) {
        QrConnectPopup& popup = object.AddComponent<QrConnectPopup>();
        const std::string close = ReferencedName(spec, "_closeButton");
        const std::string code = ReferencedName(spec, "_codeImage");
        const std::string text = ReferencedName(spec, "_instructionText");
        // Optional, unlike the three above: when the field or the whole "refs" is absent there is
        // no name, and the deferred step leaves the copy button unset.
        const std::string copy = spec.value("refs", json::object()).value("_copyLinkButton", std::string());
        built.Defer([&popup, close, code, text, copy](const Built& b) {
            popup._closeButton = &Find<engine::Button>(b, close);
            popup._codeImage = &Find<engine::RawImage>(b, code);
            popup._instructionText = &Find<engine::Text>(b, text);
            if (!copy.empty()) popup._copyLinkButton = &Find<engine::Button>(b, copy);
        });
    };
    factories["PopupOpenerBehaviour"] = [](GameObject& object, const json& spec, Built& built) {
        PopupOpenerBehaviour& opener = object.AddComponent<PopupOpenerBehaviour>();
        const std::string popup = ReferencedName(spec, "_popupToOpen");
        // Looked up by the common base class, so the opener is not bound to one kind of popup, and
        // deferred because the popup may be built after its opener.
        built.Defer([&opener, popup](const Built& b) { opener._popupToOpen = &Find<PopupBaseBehaviour>(b, popup); });
    };
    // Captures the palette by reference and looks the sprite up when a layout is built. The
    // palette must therefore outlive the factory, which holds because the builders keep the owning
    // Content alive.
    factories["ProfilePictureBehaviour"] = [&palette](GameObject& object, const json& spec, Built&) {
        ProfilePictureBehaviour& picture = object.AddComponent<ProfilePictureBehaviour>();
        // The fallback is the key under which Register stores the loaded picture. That is the only
        // sprite it adds, so any other name ends in the exception below.
        const std::string name = spec.value("defaultProfilePicture", std::string("defaultProfilePicture"));
        auto it = palette.sprites.find(name);
        if (it == palette.sprites.end()) throw std::runtime_error("unknown sprite \"" + name + "\"");
        picture._defaultProfilePicture = it->second;
    };
    factories["SelectedNftUpdater"] = [](GameObject& object, const json& spec, Built& built) {
        SelectedNftUpdater& updater = object.AddComponent<SelectedNftUpdater>();
        const std::string title = ReferencedName(spec, "_remainingTitleText");
        const std::string window = ReferencedName(spec, "_remainingWindowText");
        const std::string balance = ReferencedName(spec, "_nftBalanceText");
        built.Defer([&updater, title, window, balance](const Built& b) {
            updater._remainingTitleText = &Find<engine::Text>(b, title);
            updater._remainingWindowText = &Find<engine::Text>(b, window);
            updater._nftBalanceText = &Find<engine::Text>(b, balance);
        });
    };
    factories["NftImagesView"] = [](GameObject& object, const json& spec, Built& built) {
        NftImagesView& view = object.AddComponent<NftImagesView>();
        // Kept as a plain name and not looked up in this subtree, unlike the parent below.
        view._nftImageBehaviour = spec.at("item").get<std::string>();
        const std::string parent = ReferencedName(spec, "_nftImageBehaviourParent");
        built.Defer([&view, parent](const Built& b) {
            view._nftImageBehaviourParent = &Find<engine::RectTransform>(b, parent);
        });
    };
    factories["NftImageBehaviour"] = [](GameObject& object, const json& spec, Built& built) {
        NftImageBehaviour& item = object.AddComponent<NftImageBehaviour>();
        // The whole record is copied for the deferred step. Only a missing "refs" fails here; a
        // missing field inside it surfaces during wiring, as the JSON library's error.
        const json refs = spec.at("refs");
        built.Defer([&item, refs](const Built& b) {
            item._nftRawImage = &Find<engine::RawImage>(b, refs.at("_nftRawImage").get<std::string>());
            item._selectionImage = &Find<engine::Image>(b, refs.at("_selectionImage").get<std::string>());
            // Wired as whole objects, so these two may carry any components, while the other
            // fields demand a particular one.
            item._loadedObject = &b.Object(refs.at("_loadedObject").get<std::string>());
            item._loadingObject = &b.Object(refs.at("_loadingObject").get<std::string>());
            item._remainingWindowText = &Find<engine::Text>(b, refs.at("_remainingWindowText").get<std::string>());
            item._nftBalanceText = &Find<engine::Text>(b, refs.at("_nftBalanceText").get<std::string>());
        });
    };
    // Read once, at registration, and copied into the factory, so every toast gets the same
    // duration. A value that is not a number throws here and makes Register fail.
    const float duration = data.value("toastDuration", 3.0f);
    factories["RewardBehaviour"] = [duration](GameObject& object, const json& spec, Built& built) {
        RewardBehaviour& reward = object.AddComponent<RewardBehaviour>();
        reward._duration = duration;
        const std::string text = ReferencedName(spec, "_rewardAmountText");
        const std::string group = ReferencedName(spec, "_canvasGroup");
        built.Defer([&reward, text, group](const Built& b) {
            reward._rewardAmountText = &Find<engine::Text>(b, text);
            reward._canvasGroup = &Find<engine::CanvasGroup>(b, group);
        });
    };
    factories["VeyraCollapsedWidget"] = [](GameObject& object, const json& spec, Built& built) {
        VeyraCollapsedWidget& widget = object.AddComponent<VeyraCollapsedWidget>();
        const std::string rect = ReferencedName(spec, "_containerRect");
        built.Defer([&widget, rect](const Built& b) { widget._containerRect = &Find<engine::RectTransform>(b, rect); });
    };
    factories["VeyraViewController"] = [](GameObject& object, const json& spec, Built& built) {
        VeyraViewController& view = object.AddComponent<VeyraViewController>();
        // The name of a template, not of an object in this subtree; the view instantiates it each
        // time a reward arrives.
        view._rewardBehaviour = spec.at("toast").get<std::string>();
        const json refs = spec.at("refs");
        built.Defer([&view, refs](const Built& b) {
            // The closure owns its copy of the record, so this helper may refer to it for as long
            // as the wiring runs. A field that is absent throws, which makes every reference below
            // compulsory.
            auto name = [&refs](const char* field) { return refs.at(field).get<std::string>(); };
            view._parentContainer = &Find<engine::RectTransform>(b, name("_parentContainer"));
            // Panels are wired as objects because the view only switches them on and off. It tells
            // them apart by name, so it depends on the layout refusing a name used twice.
            view._nftsListPanel = &b.Object(name("_nftsListPanel"));
            view._unCollapsedNotConnectedPanel = &b.Object(name("_unCollapsedNotConnectedPanel"));
            view._unCollapsedConnectedNoNftSelectedPanel = &b.Object(name("_unCollapsedConnectedNoNftSelectedPanel"));
            view._unCollapsedConnectedNotPolygonChainPanel =
                &b.Object(name("_unCollapsedConnectedNotPolygonChainPanel"));
            view._unCollapsedConnectedNftSelectedPanel = &b.Object(name("_unCollapsedConnectedNftSelectedPanel"));
            view._unCollapsedConnectedHasNoNftPanel = &b.Object(name("_unCollapsedConnectedHasNoNftPanel"));
            view._popupsContainer = &b.Object(name("_popupsContainer"));
            view._topSideWidget = &b.Object(name("_topSideWidget"));
            view._nftImagesView = &Find<NftImagesView>(b, name("_nftImagesView"));
        });
    };
}

// The close button is wired through the concrete type T. The template is defined in this source
// file, so it can be instantiated only here.
template <class T> UiLayout::BehaviourFactory VeyraPanelContent::Popup() {
    return [](GameObject& object, const json& spec, Built& built) {
        T& popup = object.AddComponent<T>();
        const std::string close = ReferencedName(spec, "_closeButton");
        built.Defer([&popup, close](const Built& b) { popup._closeButton = &Find<engine::Button>(b, close); });
    };
}

// All loading happens inside the try block and fills a Content that nobody else can see yet; the
// templates are registered only after it has succeeded. The layouts are not built here, so true
// does not prove that their behaviours and references resolve.
bool VeyraPanelContent::Register(engine::Engine& engine, const engine::Resources& resources, std::string* error) {
    auto content = std::make_shared<Content>();
    try {
        std::string why;
        std::optional<json> data = resources.LoadData(CONTENT, &why);
        if (!data) throw std::runtime_error("data asset " + std::string(CONTENT) + ": " + why);
        content->data = std::move(*data);
        const json& d = content->data;
        // Checked now because the builders read most of these keys long after Register has
        // returned, when it can no longer report a reason.
        for (const char* key : {"referenceResolution", "sdk", "nftItem", "rewardToast", "colours"}) {
            if (!d.contains(key)) throw std::runtime_error(std::string(CONTENT) + " has no \"" + key + "\"");
        }
        // Each colour is resolved against the palette filled so far, and the JSON object is walked
        // in sorted key order. An entry "title" may thus refer to "accent" by name, but "accent"
        // may not refer to "title".
        for (const auto& [name, value] : d.at("colours").items())
            content->palette.colours[name] = UiLayout::ColourOf(value, content->palette);
        content->palette.sprites["defaultProfilePicture"] =
            LoadPicture(resources, d.at("defaultProfilePicture").get<std::string>());
        AddFactories(content->palette, d);
    } catch (const std::exception& e) {
        if (error != nullptr) *error = e.what();
        return false;
    }
    engine::Templates& templates = engine.GetTemplates();
    // Each builder holds a share of the content, which keeps it alive after Register returns.
    templates.Register(PANEL_TEMPLATE, [content](GameObject& root) {
        UiLayout::Build(root, content->data.at("sdk"), content->palette);
        AddCanvas(root, content->data, "sortingOrder");
    });
    // Gets no canvas, unlike the other two templates, because an item belongs to the list inside
    // the panel.
    templates.Register(NFT_ITEM_TEMPLATE, [content](GameObject& root) {
        UiLayout::Build(root, content->data.at("nftItem"), content->palette);
    });
    templates.Register(REWARD_TOAST_TEMPLATE, [content](GameObject& root) {
        UiLayout::Build(root, content->data.at("rewardToast"), content->palette);
        // Uses a sorting key of its own, so the data can place toasts above or below the panel.
        AddCanvas(root, content->data, "toastSortingOrder");
    });
    return true;
}

} // namespace VeyraSDK::Scripts::UI
