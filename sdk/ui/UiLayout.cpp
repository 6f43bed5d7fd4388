/*
 * Turns a JSON tree into scene objects. Build walks the nodes depth first, and BuildNode names an
 * object, adds its rectangle and components, creates its children and then runs the palette's
 * builders for its behaviours. One Built is shared by the whole walk: it maps each name to its
 * object and queues the wiring that has to wait until the tree is complete.
 */
#include "sdk/ui/UiLayout.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace VeyraSDK::Scripts::UI {

using engine::GameObject;
using engine::Vector2;
using nlohmann::json;

namespace {

// Only a missing key gives the fallback: a key that is present but holds null, one number or three
// numbers throws.
Vector2 PairOf(const json& node, const char* key, Vector2 fallback) {
    if (!node.contains(key)) return fallback;
    const json& v = node.at(key);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
        throw std::runtime_error(std::string("\"") + key + "\" is an array of two numbers");
    }
    return {v[0].get<float>(), v[1].get<float>()};
}

// Anchor presets by where the rectangle sits in its parent.
Vector2 AnchorPreset(const std::string& name) {
    // Fractions of the parent counted from its bottom left corner, so y is 1 at the top.
    static const std::map<std::string, Vector2> presets = {
        {"centre", {0.5f, 0.5f}},   {"top", {0.5f, 1.0f}},        {"bottom", {0.5f, 0.0f}},
        {"left", {0.0f, 0.5f}},     {"right", {1.0f, 0.5f}},      {"topLeft", {0.0f, 1.0f}},
        {"topRight", {1.0f, 1.0f}}, {"bottomLeft", {0.0f, 0.0f}}, {"bottomRight", {1.0f, 0.0f}}};
    auto it = presets.find(name);
    if (it == presets.end()) throw std::runtime_error("unknown anchor \"" + name + "\"");
    return it->second;
}

// Names match exactly, case included. An unknown one throws; the MiddleCenter default is for a
// missing "align" key.
engine::TextAnchor AlignmentOf(const std::string& name) {
    static const std::map<std::string, engine::TextAnchor> anchors = {
        {"UpperLeft", engine::TextAnchor::UpperLeft},       {"UpperCenter", engine::TextAnchor::UpperCenter},
        {"UpperRight", engine::TextAnchor::UpperRight},     {"MiddleLeft", engine::TextAnchor::MiddleLeft},
        {"MiddleCenter", engine::TextAnchor::MiddleCenter}, {"MiddleRight", engine::TextAnchor::MiddleRight},
        {"LowerLeft", engine::TextAnchor::LowerLeft},       {"LowerCenter", engine::TextAnchor::LowerCenter},
        {"LowerRight", engine::TextAnchor::LowerRight}};
    auto it = anchors.find(name);
    if (it == anchors.end()) throw std::runtime_error("unknown text alignment \"" + name + "\"");
    return it->second;
}

void AddRect(GameObject& object, const json& node) {
    engine::RectTransform& rect = object.AddComponent<engine::RectTransform>();
    // A stretched node returns from this branch early, so its anchor, pivot, pos and size keys are
    // not read.
    if (node.value("stretch", false)) {
        rect.Stretch();
        if (node.contains("offsets")) {
            const json& o = node.at("offsets");
            if (!o.is_array() || o.size() != 4) throw std::runtime_error("\"offsets\" is [left, bottom, right, top]");
            rect.SetOffsetMin({o[0].get<float>(), o[1].get<float>()});
            // Negated so that positive numbers inset every side: [10, 20, 30, 40] gives a minimum
            // of (10, 20) and a maximum of (-30, -40).
            rect.SetOffsetMax({-o[2].get<float>(), -o[3].get<float>()});
        }
        return;
    }
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    if (node.contains("anchor")) {
        anchorMin = anchorMax = AnchorPreset(node.at("anchor").get<std::string>());
    }
    // The preset is the fallback here, so explicit corners override it one at a time: "left" with
    // an anchorMax of [1, 0.5] spans (0, 0.5) to (1, 0.5).
    anchorMin = PairOf(node, "anchorMin", anchorMin);
    anchorMax = PairOf(node, "anchorMax", anchorMax);
    rect.SetAnchors(anchorMin, anchorMax);
    // A rectangle anchored to an edge hangs from it unless told otherwise.
    rect.SetPivot(PairOf(node, "pivot", anchorMin == anchorMax ? anchorMin : Vector2(0.5f, 0.5f)));
    rect.SetAnchoredPosition(PairOf(node, "pos", {0.0f, 0.0f}));
    rect.SetSizeDelta(PairOf(node, "size", {100.0f, 100.0f}));
}

