#pragma once
// The system clipboard as the engine's frontend gives it: the desktop window puts text on the desktop's
// clipboard; a headless engine has none, and says so. Text goes there only when the game asks, on the
// frame loop; nothing here logs it (a link on the clipboard may carry a secret the player chose to copy).
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/EngineModule.h"

namespace engine {

class Engine;

class Clipboard : public EngineModule {
public:
    // Puts the text on the clipboard; true once it is there.
    using Writer = std::function<bool(std::string_view text)>;
    // What the clipboard holds now, whoever put it there.
    using Reader = std::function<std::string()>;

    explicit Clipboard(Engine&) {}

    // The frontend's writer and reader; empty ones (the frontend closed) leave no clipboard.
    void SetBackend(Writer writer, Reader reader) {
        _writer = std::move(writer);
        _reader = std::move(reader);
    }
    bool Available() const { return static_cast<bool>(_writer); }
    // False when there is no clipboard or the frontend could not take the text.
    bool SetText(std::string_view text) const { return _writer && _writer(text); }
    // Empty when there is no clipboard.
    std::string Text() const { return _reader ? _reader() : std::string(); }
    // Empties the clipboard when it still holds this text (the player may have copied something since).
    void ClearIfHolding(std::string_view text) const {
        if (!text.empty() && _reader && _reader() == text) SetText({});
    }

private:
    Writer _writer;
    Reader _reader;
};

} // namespace engine
