#pragma once
// The system clipboard as the engine's frontend gives it: the desktop window puts text on the desktop's
// clipboard; a headless engine has none, and says so. Text goes there only when the game asks, on the
// frame loop; nothing here logs it (a link on the clipboard may carry a secret the player chose to copy).
#include <functional>
#include <string_view>

#include "engine/core/EngineModule.h"

namespace engine {

class Engine;

class Clipboard : public EngineModule {
public:
    // Puts the text on the clipboard; true once it is there.
    using Writer = std::function<bool(std::string_view text)>;

    explicit Clipboard(Engine&) {}

    // The frontend's writer; an empty one (the frontend closed) leaves no clipboard.
    void SetWriter(Writer writer) { _writer = std::move(writer); }
    bool Available() const { return static_cast<bool>(_writer); }
    // False when there is no clipboard or the frontend could not take the text.
    bool SetText(std::string_view text) const { return _writer && _writer(text); }

private:
    Writer _writer;
};

} // namespace engine