void AddText(GameObject& object, const json& spec, const UiLayout::Palette& palette) {
    engine::Text& text = object.AddComponent<engine::Text>();
    // A bare string is short for an object with only "text", so the lookups below serve both
    // forms.
    const json t = spec.is_string() ? json{{"text", spec}} : spec;
    text.SetText(t.value("text", std::string()));
    text.SetFontSize(t.value("size", 40));
    text.SetColor(t.contains("colour") ? UiLayout::ColourOf(t.at("colour"), palette) : engine::Color::White());
    text.SetAlignment(AlignmentOf(t.value("align", std::string("MiddleCenter"))));
    text.SetFontStyle(t.value("bold", false) ? engine::FontStyle::Bold : engine::FontStyle::Normal);
    // Every text of a layout fits its box unless it says otherwise.
    text.SetResizeTextForBestFit(t.value("fit", true));
    text.SetResizeTextMinSize(t.value("minSize", 16));
    // Keeps a label from taking the pointer hits meant for the button it lies on.
    text.SetRaycastTarget(false);
}

void AddImage(GameObject& object, const json& spec, const UiLayout::Palette& palette) {
    engine::Image& image = object.AddComponent<engine::Image>();
    // Anything but an object is taken as the colour itself, a palette name or an array.
    const json i = spec.is_object() ? spec : json{{"colour", spec}};
    if (i.contains("colour")) image.SetColor(UiLayout::ColourOf(i.at("colour"), palette));
    if (i.contains("sprite")) {
        const std::string name = i.at("sprite").get<std::string>();
        auto it = palette.sprites.find(name);
        if (it == palette.sprites.end()) throw std::runtime_error("unknown sprite \"" + name + "\"");
        image.SetSprite(it->second);
        // Read only together with a sprite; on a plain coloured image the key has no effect.
        image.SetPreserveAspect(i.value("preserveAspect", false));
    }
    image.SetRaycastTarget(i.value("raycast", true));
}

void AddLayout(GameObject& object, const json& spec) {
    engine::LayoutGroup& group = object.AddComponent<engine::LayoutGroup>();
    const std::string kind = spec.value("kind", std::string("vertical"));
    // Unlike an anchor or alignment name, an unrecognised kind does not throw: it gives a vertical
    // group.
    group.SetKind(kind == "grid"         ? engine::LayoutGroup::Kind::Grid
                  : kind == "horizontal" ? engine::LayoutGroup::Kind::Horizontal
                                         : engine::LayoutGroup::Kind::Vertical);
    group.SetSpacing(spec.value("spacing", 0.0f));
    group.SetCellSize(PairOf(spec, "cell", {100.0f, 100.0f}));
    if (spec.contains("padding")) {
        const json& p = spec.at("padding");
        // The order differs from a stretched node's "offsets", which run left, bottom, right, top.
        if (!p.is_array() || p.size() != 4) throw std::runtime_error("\"padding\" is [left, right, top, bottom]");
        group.SetPadding(p[0].get<float>(), p[1].get<float>(), p[2].get<float>(), p[3].get<float>());
    }
    group.SetFitContent(spec.value("fit", false));
}

} // namespace

// A missing name throws, so a misspelt reference in the wiring stops the build.
GameObject& UiLayout::Built::Object(const std::string& name) const {
    auto it = _objects.find(name);
    if (it == _objects.end()) throw std::runtime_error("no object named \"" + name + "\"");
    return *it->second;
}

engine::Color UiLayout::ColourOf(const json& value, const Palette& palette) {
    if (value.is_string()) {
        auto it = palette.colours.find(value.get<std::string>());
        if (it == palette.colours.end())
            throw std::runtime_error("unknown colour \"" + value.get<std::string>() + "\"");
        return it->second;
    }
    if (!value.is_array() || value.size() < 3 || value.size() > 4) {
        throw std::runtime_error("a colour is [r, g, b(, a)] or a palette name");
    }
    for (const json& c : value)
        if (!c.is_number()) throw std::runtime_error("a colour is [r, g, b(, a)] or a palette name");
    // Numbers pass through unscaled and unclamped; alpha is 1 when left out, so [1, 0, 0] is
    // opaque red.
    return engine::Color(value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
                         value.size() > 3 ? value[3].get<float>() : 1.0f);
}

