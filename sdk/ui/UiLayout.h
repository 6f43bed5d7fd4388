#pragma once
// A UI subtree described as data, the way an editor holds a template: named objects with a layout
// rectangle, an image, a picture, a text, a button and behaviours, children drawn after their parent.
//
// A node: {"name", "active", "anchor" | "anchorMin"/"anchorMax", "pivot", "pos", "size", "stretch",
// "offsets" [left, bottom, right, top], "image", "rawImage", "text", "button", "canvasGroup", "layout",
// "scroll", "behaviours", "children"}. Colours are [r, g, b(, a)] or the name of a palette entry; sprites
// are named. Behaviours are type names or {"type", ...} records handed to the factory of that type.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Color.h"

namespace engine {
class GameObject;
class Sprite;
} // namespace engine

namespace VeyraSDK::Scripts::UI {

class UiLayout {
public:
    // What a built subtree offers to the behaviours that refer to its objects.
    class Built {
    public:
        // The object of that name in the subtree; throws when there is none.
        engine::GameObject& Object(const std::string& name) const;
        // Runs after the whole subtree exists, so references may point anywhere in it.
        void Defer(std::function<void(const Built&)> wire) { _deferred.push_back(std::move(wire)); }

    private:
        friend class UiLayout;
        std::map<std::string, engine::GameObject*> _objects;
        std::vector<std::function<void(const Built&)>> _deferred;
    };
    using BehaviourFactory = std::function<void(engine::GameObject& object, const nlohmann::json& spec, Built& built)>;

    struct Palette {
        std::map<std::string, engine::Color> colours;
        std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
        std::map<std::string, BehaviourFactory> behaviours;
    };

    // Builds the node on the given object (its name, components and children) and then wires the
    // behaviours' references. Throws std::runtime_error naming the node on a malformed description, an
    // unknown colour, sprite or behaviour, or a name used twice.
    static void Build(engine::GameObject& root, const nlohmann::json& node, const Palette& palette);

    static engine::Color ColourOf(const nlohmann::json& value, const Palette& palette);

private:
    static void BuildNode(engine::GameObject& object, const nlohmann::json& node, const Palette& palette, Built& built);
};

} // namespace VeyraSDK::Scripts::UI