// The top node is applied to root itself, and new objects are created only for its descendants.
void UiLayout::Build(GameObject& root, const json& node, const Palette& palette) {
    Built built;
    BuildNode(root, node, palette, built);
    // Wiring may add more wiring (nested templates); run until none is left.
    for (size_t i = 0; i < built._deferred.size(); ++i) {
        // Moved out before it runs, since a wire that defers more may make the queue relocate its
        // elements. The index and the fresh size() each round let the loop reach what was added.
        auto wire = std::move(built._deferred[i]);
        wire(built);
    }
}

void UiLayout::BuildNode(GameObject& object, const json& node, const Palette& palette, Built& built) {
    // Tested outside the try because the error prefix needs the name. A nameless child is
    // therefore reported under its parent's name.
    if (!node.is_object() || !node.contains("name") || !node.at("name").is_string()) {
        throw std::runtime_error("a layout node is an object with a \"name\"");
    }
    const std::string name = node.at("name").get<std::string>();
    try {
        object.SetName(name);
        // Names must be unique in the whole tree, not just among siblings, as Built keeps them in
        // one flat map.
        if (!built._objects.emplace(name, &object).second) throw std::runtime_error("the name is used twice");
        AddRect(object, node);
        if (node.contains("canvasGroup")) {
            object.AddComponent<engine::CanvasGroup>().SetAlpha(node.at("canvasGroup").get<float>());
        }
        if (node.contains("image")) AddImage(object, node.at("image"), palette);
        if (node.contains("rawImage")) {
            engine::RawImage& raw = object.AddComponent<engine::RawImage>();
            raw.SetColor(ColourOf(node.at("rawImage"), palette));
        }
        if (node.contains("text")) AddText(object, node.at("text"), palette);
        if (node.value("button", false)) object.AddComponent<engine::Button>();
        if (node.contains("layout")) AddLayout(object, node.at("layout"));
        if (node.contains("scroll")) {
            // The scrolled content: the child of that name.
            engine::ScrollRect& scroll = object.AddComponent<engine::ScrollRect>();
            const std::string content = node.at("scroll").get<std::string>();
            // Deferred because the children do not exist yet at this point. The name is captured
            // by value, as the local string is gone when the wire runs.
            built.Defer([&scroll, content](const Built& b) {
                scroll.SetContent(b.Object(content).GetComponent<engine::RectTransform>());
            });
        }
        for (const json& child : node.value("children", json::array())) {
            GameObject& c = object.GetScene().CreateObject("", &object);
            BuildNode(c, child, palette, built);
        }
        // Run after the components and children are in place, so a builder can use both; links to
        // nodes built later have to be deferred.
        for (const json& spec : node.value("behaviours", json::array())) {
            const std::string type = spec.is_string() ? spec.get<std::string>() : spec.at("type").get<std::string>();
            auto it = palette.behaviours.find(type);
            if (it == palette.behaviours.end()) throw std::runtime_error("unknown behaviour \"" + type + "\"");
            // The builder gets the whole spec, so an entry in object form can carry settings of
            // its own beside "type".
            it->second(object, spec, built);
        }
        // Applied after the behaviours but before the deferred wiring, so a wire may meet an
        // object that is already inactive.
        if (node.contains("active")) object.SetActive(node.at("active").get<bool>());
    } catch (const nlohmann::json::exception& e) {
        // The JSON library's exceptions do not derive from std::runtime_error, so they need their
        // own handler to gain the node's name.
        throw std::runtime_error("layout node \"" + name + "\": " + e.what());
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // The innermost node names itself; outer ones add nothing.
        if (what.rfind("layout node", 0) == 0) throw;
        // A bad anchor "x" in node "title" becomes: layout node "title": unknown anchor "x". The
        // parents then pass that on unchanged.
        throw std::runtime_error("layout node \"" + name + "\": " + what);
    }
}

} // namespace VeyraSDK::Scripts::UI
